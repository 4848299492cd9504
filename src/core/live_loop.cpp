/*
 * Runs a live session on the calling thread: a LiveStream takes whole frames from the source, an
 * optional recorder writes them, and the core decodes them, until a stop request, the time or
 * data-frame limit, or the source's failure or end. Once the loop ends the recorder is closed, the
 * stream's counts go into the outcome, and the core shows its summary and ends the live file.
 */
#include "core/live_loop.h"

#include <algorithm>
#include <chrono>

namespace norvala {

namespace {

// The longest wait on the source: how quickly a stop request is seen.
constexpr int kWaitMs = 200;

}  // namespace

LiveOutcome RunLiveSession(DecoderCore& core, ByteSource& source, FrameRecorder* recorder, const LiveLimits& limits,
                           const std::function<bool()>& stopRequested,
                           const std::function<void(const std::string&)>& say) {
  using Clock = std::chrono::steady_clock;
  core.BeginLive();
  core.SetCurrentLogPath(source.Name());
  LiveStream stream(source);
  LiveOutcome outcome;
  std::vector<std::uint8_t> frames;
  std::vector<std::uint8_t> record;
  const auto start = Clock::now();
  // Only used when maxSeconds is above zero; with zero there is no time limit.
  const auto deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limits.maxSeconds));
  while (!stopRequested()) {
    int wait = kWaitMs;
    if (limits.maxSeconds > 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) break;
      // The wait is cut to the time left, so the deadline is checked again as soon as it passes.
      wait = static_cast<int>(std::min<std::int64_t>(wait, left));
    }
    std::uint64_t room = UINT64_MAX;
    if (limits.maxDataFrames > 0) {
      if (stream.DataFrames() >= limits.maxDataFrames) break;
      // The stream is told how many data frames may still come: with a limit of 100 and 97 read,
      // room is 3.
      room = limits.maxDataFrames - stream.DataFrames();
    }
    frames.clear();
    record.clear();
    const auto step = stream.Read(frames, wait, room, recorder != nullptr ? &record : nullptr);
    // Recorded before it is decoded, so that a crash while decoding loses no frame.
    if (recorder != nullptr && !((!step.dropOpenFrame || recorder->DropOpenFrame()) &&
                                 (record.empty() ? recorder->SyncIfDue() : recorder->Append(record)))) {
      // A failed drop, append or sync closes the recorder and stops recording only; decoding goes
      // on without it.
      outcome.recordError = "recording stopped: cannot write " + recorder->Path() + ": " + recorder->Error() +
                            " (" + std::to_string(recorder->BytesWritten()) + " bytes recorded, whole frames only)";
      if (say) say(outcome.recordError);
      recorder->Close();
      recorder = nullptr;
    }
    if (!frames.empty()) core.FeedLive(frames.data(), frames.size());
    if (step.status == SourceStatus::Failed) {
      outcome.ended = Failure{source.Name() + ": " + source.Error(), 0};
      break;
    }
    if (step.status == SourceStatus::End) break;
  }
  // Closing can fail too; the outcome then says so.
  if (recorder != nullptr && !recorder->Close()) {
    outcome.recordError = "cannot write " + recorder->Path() + ": " + recorder->Error();
    if (say) say(outcome.recordError);
  }
  outcome.dataFrames = stream.DataFrames();
  outcome.cutFrames = stream.CutFrames();
  outcome.bytes = stream.BytesRead();
  core.ShowLiveSummary();
  core.EndLive(outcome.bytes);
  return outcome;
}

}  // namespace norvala
