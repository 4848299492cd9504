// From the orbit to the ground: hand-checked values in small tables, and the
// verification set's positions turned to the ground checked again by short
// computations of the test's own.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "orbit/element_set.h"
#include "orbit/ground.h"
#include "orbit/sgp4.h"

namespace norvala::orbit {
namespace {

constexpr double kDeg = std::numbers::pi / 180;
constexpr double kA = 6378.137;
constexpr double kB = 6356.752314245179;  // a (1 - f), WGS-84
// 2024-01-01 00:00 UTC: 24 years of 365 days and 6 leap days after
// 2000-01-01, less the half day to J2000.0's noon.
constexpr double k2024 = 24 * 365 + 6 - 0.5;

double AngleBetweenDeg(const Vec3& a, const Vec3& b) {
  return std::acos(std::fmin(1.0, Dot(a, b) / (Norm(a) * Norm(b)))) / kDeg;
}

TEST(Ground, GmstAtPublishedEpochs) {
  struct Case {
    double days_since_j2000;
    double gmst_deg;
  };
  // J2000.0 is the formula's constant, 67310.54841 s; 1992-08-20 12:14 UT1
  // (JD 2448855.009722...) is the worked example in Vallado's "Fundamentals of
  // Astrodynamics and Applications", 152.578787886 degrees.
  for (const Case& c : {Case{0.0, 67310.54841 / 240.0}, Case{2448854.5 - 2451545.0 + (12 + 14 / 60.0) / 24.0, 152.578787886}}) {
    EXPECT_NEAR(GmstRadians(c.days_since_j2000) / kDeg, c.gmst_deg, 1e-7) << c.days_since_j2000;
  }
  // Always in [0, 2 pi), also before J2000.0.
  for (double d : {-10000.3, -0.7, 0.2, 9000.9}) {
    const double g = GmstRadians(d);
    EXPECT_GE(g, 0.0);
    EXPECT_LT(g, 2 * std::numbers::pi);
  }
}

TEST(Ground, TemeTurnsIntoTheEarthFixedFrame) {
  // At J2000.0 Greenwich is 280.46061837 degrees east of the equinox, so a
  // point on the equinox's line lies at 79.53938163 degrees east, and a point
  // still in TEME moves west at w r.
  const EarthFixed e = TemeToEarthFixed({7000, 0, 0}, {0, 0, 0}, 0.0);
  const Geodetic g = EarthFixedToGeodetic(e.position_km);
  EXPECT_NEAR(g.longitude_deg, 360.0 - 280.46061837, 1e-8);
  EXPECT_NEAR(g.latitude_deg, 0.0, 1e-12);
  EXPECT_NEAR(g.height_km, 7000.0 - kA, 1e-9);
  EXPECT_NEAR(Norm(e.velocity_km_s), 7.292115146706979e-5 * 7000, 1e-12);
  // Westward: against the direction of increasing longitude.
  const Vec3 east{-std::sin(g.longitude_deg * kDeg), std::cos(g.longitude_deg * kDeg), 0};
  EXPECT_NEAR(Dot(e.velocity_km_s, east), -7.292115146706979e-5 * 7000, 1e-12);
}

TEST(Ground, GeodeticOnTheEquatorAndThePoles) {
  struct Case {
    Vec3 r;
    double lat, lon, h;
  };
  const Case cases[] = {
      {{kA + 400, 0, 0}, 0, 0, 400},
      {{0, -(kA + 0.5), 0}, 0, -90, 0.5},
      {{-kA, 0, 0}, 0, 180, 0},  // (-180, 180]: the antimeridian is +180
      {{0, 0, kB + 1}, 90, 0, 1},
      {{0, 0, -kB}, -90, 0, 0},
      {{0, kA + 35786, 0}, 0, 90, 35786},
  };
  for (const Case& c : cases) {
    const Geodetic g = EarthFixedToGeodetic(c.r);
    EXPECT_NEAR(g.latitude_deg, c.lat, 1e-10) << c.r.x << " " << c.r.y << " " << c.r.z;
    EXPECT_NEAR(g.longitude_deg, c.lon, 1e-10) << c.r.x << " " << c.r.y << " " << c.r.z;
    EXPECT_NEAR(g.height_km, c.h, 1e-9) << c.r.x << " " << c.r.y << " " << c.r.z;
  }
  // 45 N 45 E on the ellipsoid: N = a / sqrt(1 - e^2 / 2), x = y = N / 2.
  const double e2 = 0.00669437999014;
  const double n = kA / std::sqrt(1 - e2 / 2);
  const Geodetic g = EarthFixedToGeodetic({n / 2, n / 2, n * (1 - e2) / std::sqrt(2.0)});
  EXPECT_NEAR(g.latitude_deg, 45, 1e-9);
  EXPECT_NEAR(g.longitude_deg, 45, 1e-12);
  EXPECT_NEAR(g.height_km, 0, 1e-7);
}

TEST(Ground, LookAnglesFromAStation) {
  const Geodetic equator{0, 0, 0};
  struct Case {
    Vec3 r, v;
    double az, el, range, rate;
  };
  const Case cases[] = {
      {{kA, 0, 1000}, {0, 0, 0}, 0, 0, 1000, 0},             // due north on the horizon
      {{kA, 1000, 0}, {0, -2, 0}, 90, 0, 1000, -2},          // due east, coming nearer
      {{kA, 0, -1000}, {0, 0, 0}, 180, 0, 1000, 0},          // due south
      {{kA + 100, -100, 0}, {3, 0, 0}, 270, 45, std::sqrt(2.0) * 100, 3 / std::sqrt(2.0)},  // west, 45 up
  };
  for (const Case& c : cases) {
    const LookAngles l = Look(equator, EarthFixed{c.r, c.v});
    EXPECT_NEAR(l.azimuth_deg, c.az, 1e-9) << c.az;
    EXPECT_NEAR(l.elevation_deg, c.el, 1e-9) << c.az;
    EXPECT_NEAR(l.range_km, c.range, 1e-9) << c.az;
    EXPECT_NEAR(l.range_rate_km_s, c.rate, 1e-12) << c.az;
  }
  // Straight overhead a station off the equator and above the ellipsoid: up
  // is the ellipsoid's normal, not the direction from the Earth's centre.
  const Geodetic station{52.0, 5.0, 0.1};
  const Vec3 overhead = GeodeticToEarthFixed({52.0, 5.0, 500.1});
  const Vec3 up{std::cos(52 * kDeg) * std::cos(5 * kDeg), std::cos(52 * kDeg) * std::sin(5 * kDeg),
                std::sin(52 * kDeg)};
  const LookAngles l = Look(station, EarthFixed{overhead, 1.5 * up});
  EXPECT_NEAR(l.elevation_deg, 90.0, 1e-6);
  EXPECT_NEAR(l.range_km, 500.0, 1e-9);
  EXPECT_NEAR(l.range_rate_km_s, 1.5, 1e-12);
}

TEST(Ground, SunAtPublishedEpochs) {
  struct Case {
    const char* when;
    double days_since_j2000;
    Vec3 expected;
  };
  const double eps = 23.4392 * kDeg;
  // J2000.0: ecliptic longitude 280.46 + 1.915 sin(357.528) + 0.020
  // sin(715.056) = 280.3757 degrees, worked by hand. The March equinox of
  // 2024 (03:06 UTC on 20 March) and the June solstice (20:51 UTC on 20 June)
  // put the Sun at longitudes 0 and 90.
  const double lambda = 280.3757 * kDeg;
  const Case cases[] = {
      {"J2000.0", 0.0, {std::cos(lambda), std::cos(eps) * std::sin(lambda), std::sin(eps) * std::sin(lambda)}},
      {"2024 March equinox", k2024 + 79 + (3 + 6 / 60.0) / 24.0, {1, 0, 0}},
      {"2024 June solstice", k2024 + 171 + (20 + 51 / 60.0) / 24.0, {0, std::cos(eps), std::sin(eps)}},
  };
  for (const Case& c : cases) {
    const Vec3 s = SunDirection(c.days_since_j2000);
    EXPECT_NEAR(Norm(s), 1.0, 1e-12) << c.when;
    EXPECT_LT(AngleBetweenDeg(s, c.expected), 0.02) << c.when;
  }
  // The declination at J2000.0 in the almanac: -23.03 degrees.
  EXPECT_NEAR(std::asin(SunDirection(0).z) / kDeg, -23.03, 0.02);
}

TEST(Ground, SunlitOutsideTheCylindricalShadow) {
  struct Case {
    Vec3 r;
    bool sunlit;
  };
  const Vec3 sun{1, 0, 0};
  const Case cases[] = {
      {{7000, 0, 0}, true},        // between the Earth and the Sun
      {{0, 7000, 0}, true},        // at the terminator
      {{-7000, 0, 0}, false},      // straight behind the Earth
      {{-7000, 6300, 0}, false},   // inside the cylinder
      {{-7000, 6400, 0}, true},    // just outside it: penumbra counts as sunlit
      {{-42000, 0, 6300}, false},  // far behind, inside
      {{-42000, 0, 6400}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sunlit(c.r, sun), c.sunlit) << c.r.x << " " << c.r.y << " " << c.r.z;
  }
  // With the real Sun at the 2024 March equinox (near +x in TEME).
  const Vec3 s = SunDirection(k2024 + 79 + 3.1 / 24.0);
  EXPECT_FALSE(Sunlit({-7000, 0, 0}, s));
  EXPECT_TRUE(Sunlit({7000, 0, 0}, s));
}

// The verification set's positions turned to the ground, and again by the
// test's own short route: GMST as Meeus writes it in degrees, the longitude
// from atan2 in the rotated frame, and the geodetic point turned back to
// Earth-fixed by the closed form, which must land within a millimetre.
TEST(Ground, VerificationPositionsOnTheGround) {
  std::ifstream in(std::string(NORVALA_TEST_DATA_DIR) + "/SGP4-VER.TLE");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  const Geodetic station{48.1, 11.6, 0.5};
  int points = 0;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].rfind("1 ", 0) != 0 || lines[i + 1].rfind("2 ", 0) != 0) continue;
    auto el = ParseElementLines(lines[i].substr(0, 69), lines[i + 1].substr(0, 69));
    if (!el.ok()) continue;
    auto sgp4 = Sgp4::Create(el.value());
    if (!sgp4.ok()) continue;
    for (double t = 0; t <= 360; t += 7) {
      const StateVector s = sgp4->Propagate(t);
      if (!s.ok()) break;
      const double days = el->epoch_days_since_j2000 + t / 1440.0;
      const EarthFixed e = TemeToEarthFixed(s.position_km, s.velocity_km_s, days);
      const Geodetic g = EarthFixedToGeodetic(e.position_km);

      const double tc = days / 36525.0;
      const double theta = std::fmod(280.46061837 + 360.98564736629 * days + 0.000387933 * tc * tc -
                                         tc * tc * tc / 38710000.0,
                                     360.0);
      double lon = std::atan2(s.position_km.y, s.position_km.x) / kDeg - theta;
      lon = std::remainder(lon, 360.0);
      EXPECT_NEAR(std::remainder(g.longitude_deg - lon, 360.0), 0.0, 1e-7) << el->norad << " at " << t;
      EXPECT_GT(g.longitude_deg, -180.0);
      EXPECT_LE(g.longitude_deg, 180.0);

      // Geodetic and geocentric latitudes differ by less than 0.2 degrees.
      const double geocentric = std::asin(s.position_km.z / Norm(s.position_km)) / kDeg;
      EXPECT_NEAR(g.latitude_deg, geocentric, 0.2) << el->norad << " at " << t;
      const double e2 = 0.00669437999014;
      const double sl = std::sin(g.latitude_deg * kDeg), cl = std::cos(g.latitude_deg * kDeg);
      const double n = kA / std::sqrt(1 - e2 * sl * sl);
      const Vec3 back{(n + g.height_km) * cl * std::cos(g.longitude_deg * kDeg),
                      (n + g.height_km) * cl * std::sin(g.longitude_deg * kDeg), (n * (1 - e2) + g.height_km) * sl};
      EXPECT_LT(Norm(back - e.position_km), 1e-6) << el->norad << " at " << t;

      // Elevation as the angle above the station's horizon plane, from the
      // ellipsoid's normal at the station.
      const LookAngles look = Look(station, e);
      const double ssl = std::sin(station.latitude_deg * kDeg), scl = std::cos(station.latitude_deg * kDeg);
      const double sn = kA / std::sqrt(1 - e2 * ssl * ssl);
      const Vec3 site{(sn + station.height_km) * scl * std::cos(station.longitude_deg * kDeg),
                      (sn + station.height_km) * scl * std::sin(station.longitude_deg * kDeg),
                      (sn * (1 - e2) + station.height_km) * ssl};
      const Vec3 normal{scl * std::cos(station.longitude_deg * kDeg), scl * std::sin(station.longitude_deg * kDeg), ssl};
      const Vec3 rho = e.position_km - site;
      EXPECT_NEAR(look.elevation_deg, 90.0 - AngleBetweenDeg(rho, normal), 1e-6) << el->norad << " at " << t;
      EXPECT_NEAR(look.range_km, Norm(rho), 1e-9);
      ++points;
    }
  }
  EXPECT_GT(points, 200);
}

}  // namespace
}  // namespace norvala::orbit
