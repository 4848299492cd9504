#pragma once
// The live loop of norvala-decode: frames from a TNC link or a followed log,
// recorded as they come and decoded into the core, until told to stop.

#include <cstdint>
#include <functional>
#include <string>

#include "base/result.h"
#include "core/decode/decoder_core.h"
#include "kiss/byte_source.h"
#include "kiss/live_stream.h"

namespace norvala {

struct LiveLimits {
  std::uint64_t maxDataFrames = 0;  // 0: no limit
  double maxSeconds = 0;            // 0: no limit
};

struct LiveOutcome {
  Status ended;  // why the session ended early, when it did
  // Failed when the recording stopped (the session went on unrecorded); the
  // reason is the whole message said.
  Status recording;
  std::uint64_t dataFrames = 0;
  std::uint64_t cutFrames = 0;
  std::uint64_t bytes = 0;
};

// Starts a live batch in core and runs it. stopRequested is asked several
// times a second, and tick called as often (for what goes by the clock);
// recorder may be null. A recording that fails is closed and said through
// `say`; the session goes on unrecorded.
LiveOutcome RunLiveSession(DecoderCore& core, ByteSource& source, FrameRecorder* recorder, const LiveLimits& limits,
                           const std::function<bool()>& stopRequested,
                           const std::function<void(const std::string&)>& say = {},
                           const std::function<void()>& tick = {});

}  // namespace norvala
