#pragma once
// Each channel's alarm level through the records of a batch or a live
// session, and the changes of level that the exports and the window show.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/decode/decoder_core.h"
#include "core/health/limits.h"

namespace norvala {

// The alarm of the station's own health, which has no channel: a pass that
// should have brought frames and brought none.
inline constexpr int kPassAlarm = 0;

struct AlarmChange {
  int channel = 0;  // kPassAlarm for a pass
  double value = 0;  // the value of the record that made the change
  AlarmLevel level = AlarmLevel::Ok;
  AlarmLevel previous = AlarmLevel::Ok;
};

// A channel's level moves only when its last min_violations raw levels all
// lie on one side of it: up to the least severe of them, or down to the
// most severe. With min_violations 1 the level follows each record.
class AlarmTracker {
 public:
  explicit AlarmTracker(const LimitsTable& limits) : limits_(limits) {}
  // One record's value of a channel; the change it makes, if any. Channels
  // without limits never change.
  std::optional<AlarmChange> Feed(int channel, double value);
  AlarmLevel Current(int channel) const;

 private:
  struct State {
    AlarmLevel current = AlarmLevel::Ok;
    // The last min_violations raw levels, as a ring that grows with the
    // records seen rather than with the number in the file.
    std::vector<std::uint8_t> window;
    std::size_t next = 0;
    std::array<std::uint64_t, kAlarmLevelCount> counts{};
  };
  const LimitsTable& limits_;
  std::array<State, kChannelCount> states_{};
};

class AlarmListener {
 public:
  virtual ~AlarmListener() = default;
  virtual void OnAlarm(const RecordPlace& at, const AlarmChange& change) = 0;
};

// Feeds every record's values to a tracker and hands each change to the
// listeners. Added to the sinks after an export, its changes follow the
// record line that caused them.
class AlarmMonitor : public RecordSink {
 public:
  explicit AlarmMonitor(const LimitsTable& limits) : tracker_(limits), limits_(limits) {}
  void AddListener(AlarmListener* listener) { listeners_.push_back(listener); }
  // Changes to each level so far.
  std::uint64_t Changes(AlarmLevel level) const { return changes_[static_cast<std::size_t>(level)]; }
  const AlarmTracker& Tracker() const { return tracker_; }
  // A change found elsewhere (a silent pass), counted and handed on as the
  // channels' are.
  void Report(const RecordPlace& at, const AlarmChange& change);

  void OnRecord(const RecordPlace& at, const RecordSeen& r) override;
  bool ReadsOutputsLines() const override { return false; }

 private:
  AlarmTracker tracker_;
  const LimitsTable& limits_;
  std::vector<AlarmListener*> listeners_;
  std::array<std::uint64_t, kAlarmLevelCount> changes_{};
};

}  // namespace norvala
