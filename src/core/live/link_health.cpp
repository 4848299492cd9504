/*
 * Keeps a live session's frame rate and the age of each kind of data from counts handed in after
 * every decoding step. Update notes when the data frame count and each kind's record count last
 * changed, and the queries measure against the caller's now.
 */
#include "core/live/link_health.h"

#include <algorithm>
#include <cstdio>

namespace norvala {

void LinkHealth::Begin(std::int64_t nowMs) {
  *this = LinkHealth{};
  beginMs_ = nowMs;
}

void LinkHealth::Update(std::int64_t nowMs, std::uint64_t dataFrames, const RecordStores& records) {
  if (dataFrames != frames_) {
    frames_ = dataFrames;
    lastFrameMs_ = nowMs;
    samples_.push_back({nowMs, dataFrames});
  }
  // One sample at or before the window's start stays: the count the window begins with.
  while (samples_.size() > 1 && samples_[1].ms <= nowMs - kRateWindowMs) samples_.pop_front();
  const std::array<std::int64_t, 4> counts{records.EpsCount, records.ComCount, records.CdhsCount, records.AdcsCount};
  for (std::size_t k = 0; k < counts.size(); ++k) {
    // A kind's arrival time moves only when its count changes, so its age grows until the next
    // record of that kind.
    if (counts[k] != records_[k]) {
      records_[k] = counts[k];
      arrived_[k] = nowMs;
    }
  }
}

double LinkHealth::FramesPerSecond(std::int64_t nowMs) const {
  // With begin 0 and now 20000, samples at 8000, 12000 and 15000 all stay after Update's pruning,
  // since 12000 lies after the window start 10000; the one at 8000 is the count the window starts
  // from.
  const std::int64_t from = std::max(beginMs_, nowMs - kRateWindowMs);
  if (nowMs <= from) return 0;
  std::uint64_t before = 0;  // the count at `from`
  for (const Sample& s : samples_) {
    if (s.ms > from) break;
    before = s.frames;
  }
  // Going on from that example, counts 5, 9 and 12 give (12 - 5) * 1000 / 10000 = 0.7 per second;
  // with no sample at or before `from`, the count starts at 0.
  return static_cast<double>(frames_ - before) * 1000.0 / static_cast<double>(nowMs - from);
}

std::optional<std::int64_t> LinkHealth::SinceLastFrameMs(std::int64_t nowMs) const {
  if (!lastFrameMs_) return std::nullopt;
  return nowMs - *lastFrameMs_;
}

std::optional<std::int64_t> LinkHealth::AgeMs(int channel, std::int64_t nowMs) const {
  const auto& at = arrived_[static_cast<std::size_t>(KindOfChannel(channel))];
  if (!at) return std::nullopt;
  return nowMs - *at;
}

std::string AgeText(std::int64_t ms) {
  // Negative ages show as 0 s; 3725000 ms gives "1 h 02 min", the seconds dropped.
  const std::int64_t s = std::max<std::int64_t>(ms, 0) / 1000;
  char text[48];
  if (s < 60) {
    std::snprintf(text, sizeof text, "%lld s", static_cast<long long>(s));
  } else if (s < 3600) {
    std::snprintf(text, sizeof text, "%lld min %02lld s", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld h %02lld min", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60));
  }
  return text;
}

}  // namespace norvala
