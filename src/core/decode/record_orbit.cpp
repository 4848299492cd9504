#include "core/decode/record_orbit.h"

#include "core/decode/time_text.h"

namespace norvala {

const orbit::Place* RecordOrbit::At(std::string_view timeText) {
  if (textKnown_ && timeText == timeText_) return place_ ? &*place_ : nullptr;
  timeText_.assign(timeText);
  textKnown_ = true;
  const std::optional<UtcTime> t = ParseTimeText(timeText);
  if (!t) {
    seconds_.reset();
    place_.reset();
    ++generation_;
    return nullptr;
  }
  return AtSeconds(t->seconds);
}

const orbit::Place* RecordOrbit::AtSeconds(double unixSeconds) {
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
