#pragma once
// The window's Alarms list: every change of a channel's alarm level, as the
// alarm monitor hands it on, with its time text and whether the operator has
// acknowledged it. Only the newest changes are kept, so a session that runs
// for days stays bounded; the older ones are counted.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "core/health/alarms.h"

namespace norvala {

struct AlarmEntry {
  std::string timeText;  // as the record carried it, one character per log byte
  AlarmChange change;
  bool acknowledged = false;
};

class AlarmList : public AlarmListener {
 public:
  static constexpr std::size_t kKept = 10'000;
  explicit AlarmList(std::size_t kept = kKept) : kept_(kept < 1 ? 1 : kept) {}

  void OnAlarm(const RecordPlace& at, const AlarmChange& change) override;
  void Clear();

  std::size_t Size() const { return entries_.size(); }
  // Changes that came before the kept ones.
  std::uint64_t Dropped() const { return dropped_; }
  // Every change since the last Clear, kept or not.
  std::uint64_t Total() const { return dropped_ + entries_.size(); }
  // Row 0 is the newest change.
  const AlarmEntry& Row(std::size_t row) const { return entries_[entries_.size() - 1 - row]; }
  void Acknowledge(std::size_t row);
  void AcknowledgeAll();

  // Unacknowledged alarms (changes to a level other than ok) at `level`. A
  // change that is no longer kept still counts until "acknowledge all", so
  // a flood of small changes cannot hide a critical one.
  std::uint64_t Unacknowledged(AlarmLevel level) const { return open_[static_cast<std::size_t>(level)]; }
  // The most severe level with an unacknowledged alarm; empty when none.
  std::optional<AlarmLevel> WorstUnacknowledged() const;

  // The kept changes as CSV, oldest first: a header row, then
  // utc,channel,name,value,previous,level,acknowledged rows ending in CR LF.
  std::string Csv() const;

 private:
  std::size_t kept_;
  std::deque<AlarmEntry> entries_;  // oldest first
  std::uint64_t dropped_ = 0;
  std::array<std::uint64_t, kAlarmLevelCount> open_{};
};

// What a change is called: its channel's export name, or "pass".
const std::string& AlarmName(const AlarmChange& change);

// A change as `--alarms` prints it after the time: name, value and
// "previous -> level", tab-separated, without the line end.
void AppendAlarmFields(std::string& line, const AlarmChange& change);

}  // namespace norvala
