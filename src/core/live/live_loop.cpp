/*
 * Runs one live session to its end: each turn reads whole frames from the source, writes their
 * bytes to the recorder first and then feeds them to the core, telling it where in the recording
 * they lie when the recording holds them unchanged. The loop ends on a stop request, the time or
 * frame limit, or the source ending or failing; the recorder is then closed and the core's summary
 * shown.
 */
#include "core/live/live_loop.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "base/saturating.h"

namespace norvala {

namespace {

// The longest wait on the source: how quickly a stop request is seen.
constexpr int kWaitMs = 200;

}  // namespace

LiveOutcome RunLiveSession(DecoderCore& core, ByteSource& source, FrameRecorder* recorder, const LiveLimits& limits,
                           const std::function<bool()>& stopRequested,
                           const std::function<void(const std::string&)>& say,
                           const std::function<void()>& tick) {
  using Clock = std::chrono::steady_clock;
  core.BeginLive();
  core.SetCurrentLogPath(source.Name());
  LiveStream stream(source);
  LiveOutcome outcome;
  std::vector<std::uint8_t> frames;
  std::vector<std::uint8_t> record;
  const auto start = Clock::now();
  const auto deadline = start + SaturatingSeconds<Clock::duration>(limits.maxSeconds);
  while (!stopRequested()) {
    // tick runs once per turn, and each turn's wait is at most kWaitMs.
    if (tick) tick();
    int wait = kWaitMs;
    if (limits.maxSeconds > 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) break;
      // The read waits no longer than what is left before the deadline.
      wait = static_cast<int>(std::min<std::int64_t>(wait, left));
    }
    std::uint64_t room = UINT64_MAX;
    if (limits.maxDataFrames > 0) {
      if (stream.DataFrames() >= limits.maxDataFrames) break;
      // With a limit of 100 and 97 frames read, room asks for at most 3 more.
      room = limits.maxDataFrames - stream.DataFrames();
    }
    frames.clear();
    record.clear();
    const auto step = stream.Read(frames, wait, room, recorder != nullptr ? &record : nullptr);
    // Recorded before it is decoded, so that a crash while decoding loses no frame.
    std::optional<DecoderCore::Recorded> at;
    if (recorder != nullptr) {
      Status recorded = step.dropOpenFrame ? recorder->DropOpenFrame() : Status();
      const std::uint64_t before = recorder->Size();
      // A turn with nothing to write still lets the recorder sync when due.
      if (recorded.ok()) recorded = record.empty() ? recorder->SyncIfDue() : recorder->Append(record);
      // The core is given the file and offset of these frames only when the recording holds them
      // byte for byte as fed.
      if (recorded.ok() && recorder->HoldsAsDecoded(before, record, frames)) {
        at = DecoderCore::Recorded{recorder->Path(), before};
      }
      if (!recorded.ok()) {
        outcome.recording = Failure{"recording stopped: cannot write " + recorder->Path() + ": " + recorded.error() +
                                        " (" + std::to_string(recorder->BytesWritten()) +
                                        " bytes recorded, whole frames only)",
                                    recorded.errnum()};
        if (say) say(outcome.recording.error());
        (void)recorder->Close();  // what failed is said; closing is all that is left
        // With the recorder null the loop goes on decoding, and the close after the loop is
        // skipped.
        recorder = nullptr;
      }
    }
    if (!frames.empty()) core.FeedLive(frames.data(), frames.size(), at ? &*at : nullptr);
    if (step.status == SourceStatus::Failed) {
      outcome.ended = Failure{source.Name() + ": " + step.failure.reason, step.failure.errnum};
      break;
    }
    if (step.status == SourceStatus::End) break;
  }
  if (recorder != nullptr) {
    if (const Status closed = recorder->Close(); !closed.ok()) {
      outcome.recording = Failure{"cannot write " + recorder->Path() + ": " + closed.error(), closed.errnum()};
      if (say) say(outcome.recording.error());
    }
  }
  outcome.dataFrames = stream.DataFrames();
  outcome.cutFrames = stream.CutFrames();
  outcome.bytes = stream.BytesRead();
  core.ShowLiveSummary();
  core.EndLive(outcome.bytes);
  return outcome;
}

}  // namespace norvala
