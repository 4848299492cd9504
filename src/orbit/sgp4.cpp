/*
 * Builds the SGP4 near-Earth propagator in two stages. Create converts an element set from degrees
 * and revolutions per day to radians and radians per minute, recovers the Brouwer mean motion,
 * refuses deep-space and non-elliptic orbits, and stores each coefficient that depends only on the
 * epoch elements. Propagate is const and only reads those coefficients, applying secular gravity
 * and drag, the long-period terms, Kepler's equation and the short-period terms for one time.
 * Inside, distances are earth radii and times are minutes, turned into km and km/s only at the
 * very end. Propagation errors travel in the returned state, not as a failure.
 */
#include "orbit/sgp4.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace norvala::orbit {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kDegToRad = std::numbers::pi / 180;
constexpr double kTwoThirds = 2.0 / 3.0;
constexpr double kMinutesPerDay = 1440;
// Create refuses any element set whose recovered period, 2 pi / no_, reaches this many minutes.
constexpr double kDeepSpaceMinutes = 225;

// Distances are in earth radii and times in minutes inside the propagator:
// ke is sqrt(mu) in those units.
const double kXke = 60.0 / std::sqrt(wgs72::kEarthRadiusKm * wgs72::kEarthRadiusKm * wgs72::kEarthRadiusKm / wgs72::kMu);
// Shared by the cc3, xlcof_ and aycof_ terms, which all scale with J3 relative to J2.
constexpr double kJ3OverJ2 = wgs72::kJ3 / wgs72::kJ2;
// The atmosphere's density model: s = 78 km and q0 = 120 km above the surface.
constexpr double kS = 78.0 / wgs72::kEarthRadiusKm + 1.0;
// (q0 - s)^4 in earth radii, that is (42 / 6378.135)^4; Create recomputes it when the perigee is
// low.
const double kQ0MinusSToFourth = std::pow((120.0 - 78.0) / wgs72::kEarthRadiusKm, 4);
// Guards the long-period term's division at an inclination of 180 degrees.
constexpr double kSmall = 1.5e-12;

}  // namespace

// Every enumerator has its own case, so the text after the switch is reached only for a value
// outside the enumeration.
const char* Sgp4ErrorText(Sgp4Error e) {
  switch (e) {
    case Sgp4Error::kNone: return "no error";
    case Sgp4Error::kMeanEccentricity: return "the mean eccentricity is outside 0 to 1";
    case Sgp4Error::kMeanMotion: return "the mean motion fell below zero";
    case Sgp4Error::kPerturbedEccentricity: return "the perturbed eccentricity is outside 0 to 1";
    case Sgp4Error::kSemiLatusRectum: return "the semi-latus rectum fell below zero";
    case Sgp4Error::kSubOrbital: return "the epoch elements are sub-orbital";
    case Sgp4Error::kDecayed: return "the satellite has decayed (its position is below the surface)";
  }
  return "unknown error";
}

