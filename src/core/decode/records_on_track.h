#pragma once
// What the window's Orbit tab puts on its map and sky plot from the decoded
// state: the stored records of a channel at their places, and the data
// frames of the batch or live session shown, counted by their time.

#include <cstdint>
#include <span>
#include <vector>

#include "core/decode/decoder_core.h"
#include "core/decode/record_orbit.h"

namespace norvala {

struct RecordOnTrack {
  std::int64_t record = 0;  // the number in its store, 1 the oldest kept
  double seconds = 0;       // its time, since 1970 UTC
  orbit::Place place;
  double value = 0;  // the channel's value
};

// The stored records of the channel's kind that have a time the tracker can
// place, in record order; those before any time, with a time text that is
// no time, or at a time the propagator fails at are left out.
std::vector<RecordOnTrack> RecordsOnTrack(const RecordStores& stores, int channel, RecordOrbit& orbit);

// The data frames of a batch or live session as they are listed, in runs of
// one time (a run per distinct time as the frames came). Frames before the
// first time, or with a time text that is no time, count as without time.
class HeardFrames {
 public:
  struct Run {
    double seconds = 0;
    std::uint64_t frames = 0;
  };

  // A batch or session begins: only frames listed after this count.
  void Restart(const DecoderCore& core);
  // Takes in the frames listed since the last call. A core started over
  // from nothing (fewer frames than were taken in) is read from its start.
  void Update(const DecoderCore& core);

  const std::vector<Run>& Runs() const { return runs_; }
  std::uint64_t WithoutTime() const { return withoutTime_; }
  // The runs whose time lies in [from, to].
  std::vector<Run> Within(double from, double to) const;

  // The runs kept at most: a session of days drops its oldest first.
  static constexpr std::size_t kMaxRuns = 200'000;

 private:
  std::uint64_t next_ = 0;  // the next frame to take, counted since the core's start
  std::uint32_t lastTimeIndex_ = UINT32_MAX;
  bool lastHasTime_ = false;
  std::vector<Run> runs_;
  std::uint64_t withoutTime_ = 0;
};

}  // namespace norvala
