/*
 * Builds what the Orbit tab draws. RecordsOnTrack walks a channel's store oldest first and places
 * each record through RecordOrbit, whose last-time cache keeps runs of equal times cheap.
 * HeardFrames follows the core's frame list a little at a time with a counter of frames ever
 * listed, dropped ones included, and folds frames of one time into runs.
 */
#include "core/decode/records_on_track.h"

#include <algorithm>

#include "core/decode/time_text.h"

namespace norvala {

std::vector<RecordOnTrack> RecordsOnTrack(const RecordStores& stores, int channel, RecordOrbit& orbit) {
  std::vector<RecordOnTrack> out;
  // Channel 0 and numbers past the table give an empty list.
  if (channel < 1 || channel >= kChannelCount) return out;
  const RecordKind kind = KindOfChannel(channel);
  const std::int64_t count = stores.StoredCount(kind);
  out.reserve(static_cast<std::size_t>(count));
  for (std::int64_t r = 1; r <= count; ++r) {
    const std::string* text = stores.UtcText(kind, r);
    const std::optional<double> value = stores.ChannelValue(channel, r);
    if (text == nullptr || !value) continue;
    const std::optional<UtcTime> t = ParseTimeText(*text);
    if (!t) continue;
    const orbit::Place* place = orbit.AtSeconds(t->seconds);
    if (place == nullptr) continue;
    out.push_back({r, t->seconds, *place, *value});
  }
  return out;
}

void HeardFrames::Restart(const DecoderCore& core) {
  next_ = core.FramesDropped() + core.FrameCount();
  lastTimeIndex_ = UINT32_MAX;
  lastHasTime_ = false;
  runs_.clear();
  withoutTime_ = 0;
}

void HeardFrames::Update(const DecoderCore& core) {
  const std::uint64_t dropped = core.FramesDropped();
  const std::uint64_t end = dropped + core.FrameCount();
  // The counter includes dropped frames, so it can only fall when the core started over.
  if (end < next_) {
    // The core started again from nothing.
    next_ = 0;
    lastTimeIndex_ = UINT32_MAX;
    runs_.clear();
    withoutTime_ = 0;
  }
  // Frames a live session dropped before they were taken in are gone.
  next_ = std::max(next_, dropped);
  for (; next_ < end; ++next_) {
    // The core holds only the frames after the dropped ones, so the entry index is the counter
    // minus them.
    const auto i = static_cast<std::size_t>(next_ - dropped);
    const std::uint32_t timeIndex = core.Entry(i).timeIndex;
    // The text is parsed again only when the time index changes; a new index whose seconds equal
    // the last run's extends that run.
    if (timeIndex != lastTimeIndex_) {
      lastTimeIndex_ = timeIndex;
      const std::optional<UtcTime> t = ParseTimeText(core.TimeOf(i));
      lastHasTime_ = t.has_value();
      if (t && (runs_.empty() || runs_.back().seconds != t->seconds)) runs_.push_back({t->seconds, 0});
    }
    if (lastHasTime_) {
      ++runs_.back().frames;
    } else {
      ++withoutTime_;
    }
  }
  // Past kMaxRuns the oldest are cut until kMaxRuns / 2 remain: 200,001 runs lose 100,001, so the
  // cut comes rarely.
  if (runs_.size() > kMaxRuns) runs_.erase(runs_.begin(), runs_.begin() + static_cast<std::ptrdiff_t>(runs_.size() - kMaxRuns / 2));
}

std::vector<HeardFrames::Run> HeardFrames::Within(double from, double to) const {
  std::vector<Run> out;
  for (const Run& r : runs_) {
    if (r.seconds >= from && r.seconds <= to) out.push_back(r);
  }
  return out;
}

}  // namespace norvala
