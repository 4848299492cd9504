#pragma once
// Where the satellite was when a record was sent: the place of each record
// time for the exports, the report and the window, worked out once per
// distinct time however many records and outputs share it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/decode/time_text.h"
#include "orbit/tracker.h"

namespace norvala {

class RecordOrbit {
 public:
  explicit RecordOrbit(orbit::Tracker tracker) : tracker_(std::move(tracker)) {}

  const orbit::Tracker& Tracker() const { return tracker_; }
  bool HasStation() const { return tracker_.Station().has_value(); }

  // The place at a record's time text, or nullptr when the text is no time
  // or the propagator fails there. Records come in runs of one time: the
  // last answer is kept, so each output asking again costs a comparison.
  const orbit::Place* At(std::string_view timeText);
  // The same for a time already read.
  const orbit::Place* AtSeconds(double unixSeconds);
  // Changes whenever At's answer may have changed, for outputs that keep the
  // answer's text.
  std::uint64_t Generation() const { return generation_; }

  // Distinct times where the propagator failed.
  std::uint64_t FailedTimes() const { return failedTimes_; }
  const orbit::EpochAgeWatch& EpochAge() const { return epochAge_; }

 private:
  orbit::Tracker tracker_;
  TimeTextSeconds timeSeconds_;
  std::optional<double> seconds_;
  std::optional<orbit::Place> place_;
  std::uint64_t generation_ = 0;
  std::uint64_t failedTimes_ = 0;
  orbit::EpochAgeWatch epochAge_;
};

}  // namespace norvala
