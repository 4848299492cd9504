#pragma once
// One satellite seen from one station: where it is at a time, and when it
// passes over. Built from an element set and, when known, the station's
// place; the sub-satellite point and the sunlight need no station.
//
// Times are seconds since 1970-01-01 00:00 UTC.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "orbit/element_set.h"
#include "orbit/ground.h"
#include "orbit/sgp4.h"

namespace norvala::orbit {

struct StationPlace {
  Geodetic where;                // height in km above the WGS-84 ellipsoid
  double min_elevation_deg = 0;  // a pass is the time above this
};

struct Place {
  Geodetic ground;  // the sub-satellite point and the height above it
  bool sunlit = false;
  std::optional<LookAngles> look;  // with a station
};

struct Pass {
  double aos = 0;  // the elevation crosses the minimum going up
  double aos_azimuth_deg = 0;
  double max = 0;  // the highest elevation
  double max_elevation_deg = 0;
  double los = 0;  // and going down
  double los_azimuth_deg = 0;
};

// Revolutions a day past which an orbit would lie below the surface.
inline constexpr double kMaxMeanMotion = 17.1;

class Tracker {
 public:
  // Fails as the propagator does (a deep-space set, elements SGP4 cannot
  // start from or that give no position at their epoch), and for a mean
  // motion no orbit above the ground has, naming the satellite.
  static Result<Tracker> Create(const ElementSet& elements, std::optional<StationPlace> station);

  const ElementSet& Elements() const { return elements_; }
  const std::optional<StationPlace>& Station() const { return station_; }
  double PeriodSeconds() const { return sgp4_.PeriodMinutes() * 60.0; }

  // The place at a time, or the propagator's error there.
  Result<Place> PlaceAt(double unix_seconds) const;
  // The elevation alone (nullopt on a propagator error); needs a station.
  std::optional<double> ElevationAt(double unix_seconds) const;

  // Passes whose AOS lies in [from, to), a pass under way at `from` first
  // with its true AOS. AOS and LOS are found to within 0.01 s, the highest
  // elevation to within about 0.1 s. Needs a station. Times where the
  // propagator fails count as below the horizon.
  std::vector<Pass> Passes(double from, double to) const;

  // Days between the set's epoch and the time (negative before the epoch).
  double EpochAgeDays(double unix_seconds) const;

 private:
  Tracker(ElementSet elements, Sgp4 sgp4, std::optional<StationPlace> station)
      : elements_(std::move(elements)), sgp4_(std::move(sgp4)), station_(station) {}
  std::optional<EarthFixed> EarthFixedAt(double unix_seconds, Vec3* teme_position) const;
  // The pass around `inside`, a time above the minimum elevation.
  Pass PassAround(double inside) const;

  ElementSet elements_;
  Sgp4 sgp4_;
  std::optional<StationPlace> station_;
};

// The passes ahead of a clock or of frames' times, found a day at a time as
// the time moves on, each pass given once however the days cut it.
class PassForecast {
 public:
  explicit PassForecast(const Tracker& tracker) : tracker_(tracker) {}
  // Starts the forecast at `from`: a pass under way there is the first.
  void Start(double from) {
    started_ = true;
    predictedTo_ = from;
  }
  bool Started() const { return started_; }
  // The passes not given before whose AOS lies before `to` (predicted to
  // the next whole day past it), in AOS order.
  std::vector<Pass> Until(double to);

 private:
  const Tracker& tracker_;
  bool started_ = false;
  double predictedTo_ = 0;
  std::optional<double> lastAos_;
};

// The largest epoch age seen over the times a run used, for the one warning
// that predictions degrade ("14 days").
class EpochAgeWatch {
 public:
  static constexpr double kWarnDays = 14.0;
  void See(const Tracker& tracker, double unix_seconds);
  // Days of the largest age seen (by magnitude), when it is over the limit.
  std::optional<double> Warning() const;
  // The one line for stderr, or empty.
  std::string WarningText() const;

 private:
  double largest_ = 0;
  std::string satellite_;
};

}  // namespace norvala::orbit
