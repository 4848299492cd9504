#pragma once
// How a live session's link is doing and how old each shown value is, from
// what the window has decoded and when (milliseconds of any steady clock,
// so that tests can set the time).

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "decoders/channel_table.h"
#include "decoders/record_stores.h"

namespace norvala {

class LinkHealth {
 public:
  // Frames per second are counted over this much of the recent past.
  static constexpr std::int64_t kRateWindowMs = 10000;

  // A new session: nothing has arrived yet.
  void Begin(std::int64_t nowMs);
  // After each decoding step: the session's data frames and records so far.
  void Update(std::int64_t nowMs, std::uint64_t dataFrames, const RecordStores& records);

  double FramesPerSecond(std::int64_t nowMs) const;
  // Since the latest data frame arrived; empty before the first.
  std::optional<std::int64_t> SinceLastFrameMs(std::int64_t nowMs) const;
  // How old channel's shown value is; empty while none has arrived.
  std::optional<std::int64_t> AgeMs(int channel, std::int64_t nowMs) const;
  std::uint64_t DataFrames() const { return frames_; }

 private:
  struct Sample {
    std::int64_t ms;
    std::uint64_t frames;
  };
  std::int64_t beginMs_ = 0;
  std::uint64_t frames_ = 0;
  std::optional<std::int64_t> lastFrameMs_;
  // The frame count when it changed, over the last rate window (and one before it).
  std::deque<Sample> samples_;
  std::array<std::int64_t, 4> records_{};
  std::array<std::optional<std::int64_t>, 4> arrived_{};
};

// "2 s", "4 min 05 s", "1 h 02 min": an age as a person reads it.
std::string AgeText(std::int64_t ms);

}  // namespace norvala
