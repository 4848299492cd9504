/*
 * AlarmMonitor feeds each record's channels that have limits, in channel order, to AlarmTracker.
 * The tracker keeps, per channel, a ring of the last minViolations raw levels with a count per
 * level. It moves the current level only when the whole ring lies on one side of it. Each change
 * is counted by level and handed to every listener in the order they were added.
 */
#include "core/health/alarms.h"

namespace norvala {

std::optional<AlarmChange> AlarmTracker::Feed(int channel, double value) {
  const ChannelLimits* limits = limits_.For(channel);
  if (!limits) return std::nullopt;
  State& s = states_[static_cast<std::size_t>(channel)];
  const auto raw = static_cast<std::uint8_t>(limits_.RawLevelOf(channel, value));
  const std::uint64_t m = limits->minViolations;
  // The ring fills before it wraps; until it holds m levels, no change can happen.
  if (s.window.size() < m) {
    s.window.push_back(raw);
  } else {
    // The overwritten level leaves the counts, so they always describe the ring.
    --s.counts[s.window[s.next]];
    s.window[s.next] = raw;
    s.next = (s.next + 1) % s.window.size();
  }
  ++s.counts[raw];
  if (s.window.size() < m) return std::nullopt;

  const auto current = static_cast<std::size_t>(s.current);
  std::uint64_t above = 0;
  std::uint64_t below = 0;
  for (std::size_t l = current + 1; l < kAlarmLevelCount; ++l) above += s.counts[l];
  for (std::size_t l = 0; l < current; ++l) below += s.counts[l];
  std::size_t next = current;
  // All m above: move to the lowest level present, so current 0 with ring {2, 1, 2} moves to 1.
  if (above == m) {
    next = current + 1;
    while (s.counts[next] == 0) ++next;
  } else if (below == m) {
    // All m below: move down to the highest level present.
    next = current - 1;
    while (s.counts[next] == 0) --next;
  }
  if (next == current) return std::nullopt;
  AlarmChange change{channel, value, static_cast<AlarmLevel>(next), s.current};
  s.current = change.level;
  return change;
}

AlarmLevel AlarmTracker::Current(int channel) const {
  if (channel < 0 || channel >= kChannelCount) return AlarmLevel::Ok;
  return states_[static_cast<std::size_t>(channel)].current;
}

void AlarmMonitor::OnRecord(const RecordPlace& at, const RecordSeen& r) {
  // In channel order, so that a record's changes come out the same whatever the file's row order.
  for (int ch = r.First(); ch <= r.Last(); ++ch) {
    if (!limits_.For(ch)) continue;
    const auto change = tracker_.Feed(ch, r.Value(ch));
    if (change) Report(at, *change);
  }
}

void AlarmMonitor::Report(const RecordPlace& at, const AlarmChange& change) {
  ++changes_[static_cast<std::size_t>(change.level)];
  for (AlarmListener* l : listeners_) l->OnAlarm(at, change);
}


}  // namespace norvala
