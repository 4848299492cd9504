#pragma once
// From the orbit to the ground: Earth-fixed positions through GMST (IAU-82)
// with UT1 taken as UTC and no polar motion, WGS-84 geodetic coordinates, a
// station's look angles, and the Sun with the Earth's cylindrical shadow.
//
// Times are UTC days since 2000-01-01 12:00 UTC (J2000.0).

#include "orbit/vec3.h"

namespace norvala::orbit {

namespace wgs84 {
inline constexpr double kEquatorialRadiusKm = 6378.137;
inline constexpr double kFlattening = 1.0 / 298.257223563;
}  // namespace wgs84

// The Earth's rotation rate, rad/s.
inline constexpr double kEarthRotationRadPerS = 7.292115146706979e-5;

// UTC days since J2000.0 from seconds since 1970-01-01 00:00 UTC.
inline double DaysSinceJ2000FromUnix(double unix_seconds) { return (unix_seconds - 946728000.0) / 86400.0; }

// Greenwich mean sidereal time, radians in [0, 2 pi).
double GmstRadians(double days_since_j2000);

struct EarthFixed {
  Vec3 position_km;
  Vec3 velocity_km_s;  // relative to the rotating Earth
};
EarthFixed TemeToEarthFixed(const Vec3& position_km, const Vec3& velocity_km_s, double days_since_j2000);

struct Geodetic {
  double latitude_deg = 0;
  double longitude_deg = 0;  // in (-180, 180]
  double height_km = 0;      // above the WGS-84 ellipsoid
};
Geodetic EarthFixedToGeodetic(const Vec3& position_km);
Vec3 GeodeticToEarthFixed(const Geodetic& g);

struct LookAngles {
  double azimuth_deg = 0;  // from north through east, [0, 360)
  double elevation_deg = 0;
  double range_km = 0;
  double range_rate_km_s = 0;  // positive when moving away
};
// A station fixed on the Earth at station, looking at a satellite.
LookAngles Look(const Geodetic& station, const EarthFixed& satellite);

// The direction of the Sun in TEME (a unit vector) from a low-precision
// series (about 0.01 degrees between 1950 and 2050).
Vec3 SunDirection(double days_since_j2000);

// Outside the Earth's shadow, a cylinder of the equatorial radius behind the
// Earth; the penumbra counts as sunlit.
bool Sunlit(const Vec3& position_teme_km, const Vec3& sun_direction);

}  // namespace norvala::orbit
