/*
 * Keeps only the last time asked and its place: At reads the text through a cache, and AtSeconds
 * propagates only when the seconds differ from the last.
 */
#include "core/decode/record_orbit.h"

namespace norvala {

const orbit::Place* RecordOrbit::At(std::string_view timeText) {
  const std::optional<double> t = timeSeconds_.Of(timeText);
  if (!t) {
    if (seconds_ || place_) ++generation_;
    seconds_.reset();
    place_.reset();
    return nullptr;
  }
  return AtSeconds(*t);
}

const orbit::Place* RecordOrbit::AtSeconds(double unixSeconds) {
  // A repeated time that failed before returns nullptr again without counting another failure.
  if (seconds_ && *seconds_ == unixSeconds) return place_ ? &*place_ : nullptr;
  seconds_ = unixSeconds;
  ++generation_;
  epochAge_.See(tracker_, unixSeconds);
  Result<orbit::Place> p = tracker_.PlaceAt(unixSeconds);
  if (!p.ok()) {
    ++failedTimes_;
    place_.reset();
    return nullptr;
  }
  place_ = p.value();
  return &*place_;
}

}  // namespace norvala
