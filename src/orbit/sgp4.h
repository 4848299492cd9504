#pragma once
// SGP4 for near-Earth orbits (period under 225 minutes), from Hoots and
// Roehrich, "Spacetrack Report #3" (1980), with the corrections of Vallado,
// Crawford, Hujsak and Kelso, "Revisiting Spacetrack Report #3" (AIAA
// 2006-6753). WGS-72 constants, as the element sets are fitted with them.
//
// Positions and velocities are in TEME (true equator, mean equinox of the
// epoch), in km and km/s.

#include <string>

#include "base/result.h"
#include "orbit/element_set.h"
#include "orbit/vec3.h"

namespace norvala::orbit {

// The errors of a propagation as the paper numbers them.
enum class Sgp4Error {
  kNone = 0,
  kMeanEccentricity = 1,       // the mean eccentricity left -0.001 <= e < 1
  kMeanMotion = 2,             // the mean motion fell to zero or below
  kPerturbedEccentricity = 3,  // deep-space only; kept for the numbering
  kSemiLatusRectum = 4,        // the semi-latus rectum fell below zero
  kSubOrbital = 5,             // no longer raised; kept for the numbering
  kDecayed = 6,                // the position is below the Earth's surface
};

// Words for an error, as a user reads them.
const char* Sgp4ErrorText(Sgp4Error e);

struct StateVector {
  Vec3 position_km;
  Vec3 velocity_km_s;
  Sgp4Error error = Sgp4Error::kNone;
  bool ok() const { return error == Sgp4Error::kNone; }
};

namespace wgs72 {
inline constexpr double kMu = 398600.8;               // km^3/s^2
inline constexpr double kEarthRadiusKm = 6378.135;    // equatorial
inline constexpr double kJ2 = 0.001082616;
inline constexpr double kJ3 = -0.00000253881;
inline constexpr double kJ4 = -0.00000165597;
}  // namespace wgs72

class Sgp4 {
 public:
  // Fails for deep-space element sets (period 225 minutes or more) naming the
  // satellite, and for elements SGP4 cannot start from.
  static Result<Sgp4> Create(const ElementSet& elements);

  // The state at minutes since the element set's epoch (negative for before).
  StateVector Propagate(double minutes_since_epoch) const;

  // The period from the mean motion SGP4 recovers from the element set.
  double PeriodMinutes() const;
  double EpochDaysSinceJ2000() const { return epoch_days_since_j2000_; }

 private:
  Sgp4() = default;

  double epoch_days_since_j2000_ = 0;
  // Elements at epoch, radians and radians per minute.
  double ecco_ = 0, inclo_ = 0, nodeo_ = 0, argpo_ = 0, mo_ = 0, bstar_ = 0;
  double no_ = 0;  // the mean motion with the J2 part of the fit taken out
  double ao_ = 0;
  // Secular rates and the drag coefficients.
  double mdot_ = 0, argpdot_ = 0, nodedot_ = 0, nodecf_ = 0;
  double cc1_ = 0, cc4_ = 0, cc5_ = 0, t2cof_ = 0, t3cof_ = 0, t4cof_ = 0, t5cof_ = 0;
  double d2_ = 0, d3_ = 0, d4_ = 0;
  double omgcof_ = 0, xmcof_ = 0, eta_ = 0, delmo_ = 0, sinmao_ = 0;
  // Long- and short-period terms.
  double aycof_ = 0, xlcof_ = 0, con41_ = 0, x1mth2_ = 0, x7thm1_ = 0;
  // A perigee under 220 km drops the higher drag terms.
  bool simple_drag_ = false;
};

}  // namespace norvala::orbit
