#include "orbit/tracker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace norvala::orbit {

namespace {

// Coarse enough to be cheap over days, fine enough that a pass (minutes
// long in low orbit) spans several samples; a grazing pass shorter than
// this is caught by refining every sampled peak near the minimum.
constexpr double kStepSeconds = 20.0;
constexpr double kEdgeTolerance = 0.01;
constexpr double kPeakTolerance = 0.05;
// A sampled peak this far below the minimum may still hide a short pass.
constexpr double kPeakSearchDeg = 2.0;
constexpr double kBelow = -std::numeric_limits<double>::infinity();

// The maximum of a function that rises then falls on [a, b].
template <typename F>
double GoldenMax(F f, double a, double b, double tolerance) {
  const double r = (std::sqrt(5.0) - 1.0) / 2.0;
  double c = b - r * (b - a);
  double d = a + r * (b - a);
  double fc = f(c);
  double fd = f(d);
  while (b - a > tolerance) {
    if (fc >= fd) {
      b = d;
      d = c;
      fd = fc;
      c = b - r * (b - a);
      fc = f(c);
    } else {
      a = c;
      c = d;
      fc = fd;
      d = a + r * (b - a);
      fd = f(d);
    }
  }
  return (a + b) / 2.0;
}

// The time in [below, above] (or [above, below]) where f crosses zero, f
// being at or under zero at `below` and over it at `above`.
template <typename F>
double Crossing(F f, double below, double above) {
  while (std::fabs(above - below) > kEdgeTolerance) {
    const double mid = (below + above) / 2.0;
    (f(mid) > 0 ? above : below) = mid;
  }
  return above;
}

}  // namespace

Result<Tracker> Tracker::Create(const ElementSet& elements, std::optional<StationPlace> station) {
  // No orbit above the ground goes round faster than about 17.04 times a
  // day (84.5 minutes at the surface); a set that says so is no satellite's,
  // and its positions jump about the globe.
  if (elements.mean_motion_rev_per_day > kMaxMeanMotion) {
    char text[64];
    std::snprintf(text, sizeof text, "%.8g", elements.mean_motion_rev_per_day);
    return Failure{"satellite " + NoradText(elements.norad) + ": a mean motion of " + text +
                       " revolutions a day would put it below the Earth's surface",
                   0};
  }
  Result<Sgp4> sgp4 = Sgp4::Create(elements);
  if (!sgp4.ok()) return std::move(sgp4).failure();
  // As the propagator's own initialisation does: elements that give no
  // position at their epoch (a mean motion that puts the orbit inside the
  // Earth) describe no satellite.
  if (const StateVector at = sgp4->Propagate(0.0); !at.ok()) {
    return Failure{"satellite " + NoradText(elements.norad) + ": its elements give no position at their epoch (" +
                       Sgp4ErrorText(at.error) + ")",
                   0};
  }
  return Tracker(elements, std::move(sgp4).value(), station);
}

std::optional<EarthFixed> Tracker::EarthFixedAt(double unix_seconds, Vec3* teme_position) const {
  const double days = DaysSinceJ2000FromUnix(unix_seconds);
  const StateVector sv = sgp4_.Propagate((days - sgp4_.EpochDaysSinceJ2000()) * 1440.0);
  if (!sv.ok()) return std::nullopt;
  if (teme_position != nullptr) *teme_position = sv.position_km;
  return TemeToEarthFixed(sv.position_km, sv.velocity_km_s, days);
}

Result<Place> Tracker::PlaceAt(double unix_seconds) const {
  const double days = DaysSinceJ2000FromUnix(unix_seconds);
  const StateVector sv = sgp4_.Propagate((days - sgp4_.EpochDaysSinceJ2000()) * 1440.0);
  if (!sv.ok()) return Failure{Sgp4ErrorText(sv.error), 0};
  const EarthFixed ef = TemeToEarthFixed(sv.position_km, sv.velocity_km_s, days);
  Place p;
  p.ground = EarthFixedToGeodetic(ef.position_km);
  p.sunlit = Sunlit(sv.position_km, SunDirection(days));
  if (station_) p.look = Look(station_->where, ef);
  return p;
}

std::optional<double> Tracker::ElevationAt(double unix_seconds) const {
  if (!station_) return std::nullopt;
  const std::optional<EarthFixed> ef = EarthFixedAt(unix_seconds, nullptr);
  if (!ef) return std::nullopt;
  return Look(station_->where, *ef).elevation_deg;
}

double Tracker::EpochAgeDays(double unix_seconds) const {
  return DaysSinceJ2000FromUnix(unix_seconds) - sgp4_.EpochDaysSinceJ2000();
}

