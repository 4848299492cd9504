/*
 * Reads a ByteSource on a thread of its own and queues its whole frames for the caller to take,
 * while recording to a file whose path can change mid-session. The constructor starts the thread;
 * TakeFrames drains the queue; RecordTo only sets the wanted path, which the thread picks up at
 * its next turn; Stop sets stop_ and joins. The queue, the status and the recording's end are
 * shared under one mutex.
 */
#include "core/live_reader.h"

#include "kiss/live_stream.h"
#include "kiss/time_stamp.h"

#include <sys/stat.h>

namespace norvala {

namespace {

constexpr int kWaitMs = 200;
// A file that cannot be stat'ed, such as one not made yet, counts as length 0.
std::uint64_t FileLength(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

}  // namespace

LiveReader::LiveReader(std::unique_ptr<ByteSource> source, std::string recordPath)
    : source_(std::move(source)), name_(source_->Name()) {
  status_.recordPath = recordPath;
  status_.recordFrom = recordPath.empty() ? 0 : FileLength(recordPath);
  // The thread's current recording starts empty, so a non-empty path here is opened on its first
  // turn.
  wantedRecordPath_ = std::move(recordPath);
  // The source's link reports go into the status under the same lock the caller reads it with.
  source_->SetReporter([this](LinkState state, const std::string& message) {
    const std::lock_guard<std::mutex> lock(mutex_);
    status_.state = state;
    status_.message = message;
  });
  // Started last, once the status and reporter are set.
  thread_ = std::thread([this] { Run(); });
}

LiveReader::~LiveReader() { Stop(); }

void LiveReader::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void LiveReader::TakeFrames(std::vector<std::uint8_t>& out, RecordMark* mark) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // recordEnd_ is set under the same lock as the queue grows, so the mark's size matches the
  // frames handed out here.
  if (mark != nullptr) *mark = {status_.recordPath, status_.recordPath.empty() ? 0 : recordEnd_};
  out.insert(out.end(), queue_.begin(), queue_.end());
  queue_.clear();
}

LiveReader::Status LiveReader::CurrentStatus() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return status_;
}

void LiveReader::RecordTo(std::string path) {
  const std::lock_guard<std::mutex> lock(mutex_);
  wantedRecordPath_ = std::move(path);
}

void LiveReader::Run() {
  const bool started = source_->Start();
  if (!started) {
    const std::lock_guard<std::mutex> lock(mutex_);
    status_.state = LinkState::Failed;
    status_.message = source_->Error();
    status_.running = false;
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
      wanted = wantedRecordPath_;
    }
    // A changed path closes the old recording and opens the new one, even mid-session.
    if (wanted != recordingTo) {
      recorder.Close();
      recordingTo = wanted;
      std::string error;
      const std::uint64_t from = wanted.empty() ? 0 : FileLength(wanted);
      if (!wanted.empty() && !recorder.Open(wanted)) error = recorder.Error();
      // A stamp that cannot be written closes the new recording with its error.
      if (recorder.IsOpen() && !lastStamp.empty() && !recorder.Append(lastStamp)) {
        error = recorder.Error();
        recorder.Close();
      }
      // A long frame already under way began before this recording.
      if (stream.InStreamedFrame()) recorder.SkipToFrameEnd();
      const std::lock_guard<std::mutex> lock(mutex_);
      status_.recordPath = recorder.IsOpen() ? wanted : std::string();
      status_.recordFrom = from;
      status_.recordError = error.empty() ? std::string() : "cannot record to " + wanted + ": " + error;
      recordEnd_ = recorder.IsOpen() ? recorder.Size() : 0;
      // Tells how much of an unfinished frame was cut off the file's end when it was opened.
      status_.recordNote = recorder.TailCut() == 0
                               ? std::string()
                               : "cut " + std::to_string(recorder.TailCut()) + " bytes of an unfinished frame off its end";
    }
    frames.clear();
    record.clear();
    // The recording's bytes are always asked for, so that a long frame is
    // streamed from its start whenever a recording may begin.
    const auto step = stream.Read(frames, kWaitMs, UINT64_MAX, &record);
    // Keeps only the latest stamp frame, for a recording begun later.
    if (const auto stamp = LastStampFrame(frames); !stamp.empty()) lastStamp.assign(stamp.begin(), stamp.end());
    std::string recordError;
    // An open frame the stream dropped must be dropped from the recording first.
    if (step.dropOpenFrame && !recorder.DropOpenFrame()) recordError = recorder.Error();
    if (recordError.empty() && !record.empty() && recorder.IsOpen() && !recorder.Append(record)) {
      recordError = recorder.Error();
    }
    // The file is synced only on turns with nothing to append.
    if (recordError.empty() && record.empty() && !recorder.SyncIfDue()) recordError = recorder.Error();
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      queue_.insert(queue_.end(), frames.begin(), frames.end());
      if (recorder.IsOpen()) recordEnd_ = recorder.Size();
      // The wall-clock time the last data frame was heard.
      if (step.dataFrames > 0) status_.lastFrameUtc = UtcStampText(ClockMillis());
      status_.dataFrames = stream.DataFrames();
      status_.cutFrames = stream.CutFrames();
      status_.looseBytes = stream.LooseBytes();
      if (!recordError.empty()) {
        status_.recordError = "cannot write " + recordingTo + ": " + recordError;
        // The recording stops, but recordingTo keeps the path, so it is not reopened until a
        // different path is asked for.
        status_.recordPath.clear();
      }
      // Failure or end leaves running false; the thread ends at 917.
      if (step.status == SourceStatus::Failed || step.status == SourceStatus::End) status_.running = false;
    }
    if (!recordError.empty()) recorder.Close();
    if (step.status == SourceStatus::Failed || step.status == SourceStatus::End) break;
  }
  recorder.Close();
}

}  // namespace norvala
