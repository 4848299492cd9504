#pragma once
// Each pass over the station as the frames' times go by: the frames heard
// in it, one line when it ends, and the alarm of a pass that should have
// brought frames and brought none. A batch, a replay and a live session
// all go through it; only the times of their frames move it on.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/decode/decoder_core.h"
#include "core/decode/time_text.h"
#include "core/health/alarms.h"
#include "orbit/tracker.h"

namespace norvala {

struct PassLine {
  std::uint32_t norad = 0;
  orbit::Pass pass;
  std::uint64_t frames = 0;  // data frames from AOS - margin to LOS + margin
  std::optional<double> firstFrame;
  std::optional<double> lastFrame;
  std::optional<double> firstElevation;
  std::optional<double> lastElevation;
  std::string recording;  // the pass's own recording, or "" for none
  bool silent = false;
};

class PassListener {
 public:
  virtual ~PassListener() = default;
  virtual void OnPass(const PassLine& line) = 0;
};

// The station's health: warning at a silent pass, critical at the second
// in a row, ok again at the next pass with frames.
class PassWatch : public RecordSink {
 public:
  // margin: seconds before AOS and after LOS that still count to the pass;
  // silentElevation: a pass over it without frames is silent. The tracker
  // must have a station.
  PassWatch(const orbit::Tracker& tracker, double margin, double silentElevation);
  void AddListener(PassListener* listener) { listeners_.push_back(listener); }
  // Silent passes' alarms go through the channels' monitor.
  void SetAlarms(AlarmMonitor* monitor) { alarms_ = monitor; }

  void OnFrame(const RecordPlace& at, const FrameSeen& frame) override;
  bool ReadsOutputsLines() const override { return false; }
  // The input ended: the passes still open whose AOS lies before the last
  // frame's time get their lines.
  void Finish();

  std::uint64_t Passes() const { return passes_; }
  std::uint64_t SilentPasses() const { return silent_; }

 private:
  struct Open {
    PassLine line;
  };
  // Opens the passes whose AOS lies before `to`.
  void Extend(double to);
  void Emit(Open& open);

  const orbit::Tracker& tracker_;
  orbit::PassForecast forecast_;
  double margin_;
  double silentElevation_;
  std::vector<PassListener*> listeners_;
  AlarmMonitor* alarms_ = nullptr;

  TimeTextSeconds seconds_;
  std::string file_;
  double end_ = 0;
  std::deque<Open> open_;  // in AOS order
  std::uint64_t passes_ = 0;
  std::uint64_t silent_ = 0;
  int silentInARow_ = 0;
  AlarmLevel level_ = AlarmLevel::Ok;
};

}  // namespace norvala
