#include "orbit/ground.h"

#include <cmath>
#include <numbers>

namespace norvala::orbit {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kDegToRad = std::numbers::pi / 180;
constexpr double kRadToDeg = 180 / std::numbers::pi;
constexpr double kE2 = wgs84::kFlattening * (2.0 - wgs84::kFlattening);

}  // namespace

double GmstRadians(double days_since_j2000) {
  // IAU-82, in seconds of time, T in Julian centuries of UT1 from J2000.0.
  const double t = days_since_j2000 / 36525.0;
  double seconds = 67310.54841 + (876600.0 * 3600.0 + 8640184.812866) * t + 0.093104 * t * t - 6.2e-6 * t * t * t;
  // 240 seconds of time to the degree.
  double g = std::fmod(seconds * kDegToRad / 240.0, kTwoPi);
  if (g < 0) g += kTwoPi;
  return g;
}

EarthFixed TemeToEarthFixed(const Vec3& r, const Vec3& v, double days_since_j2000) {
  const double g = GmstRadians(days_since_j2000);
  const double c = std::cos(g), s = std::sin(g);
  EarthFixed out;
  out.position_km = {c * r.x + s * r.y, -s * r.x + c * r.y, r.z};
  const Vec3 vr{c * v.x + s * v.y, -s * v.x + c * v.y, v.z};
  // Less the Earth's turning: v - w x r with w along z.
  out.velocity_km_s = {vr.x + kEarthRotationRadPerS * out.position_km.y,
                       vr.y - kEarthRotationRadPerS * out.position_km.x, vr.z};
  return out;
}

Geodetic EarthFixedToGeodetic(const Vec3& r) {
  const double a = wgs84::kEquatorialRadiusKm;
  const double p = std::hypot(r.x, r.y);
  Geodetic g;
  double lon = std::atan2(r.y, r.x) * kRadToDeg;
  if (lon <= -180.0) lon += 360.0;
  g.longitude_deg = lon;
  // Fixed-point on the latitude; converges to well under a micrometre in a
  // few rounds for any point above the Earth's centre region.
  double lat = std::atan2(r.z, p * (1.0 - kE2));
  double n = a;
  for (int i = 0; i < 8; ++i) {
    const double sl = std::sin(lat);
    n = a / std::sqrt(1.0 - kE2 * sl * sl);
    const double next = std::atan2(r.z + n * kE2 * sl, p);
    const bool done = std::fabs(next - lat) < 1e-15;
    lat = next;
    if (done) break;
  }
  const double sl = std::sin(lat), cl = std::cos(lat);
  n = a / std::sqrt(1.0 - kE2 * sl * sl);
  // Near the poles p / cos(lat) loses precision; use the polar form there.
  g.height_km = std::fabs(cl) > 0.1 ? p / cl - n : r.z / sl - n * (1.0 - kE2);
  g.latitude_deg = lat * kRadToDeg;
  return g;
}

Vec3 GeodeticToEarthFixed(const Geodetic& g) {
  const double lat = g.latitude_deg * kDegToRad, lon = g.longitude_deg * kDegToRad;
  const double sl = std::sin(lat), cl = std::cos(lat);
  const double n = wgs84::kEquatorialRadiusKm / std::sqrt(1.0 - kE2 * sl * sl);
  return {(n + g.height_km) * cl * std::cos(lon), (n + g.height_km) * cl * std::sin(lon),
          (n * (1.0 - kE2) + g.height_km) * sl};
}

LookAngles Look(const Geodetic& station, const EarthFixed& sat) {
  const Vec3 rho = sat.position_km - GeodeticToEarthFixed(station);
  const double lat = station.latitude_deg * kDegToRad, lon = station.longitude_deg * kDegToRad;
  const double sl = std::sin(lat), cl = std::cos(lat), so = std::sin(lon), co = std::cos(lon);
  const double east = -so * rho.x + co * rho.y;
  const double north = -sl * co * rho.x - sl * so * rho.y + cl * rho.z;
  const double up = cl * co * rho.x + cl * so * rho.y + sl * rho.z;
  LookAngles out;
  out.range_km = Norm(rho);
  double az = std::atan2(east, north) * kRadToDeg;
  if (az < 0) az += 360.0;
  if (az >= 360.0) az -= 360.0;
  out.azimuth_deg = az;
  out.elevation_deg = std::asin(std::fmax(-1.0, std::fmin(1.0, up / out.range_km))) * kRadToDeg;
  out.range_rate_km_s = Dot(rho, sat.velocity_km_s) / out.range_km;
  return out;
}

Vec3 SunDirection(double n) {
  // The Astronomical Almanac's low-precision series: mean longitude L, mean
  // anomaly g, ecliptic longitude lambda (latitude taken as 0), obliquity eps.
  const double l = 280.460 + 0.9856474 * n;
  const double g = (357.528 + 0.9856003 * n) * kDegToRad;
  const double lambda = (l + 1.915 * std::sin(g) + 0.020 * std::sin(2.0 * g)) * kDegToRad;
  const double eps = (23.439 - 0.0000004 * n) * kDegToRad;
  return {std::cos(lambda), std::cos(eps) * std::sin(lambda), std::sin(eps) * std::sin(lambda)};
}

bool Sunlit(const Vec3& r, const Vec3& sun) {
  const double along = Dot(r, sun);
  if (along >= 0.0) return true;
  const Vec3 across = r - along * sun;
  return Norm(across) >= wgs84::kEquatorialRadiusKm;
}

}  // namespace norvala::orbit