Result<Sgp4> Sgp4::Create(const ElementSet& el) {
  Sgp4 s;
  s.epoch_days_since_j2000_ = el.epoch_days_since_j2000;
  s.ecco_ = el.eccentricity;
  s.inclo_ = el.inclination_deg * kDegToRad;
  s.nodeo_ = el.raan_deg * kDegToRad;
  s.argpo_ = el.arg_perigee_deg * kDegToRad;
  s.mo_ = el.mean_anomaly_deg * kDegToRad;
  s.bstar_ = el.bstar;
  // Revolutions per day to radians per minute: 15 rev/day gives 15 * 2 pi / 1440, about 0.06545
  // rad/min.
  const double no_kozai = el.mean_motion_rev_per_day / (kMinutesPerDay / kTwoPi);

  // The element sets' mean motion holds part of the J2 effect (Kozai's mean
  // motion); take it out to recover the one SGP4 works with (Brouwer's).
  const double eccsq = s.ecco_ * s.ecco_;
  const double omeosq = 1.0 - eccsq;
  const double rteosq = std::sqrt(omeosq);
  const double cosio = std::cos(s.inclo_);
  const double cosio2 = cosio * cosio;
  // Kepler's third law in these units, a = (ke / n)^(2/3): for 0.06545 rad/min this is about 1.089
  // earth radii, near 6945 km.
  const double ak = std::pow(kXke / no_kozai, kTwoThirds);
  const double d1 = 0.75 * wgs72::kJ2 * (3.0 * cosio2 - 1.0) / (rteosq * omeosq);
  // Two rounds: del from the first axis ak gives a corrected axis adel, and del from adel then
  // divides the Kozai motion. At an inclination where 3 cos^2 i = 1 (about 54.7 degrees) d1 and
  // del are zero and both motions agree; for an equatorial orbit del is positive, so no_ comes out
  // slightly below the Kozai value.
  double del = d1 / (ak * ak);
  const double adel = ak * (1.0 - del * del - del * (1.0 / 3.0 + 134.0 * del * del / 81.0));
  del = d1 / (adel * adel);
  s.no_ = no_kozai / (1.0 + del);
  // Recomputed from the Brouwer motion; every drag and density term below uses this axis, not ak.
  s.ao_ = std::pow(kXke / s.no_, kTwoThirds);

  // Prefix for the failures, such as "satellite 00005" or "satellite 00005 (name)" when the
  // element set had a name line.
  const std::string who = "satellite " + NoradText(el.norad) + (el.name.empty() ? "" : " (" + el.name + ")");
  // Must follow the recovery of no_, since PeriodMinutes divides by it: 15 rev/day is about 96
  // minutes and passes.
  if (s.PeriodMinutes() >= kDeepSpaceMinutes) {
    char period[32];
    std::snprintf(period, sizeof period, "%.1f", s.PeriodMinutes());
    return Failure{who + ": its period is " + period +
                   " minutes (225 or more): deep-space orbits are not supported"};
  }
  if (s.ecco_ >= 1.0 || omeosq <= 0.0) return Failure{who + ": the eccentricity is not below 1"};

  const double sinio = std::sin(s.inclo_);
  const double po = s.ao_ * omeosq;
  const double con42 = 1.0 - 5.0 * cosio2;
  s.con41_ = -con42 - cosio2 - cosio2;
  const double posq = po * po;
  const double rp = s.ao_ * (1.0 - s.ecco_);

  // rp is the perigee radius in earth radii; under 220 km of altitude the d2_ to t5cof_ terms stay
  // zero and Propagate skips them.
  s.simple_drag_ = rp < 220.0 / wgs72::kEarthRadiusKm + 1.0;

  // A perigee under 156 km lowers the density model's s; under 98 km it is
  // held at 20 km.
  double sfour = kS;
  double qzms24 = kQ0MinusSToFourth;
  // Worked case: a perigee of 120 km gives s = 42 km and qzms24 = (78 / R)^4; one of 90 km holds s
  // at 20 km. s is then turned back into earth radii from the centre.
  const double perigee_km = (rp - 1.0) * wgs72::kEarthRadiusKm;
  if (perigee_km < 156.0) {
    sfour = perigee_km < 98.0 ? 20.0 : perigee_km - 78.0;
    qzms24 = std::pow((120.0 - sfour) / wgs72::kEarthRadiusKm, 4);
    sfour = sfour / wgs72::kEarthRadiusKm + 1.0;
  }
  const double pinvsq = 1.0 / posq;
  // tsi = 1 / (a - s), both in earth radii; eta_ and coef build on it.
  const double tsi = 1.0 / (s.ao_ - sfour);
  s.eta_ = s.ao_ * s.ecco_ * tsi;
  const double etasq = s.eta_ * s.eta_;
  const double eeta = s.ecco_ * s.eta_;
  const double psisq = std::fabs(1.0 - etasq);
  const double coef = qzms24 * std::pow(tsi, 4);
  const double coef1 = coef / std::pow(psisq, 3.5);
  const double cc2 = coef1 * s.no_ *
                     (s.ao_ * (1.0 + 1.5 * etasq + eeta * (4.0 + etasq)) +
                      0.375 * wgs72::kJ2 * tsi / psisq * s.con41_ * (8.0 + 3.0 * etasq * (8.0 + etasq)));
  s.cc1_ = s.bstar_ * cc2;
  double cc3 = 0.0;
  // Divides by the eccentricity, so a nearly circular orbit keeps cc3 at zero, which also makes
  // omgcof_ zero.
  if (s.ecco_ > 1.0e-4) cc3 = -2.0 * coef * tsi * kJ3OverJ2 * s.no_ * sinio / s.ecco_;
  s.x1mth2_ = 1.0 - cosio2;
  s.cc4_ = 2.0 * s.no_ * coef1 * s.ao_ * omeosq *
           (s.eta_ * (2.0 + 0.5 * etasq) + s.ecco_ * (0.5 + 2.0 * etasq) -
            wgs72::kJ2 * tsi / (s.ao_ * psisq) *
                (-3.0 * s.con41_ * (1.0 - 2.0 * eeta + etasq * (1.5 - 0.5 * eeta)) +
                 0.75 * s.x1mth2_ * (2.0 * etasq - eeta * (1.0 + etasq)) * std::cos(2.0 * s.argpo_)));
  s.cc5_ = 2.0 * coef1 * s.ao_ * omeosq * (1.0 + 2.75 * (etasq + eeta) + eeta * etasq);

  const double cosio4 = cosio2 * cosio2;
  const double temp1 = 1.5 * wgs72::kJ2 * pinvsq * s.no_;
  const double temp2 = 0.5 * temp1 * wgs72::kJ2 * pinvsq;
  const double temp3 = -0.46875 * wgs72::kJ4 * pinvsq * pinvsq * s.no_;
  s.mdot_ = s.no_ + 0.5 * temp1 * rteosq * s.con41_ + 0.0625 * temp2 * rteosq * (13.0 - 78.0 * cosio2 + 137.0 * cosio4);
  s.argpdot_ = -0.5 * temp1 * con42 + 0.0625 * temp2 * (7.0 - 114.0 * cosio2 + 395.0 * cosio4) +
               temp3 * (3.0 - 36.0 * cosio2 + 49.0 * cosio4);
  const double xhdot1 = -temp1 * cosio;
  s.nodedot_ = xhdot1 + (0.5 * temp2 * (4.0 - 19.0 * cosio2) + 2.0 * temp3 * (3.0 - 7.0 * cosio2)) * cosio;
  s.omgcof_ = s.bstar_ * cc3 * std::cos(s.argpo_);
  s.xmcof_ = 0.0;
  // Also divides through eeta, so it stays zero under the same eccentricity threshold as cc3.
  if (s.ecco_ > 1.0e-4) s.xmcof_ = -kTwoThirds * coef * s.bstar_ / eeta;
  s.nodecf_ = 3.5 * omeosq * xhdot1 * s.cc1_;
  s.t2cof_ = 1.5 * s.cc1_;
  // At 180 degrees cos i is -1 and 1 + cos i vanishes; kSmall keeps xlcof_ finite there.
  const double one_plus_cosio = std::fabs(cosio + 1.0) > kSmall ? 1.0 + cosio : kSmall;
  s.xlcof_ = -0.25 * kJ3OverJ2 * sinio * (3.0 + 5.0 * cosio) / one_plus_cosio;
  s.aycof_ = -0.5 * kJ3OverJ2 * sinio;
  // The epoch value of (1 + eta cos M)^3; Propagate subtracts it, so the delm term is zero at t =
  // 0.
  const double delmotemp = 1.0 + s.eta_ * std::cos(s.mo_);
  s.delmo_ = delmotemp * delmotemp * delmotemp;
  // Stored so that the cc5 term in Propagate, sin(M) - sin(M0), is zero at epoch.
  s.sinmao_ = std::sin(s.mo_);
  s.x7thm1_ = 7.0 * cosio2 - 1.0;

  // Only for perigees at 220 km or more; otherwise these coefficients keep their zero defaults.
  if (!s.simple_drag_) {
    const double cc1sq = s.cc1_ * s.cc1_;
    s.d2_ = 4.0 * s.ao_ * tsi * cc1sq;
    const double temp = s.d2_ * tsi * s.cc1_ / 3.0;
    s.d3_ = (17.0 * s.ao_ + sfour) * temp;
    s.d4_ = 0.5 * temp * s.ao_ * tsi * (221.0 * s.ao_ + 31.0 * sfour) * s.cc1_;
    s.t3cof_ = s.d2_ + 2.0 * cc1sq;
    s.t4cof_ = 0.25 * (3.0 * s.d3_ + s.cc1_ * (12.0 * s.d2_ + 10.0 * cc1sq));
    s.t5cof_ = 0.2 * (3.0 * s.d4_ + 12.0 * s.cc1_ * s.d3_ + 6.0 * s.d2_ * s.d2_ + 15.0 * cc1sq * (2.0 * s.d2_ + cc1sq));
  }
  return s;
}

