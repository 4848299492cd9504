/*
 * Runs a live session's reading on its own thread and hands the frames to the window's thread
 * through a queue guarded by mutex_. Run reads whole frames, writes them to the wanted recording,
 * queues them with runs saying which queued bytes the recording holds unchanged, and refreshes
 * progress_. TakeFrames empties the queue, and FeedTaken feeds taken bytes to the core, giving
 * each run's place in the recording. Stop sets stop_ and joins, which Run notices after at most
 * one read's wait.
 */
#include "core/live/live_reader.h"

#include "core/decode/decoder_core.h"
#include "kiss/live_stream.h"
#include "kiss/time_stamp.h"

#include <sys/stat.h>

#include <algorithm>

namespace norvala {

namespace {

constexpr int kWaitMs = 200;
std::uint64_t FileLength(const std::string& path) {
  struct stat st {};
  // A file that cannot be stat'ed, such as one not yet made, counts as length 0.
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

}  // namespace

// name_ can read source_ in the initializer because source_ is declared first and is already set.
LiveReader::LiveReader(std::unique_ptr<ByteSource> source, std::string recordPath)
    : source_(std::move(source)), name_(source_->Name()) {
  progress_.recordPath = recordPath;
  progress_.recordFrom = recordPath.empty() ? 0 : FileLength(recordPath);
  wantedRecordPath_ = std::move(recordPath);
  // The reporter changes progress_ under the same lock as every other access to it.
  source_->SetReporter([this](LinkState state, const std::string& message) {
    const std::lock_guard<std::mutex> lock(mutex_);
    progress_.state = state;
    progress_.message = message;
  });
  thread_ = std::thread([this] { Run(); });
}

LiveReader::~LiveReader() { Stop(); }

void LiveReader::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void LiveReader::TakeFrames(std::vector<std::uint8_t>& out, RecordMark* mark, std::vector<RecordedRun>* runs) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (mark != nullptr) *mark = {progress_.recordPath, progress_.recordPath.empty() ? 0 : recordEnd_};
  if (runs != nullptr) {
    for (RecordedRun run : queuedRuns_) {
      // Queued runs count from queue_'s start, and the queue lands at out's current end, so each
      // is shifted by out.size().
      run.at += out.size();
      runs->push_back(std::move(run));
    }
  }
  queuedRuns_.clear();
  out.insert(out.end(), queue_.begin(), queue_.end());
  queue_.clear();
}

void FeedTaken(DecoderCore& core, const std::vector<std::uint8_t>& taken, std::size_t from, std::size_t n,
               const std::vector<LiveReader::RecordedRun>& runs) {
  const std::size_t end = from + n;
  // The first run that ends after `from`: runs are in order and apart.
  auto run = std::upper_bound(runs.begin(), runs.end(), from,
                              [](std::size_t at, const LiveReader::RecordedRun& r) { return at < r.at + r.length; });
  std::size_t pos = from;
  while (pos < end) {
    // Inside a run, bytes up to the run's end or `end`, whichever comes first, are fed with their
    // offset in its file. With runs {at 0, length 100, offset 500} and {at 150, length 50, offset
    // 700}, from 80 and n 100 feed 20 bytes at offset 580, then 50 bytes with no place, then 30
    // bytes at offset 700.
    if (run != runs.end() && run->at <= pos) {
      const std::size_t piece = std::min<std::size_t>(end, run->at + run->length) - pos;
      const DecoderCore::Recorded at{run->path, run->offset + (pos - run->at)};
      core.FeedLive(taken.data() + pos, piece, &at);
      pos += piece;
      ++run;
    } else {
      // Between runs, the bytes up to the next run's start are fed with no place.
      const std::size_t piece = (run != runs.end() ? std::min<std::size_t>(end, run->at) : end) - pos;
      core.FeedLive(taken.data() + pos, piece);
      pos += piece;
    }
  }
}

LiveReader::Progress LiveReader::CurrentProgress() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return progress_;
}

void LiveReader::RecordTo(std::string path) {
  const std::lock_guard<std::mutex> lock(mutex_);
  wantedRecordPath_ = std::move(path);
}

