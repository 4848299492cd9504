#pragma once
// AOS and LOS as a live session's clock reaches them, with the frames heard
// in each pass so far, for the commands a station runs at each. The clock
// is the caller's, so that a test can drive it.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/decode/decoder_core.h"
#include "core/decode/time_text.h"
#include "orbit/tracker.h"

namespace norvala {

struct PassEvent {
  enum class Kind { Aos, Los };
  Kind kind = Kind::Aos;
  orbit::Pass pass;
  std::uint64_t frames = 0;  // data frames heard in the pass so far (at LOS: all of them)
};

class PassEvents : public RecordSink {
 public:
  // margin: seconds before AOS and after LOS whose frames count to the pass.
  // The tracker must have a station.
  PassEvents(const orbit::Tracker& tracker, double margin) : forecast_(tracker), margin_(margin) {}

  // The events whose time has come by `now`, in time order. The first call
  // starts the watch there: an AOS already gone by is not given, its LOS is.
  std::vector<PassEvent> Due(double now);

  // Counts each data frame to the pass its time falls in; frames before the
  // first Due are in no pass.
  void OnFrame(const RecordPlace& at, const FrameSeen& frame) override;
  bool ReadsOutputsLines() const override { return false; }

 private:
  struct Watched {
    orbit::Pass pass;
    std::uint64_t frames = 0;
    bool aosGiven = false;
  };
  void Extend(double to);

  orbit::PassForecast forecast_;
  double margin_;
  std::deque<Watched> passes_;  // not yet at LOS, in AOS order
  TimeTextSeconds seconds_;
};

}  // namespace norvala