Pass Tracker::PassAround(double inside) const {
  const double minimum = station_->min_elevation_deg;
  auto above = [&](double t) {
    const std::optional<double> e = ElevationAt(t);
    return e ? *e - minimum : kBelow;
  };
  // No pass of a low orbit lasts a period; the bound keeps a station inside
  // the orbit's reach all the time (a polar station, a high minimum turned
  // low) from searching for ever.
  const double reach = std::max(PeriodSeconds(), 3600.0);
  double before = inside;
  while (above(before) > 0 && inside - before < reach) before -= kStepSeconds;
  double after = inside;
  while (above(after) > 0 && after - inside < reach) after += kStepSeconds;
  Pass pass;
  pass.aos = above(before) > 0 ? before : Crossing(above, before, std::min(inside, before + kStepSeconds));
  pass.los = above(after) > 0 ? after : Crossing(above, after, std::max(inside, after - kStepSeconds));
  pass.max = GoldenMax(above, pass.aos, pass.los, kPeakTolerance);
  // Where the propagator fails within the pass (an orbit dipping below the
  // ground) the elevation is not one hump: never report a highest point
  // lower than the one the pass was found at.
  if (!(above(pass.max) >= above(inside))) pass.max = inside;
  auto azimuth = [&](double t) {
    const Result<Place> p = PlaceAt(t);
    return p.ok() && p->look ? p->look->azimuth_deg : 0.0;
  };
  pass.aos_azimuth_deg = azimuth(pass.aos);
  pass.los_azimuth_deg = azimuth(pass.los);
  pass.max_elevation_deg = above(pass.max) + minimum;
  return pass;
}

std::vector<Pass> Tracker::Passes(double from, double to) const {
  std::vector<Pass> passes;
  if (!station_ || !(to > from)) return passes;
  const double minimum = station_->min_elevation_deg;
  auto above = [&](double t) {
    const std::optional<double> e = ElevationAt(t);
    return e ? *e - minimum : kBelow;
  };
  double t = from;
  double previous = above(t);
  double earlier = kBelow;
  if (previous > 0) {
    passes.push_back(PassAround(from));
    t = passes.back().los;
    previous = above(t);
  }
  while (t < to) {
    const double next_t = t + kStepSeconds;
    const double next = above(next_t);
    std::optional<double> inside;
    if (previous <= 0 && next > 0) {
      inside = next_t;
    } else if (previous <= 0 && next <= 0 && previous > earlier && previous >= next &&
               previous > -kPeakSearchDeg && t - kStepSeconds >= from) {
      // A sampled peak just under the minimum: the true peak between the
      // neighbours may rise over it for a few seconds.
      const double peak = GoldenMax(above, t - kStepSeconds, next_t, kPeakTolerance);
      if (above(peak) > 0) inside = peak;
    }
    if (inside) {
      const Pass pass = PassAround(*inside);
      if (pass.aos >= to) break;
      if (passes.empty() || pass.aos > passes.back().los) passes.push_back(pass);
      t = std::max(next_t, pass.los);
      earlier = kBelow;
      previous = above(t);
      continue;
    }
    earlier = previous;
    previous = next;
    t = next_t;
  }
  return passes;
}

std::vector<Pass> PassForecast::Until(double to) {
  constexpr double kDay = 86400;
  std::vector<Pass> found;
  while (predictedTo_ < to) {
    const double from = predictedTo_;
    predictedTo_ = from + kDay;
    for (const Pass& p : tracker_.Passes(from, predictedTo_)) {
      // The pass under way at `from` was found from the day before.
      if (lastAos_ && p.aos <= *lastAos_ + 1.0) continue;
      lastAos_ = p.aos;
      found.push_back(p);
    }
  }
  return found;
}

void EpochAgeWatch::See(const Tracker& tracker, double unix_seconds) {
  const double age = tracker.EpochAgeDays(unix_seconds);
  if (std::fabs(age) > std::fabs(largest_)) largest_ = age;
  if (satellite_.empty()) satellite_ = NoradText(tracker.Elements().norad);
}

std::optional<double> EpochAgeWatch::Warning() const {
  if (std::fabs(largest_) <= kWarnDays) return std::nullopt;
  return largest_;
}

std::string EpochAgeWatch::WarningText() const {
  const std::optional<double> days = Warning();
  if (!days) return {};
  char text[200];
  std::snprintf(text, sizeof text,
                "warning: times up to %.1f days %s the element set's epoch (satellite %s); predictions more than "
                "14 days from it degrade",
                std::fabs(*days), *days < 0 ? "before" : "after", satellite_.c_str());
  return text;
}

}  // namespace norvala::orbit