void LiveReader::Run() {
  if (const Status started = source_->Start(); !started.ok()) {
    const std::lock_guard<std::mutex> lock(mutex_);
    progress_.state = LinkState::Failed;
    progress_.message = started.error();
    progress_.running = false;
    return;
  }
  LiveStream stream(*source_);
  FrameRecorder recorder;
  std::string recordingTo;
  std::vector<std::uint8_t> frames;
  std::vector<std::uint8_t> record;
  // The latest timestamp frame read: a recording begun mid-session starts
  // with it, so that its first data frames have their time.
  std::vector<std::uint8_t> lastStamp;
  while (!stop_) {
    std::string wanted;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      // The path is copied under the lock, so that the recorder is opened and closed without
      // holding it.
      wanted = wantedRecordPath_;
    }
    if (wanted != recordingTo) {
      (void)recorder.Close();  // a failure closing the recording left behind goes unreported
      recordingTo = wanted;
      // Taken before opening, so recordFrom is the file's length before this session wrote to it.
      const std::uint64_t from = wanted.empty() ? 0 : FileLength(wanted);
      Status opened = wanted.empty() ? Status() : recorder.Open(wanted);
      if (recorder.IsOpen() && !lastStamp.empty()) {
        opened = recorder.Append(lastStamp);
        if (!opened.ok()) (void)recorder.Close();  // the append's failure is the one said
      }
      // A long frame already under way began before this recording.
      if (stream.InStreamedFrame()) recorder.SkipToFrameEnd();
      const std::lock_guard<std::mutex> lock(mutex_);
      progress_.recordPath = recorder.IsOpen() ? wanted : std::string();
      progress_.recordFrom = from;
      progress_.recording =
          opened.ok() ? Status() : Status(Failure{"cannot record to " + wanted + ": " + opened.error(), opened.errnum()});
      // recordEnd_ restarts at the new file's size, since TakeFrames marks against the current
      // file.
      recordEnd_ = recorder.IsOpen() ? recorder.Size() : 0;
      progress_.recordNote = recorder.TailCut() == 0
                               ? std::string()
                               : "cut " + std::to_string(recorder.TailCut()) + " bytes of an unfinished frame off its end";
    }
    frames.clear();
    record.clear();
    // The recording's bytes are always asked for, so that a long frame is
    // streamed from its start whenever a recording may begin.
    const auto step = stream.Read(frames, kWaitMs, UINT64_MAX, &record);
    if (const auto stamp = LastStampFrame(frames); !stamp.empty()) lastStamp.assign(stamp.begin(), stamp.end());
    Status recorded = step.dropOpenFrame ? recorder.DropOpenFrame() : Status();
    const std::uint64_t before = recorder.Size();
    if (recorded.ok() && !record.empty() && recorder.IsOpen()) recorded = recorder.Append(record);
    const bool heldAsTaken = recorded.ok() && recorder.HoldsAsDecoded(before, record, frames);
    // With nothing to write, the recorder may still sync when due; after a write it is not asked
    // to.
    if (recorded.ok() && record.empty()) recorded = recorder.SyncIfDue();
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (heldAsTaken) {
        RecordedRun* last = queuedRuns_.empty() ? nullptr : &queuedRuns_.back();
        // A run grows only when the new bytes follow it both in the queue and in the same file, so
        // each run maps one contiguous range of the queue onto one contiguous range of the file.
        if (last != nullptr && last->at + last->length == queue_.size() && last->path == recordingTo &&
            last->offset + last->length == before) {
          last->length += frames.size();
        } else {
          queuedRuns_.push_back({queue_.size(), frames.size(), recordingTo, before});
        }
      }
      // Frames are queued whether or not the recording holds them; only the runs say where they
      // lie in a file.
      queue_.insert(queue_.end(), frames.begin(), frames.end());
      if (recorder.IsOpen()) recordEnd_ = recorder.Size();
      if (step.dataFrames > 0) progress_.lastFrameUtc = UtcStampText(ClockMillis());
      progress_.dataFrames = stream.DataFrames();
      progress_.cutFrames = stream.CutFrames();
      progress_.looseBytes = stream.LooseBytes();
      if (!recorded.ok()) {
        progress_.recording = Failure{"cannot write " + recordingTo + ": " + recorded.error(), recorded.errnum()};
        // recordPath is cleared but recordingTo is kept, so the loop does not reopen the same
        // file; a RecordTo with another path starts a new recording.
        progress_.recordPath.clear();
      }
      if (step.status == SourceStatus::Failed || step.status == SourceStatus::End) progress_.running = false;
    }
    if (!recorded.ok()) (void)recorder.Close();  // the write's failure is the one said
    if (step.status == SourceStatus::Failed || step.status == SourceStatus::End) break;
  }
  (void)recorder.Close();  // the thread ends here: nobody is left to tell
}

}  // namespace norvala