// For no_ = 0.06545 rad/min this gives about 96.0 minutes.
double Sgp4::PeriodMinutes() const { return kTwoPi / no_; }

StateVector Sgp4::Propagate(double t) const {
  StateVector out;

  // Secular gravity and drag.
  const double xmdf = mo_ + mdot_ * t;
  const double argpdf = argpo_ + argpdot_ * t;
  const double nodedf = nodeo_ + nodedot_ * t;
  double argpm = argpdf;
  double mm = xmdf;
  const double t2 = t * t;
  double nodem = nodedf + nodecf_ * t2;
  // tempa scales the semi-major axis through its square, tempe lowers the eccentricity and templ
  // advances the mean anomaly; all start at their no-drag values at t = 0.
  double tempa = 1.0 - cc1_ * t;
  double tempe = bstar_ * cc4_ * t;
  double templ = t2cof_ * t2;
  // With a low perigee only the linear and quadratic drag terms apply; otherwise the
  // argument-of-perigee and mean-anomaly coupling and the cubic to quintic terms are added.
  if (!simple_drag_) {
    const double delomg = omgcof_ * t;
    const double delmtemp = 1.0 + eta_ * std::cos(xmdf);
    const double delm = xmcof_ * (delmtemp * delmtemp * delmtemp - delmo_);
    const double temp = delomg + delm;
    mm = xmdf + temp;
    argpm = argpdf - temp;
    const double t3 = t2 * t;
    const double t4 = t3 * t;
    tempa = tempa - d2_ * t2 - d3_ * t3 - d4_ * t4;
    tempe = tempe + bstar_ * cc5_ * (std::sin(mm) - sinmao_);
    templ = templ + t3cof_ * t3 + t4 * (t4cof_ + t * t5cof_);
  }

  double nm = no_;
  if (nm <= 0.0) {
    out.error = Sgp4Error::kMeanMotion;
    return out;
  }
  // Drag shrinks the axis as tempa falls below 1, and nm then follows from the shorter axis by
  // Kepler's third law.
  const double am = std::pow(kXke / nm, kTwoThirds) * tempa * tempa;
  nm = kXke / std::pow(am, 1.5);
  double em = ecco_ - tempe;
  // Accepts -0.001 <= em < 1; the clamp after the check treats small negative values from drag as
  // nearly circular.
  if (em >= 1.0 || em < -0.001) {
    out.error = Sgp4Error::kMeanEccentricity;
    return out;
  }
  if (em < 1.0e-6) em = 1.0e-6;
  // The mean longitude is formed before wrapping, so mm is rebuilt from wrapped parts that stay
  // consistent; fmod keeps the sign, so angles may lie in (-2 pi, 2 pi).
  mm = mm + no_ * templ;
  double xlm = mm + argpm + nodem;
  nodem = std::fmod(nodem, kTwoPi);
  argpm = std::fmod(argpm, kTwoPi);
  xlm = std::fmod(xlm, kTwoPi);
  mm = std::fmod(xlm - argpm - nodem, kTwoPi);

  const double sinip = std::sin(inclo_);
  const double cosip = std::cos(inclo_);

  // Long-period periodics.
  const double axnl = em * std::cos(argpm);
  double temp = 1.0 / (am * (1.0 - em * em));
  const double aynl = em * std::sin(argpm) + temp * aycof_;
  const double xl = mm + argpm + nodem + temp * xlcof_ * axnl;

  // Kepler's equation in the equinoctial form, steps held under 0.95 rad.
  const double u = std::fmod(xl - nodem, kTwoPi);
  double eo1 = u;
  double tem5 = 9999.9;
  double sineo1 = 0, coseo1 = 0;
  for (int ktr = 1; std::fabs(tem5) >= 1.0e-12 && ktr <= 10; ++ktr) {
    sineo1 = std::sin(eo1);
    coseo1 = std::cos(eo1);
    tem5 = 1.0 - coseo1 * axnl - sineo1 * aynl;
    tem5 = (u - aynl * coseo1 + axnl * sineo1 - eo1) / tem5;
    if (std::fabs(tem5) >= 0.95) tem5 = tem5 > 0.0 ? 0.95 : -0.95;
    eo1 = eo1 + tem5;
  }

  // Short-period periodics.
  const double ecose = axnl * coseo1 + aynl * sineo1;
  const double esine = axnl * sineo1 - aynl * coseo1;
  const double el2 = axnl * axnl + aynl * aynl;
  const double pl = am * (1.0 - el2);
  // Checked before pl's square root and before 1 / pl are used.
  if (pl < 0.0) {
    out.error = Sgp4Error::kSemiLatusRectum;
    return out;
  }
  const double rl = am * (1.0 - ecose);
  const double rdotl = std::sqrt(am) * esine / rl;
  const double rvdotl = std::sqrt(pl) / rl;
  const double betal = std::sqrt(1.0 - el2);
  temp = esine / (1.0 + betal);
  const double sinu = am / rl * (sineo1 - aynl - axnl * temp);
  const double cosu = am / rl * (coseo1 - axnl + aynl * temp);
  double su = std::atan2(sinu, cosu);
  const double sin2u = (cosu + cosu) * sinu;
  const double cos2u = 1.0 - 2.0 * sinu * sinu;
  temp = 1.0 / pl;
  const double temp1 = 0.5 * wgs72::kJ2 * temp;
  const double temp2 = temp1 * temp;

  // The radius in earth radii with its short-period correction; the same terms correct the
  // argument of latitude, node, inclination and both rates.
  const double mrt = rl * (1.0 - 1.5 * temp2 * betal * con41_) + 0.5 * temp1 * x1mth2_ * cos2u;
  su = su - 0.25 * temp2 * x7thm1_ * sin2u;
  const double xnode = nodem + 1.5 * temp2 * cosip * sin2u;
  const double xinc = inclo_ + 1.5 * temp2 * cosip * sinip * cos2u;
  const double mvt = rdotl - nm * temp1 * x1mth2_ * sin2u / kXke;
  const double rvdot = rvdotl + nm * temp1 * (x1mth2_ * cos2u + 1.5 * con41_) / kXke;

  // Orientation: unit vectors along the radius and across it in the plane.
  const double sinsu = std::sin(su), cossu = std::cos(su);
  const double snod = std::sin(xnode), cnod = std::cos(xnode);
  const double sini = std::sin(xinc), cosi = std::cos(xinc);
  const double xmx = -snod * cosi;
  const double xmy = cnod * cosi;
  const Vec3 uv{xmx * sinsu + cnod * cossu, xmy * sinsu + snod * cossu, sini * sinsu};
  const Vec3 vv{xmx * cossu - cnod * sinsu, xmy * cossu - snod * sinsu, sini * cossu};

  // Earth radii per minute into km/s: 6378.135 * 0.074367 / 60, about 7.905 km/s.
  const double km_per_s = wgs72::kEarthRadiusKm * kXke / 60.0;
  out.position_km = (mrt * wgs72::kEarthRadiusKm) * uv;
  out.velocity_km_s = km_per_s * ((mvt * uv) + (rvdot * vv));
  // The position is still filled in for a decayed satellite; callers tell it apart only by ok().
  if (mrt < 1.0) out.error = Sgp4Error::kDecayed;
  return out;
}

}  // namespace norvala::orbit
