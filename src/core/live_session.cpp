/*
 * Runs one live decoding session by reading the source through a LiveStream and feeding each
 * non-empty batch of frames to the decoder core after the recorder, if any, has appended it. The
 * loop ends on a stop request, the time or data-frame limit, the source's end or failure, or a
 * recorder failure. BeginLive and SetCurrentLogPath come before the loop and ShowLiveSummary after
 * it. The outcome keeps the first error and the stream's frame and byte counts.
 */
#include "core/live_session.h"

#include <algorithm>
#include <chrono>

namespace norvala {

namespace {

// The longest wait on the source: how quickly a stop request is seen.
constexpr int kWaitMs = 200;

}  // namespace

LiveOutcome RunLiveSession(DecoderCore& core, ByteSource& source, FrameRecorder* recorder, const LiveLimits& limits,
                           const std::function<bool()>& stopRequested) {
  using Clock = std::chrono::steady_clock;
  core.BeginLive();
  core.SetCurrentLogPath(source.Name());
  LiveStream stream(source);
  LiveOutcome outcome;
  std::vector<std::uint8_t> frames;
  const auto start = Clock::now();
  // The deadline is used only when maxSeconds is above zero; zero or less means no time limit.
  const auto deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limits.maxSeconds));
  while (!stopRequested()) {
    int wait = kWaitMs;
    if (limits.maxSeconds > 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) break;
      // The wait is cut to the time left, so the loop wakes at the deadline: 150 ms left gives a
      // 150 ms wait instead of 200.
      wait = static_cast<int>(std::min<std::int64_t>(wait, left));
    }
    std::uint64_t room = UINT64_MAX;
    if (limits.maxDataFrames > 0) {
      if (stream.DataFrames() >= limits.maxDataFrames) break;
      // Read may take at most this many more data frames: a limit of 100 with 97 read leaves room
      // for 3.
      room = limits.maxDataFrames - stream.DataFrames();
    }
    frames.clear();
    const auto step = stream.Read(frames, wait, room);
    if (!frames.empty()) {
      // Recorded before it is decoded, so that a crash while decoding loses no frame.
      if (recorder != nullptr && !recorder->Append(frames)) {
        outcome = {false, "cannot write " + recorder->Path() + ": " + recorder->Error()};
        break;
      }
      core.FeedLive(frames.data(), frames.size());
    } else if (recorder != nullptr && !recorder->SyncIfDue()) {
      outcome = {false, "cannot write " + recorder->Path() + ": " + recorder->Error()};
      break;
    }
    if (step.status == SourceStatus::Failed) {
      outcome = {false, source.Name() + ": " + source.Error()};
      break;
    }
    if (step.status == SourceStatus::End) break;
  }
  // A close failure is reported only when nothing failed before, so the first error is the one
  // kept.
  if (recorder != nullptr && !recorder->Close() && outcome.ok) {
    outcome = {false, "cannot write " + recorder->Path() + ": " + recorder->Error()};
  }
  outcome.dataFrames = stream.DataFrames();
  outcome.cutFrames = stream.CutFrames();
  outcome.bytes = stream.BytesRead();
  core.ShowLiveSummary();
  return outcome;
}

}  // namespace norvala
