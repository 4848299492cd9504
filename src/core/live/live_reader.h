#pragma once
// A live session's reading on a thread of its own, for a window whose thread
// must never wait on input: the thread reads the source, records whole
// frames, and queues them; the window takes them a few times a second.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/result.h"
#include "kiss/byte_source.h"

namespace norvala {

class DecoderCore;

class LiveReader {
 public:
  struct Progress {
    LinkState state = LinkState::Connecting;
    std::string message;          // the latest change, e.g. "connected to localhost:8001"
    std::uint64_t dataFrames = 0;  // received so far
    std::uint64_t cutFrames = 0;
    std::uint64_t looseBytes = 0;  // read but in no whole frame
    std::string lastFrameUtc;     // clock time of the latest data frame
    std::string recordPath;       // empty when not recording
    std::uint64_t recordFrom = 0;  // the recording's length when this session began writing it
    Status recording;             // failed when the recording stopped, with the message shown
    std::string recordNote;       // a cut tail taken off the recording's end when it was opened
    bool running = true;          // false once the source failed or ended
  };

  // Starts the thread; recordPath empty: no recording.
  LiveReader(std::unique_ptr<ByteSource> source, std::string recordPath);
  ~LiveReader();
  LiveReader(const LiveReader&) = delete;
  LiveReader& operator=(const LiveReader&) = delete;

  // Ends the thread (within a fifth of a second) and closes the recording.
  void Stop();
  // The recording at the moment frames were taken: reading it again up to
  // `end` gives the frames taken so far and no frame still on its way.
  struct RecordMark {
    std::string path;  // empty when not recording
    std::uint64_t end = 0;
  };
  // A run of taken bytes that the recording holds as they are: bytes
  // [at, at + length) of what TakeFrames appended lie at `offset` of `path`.
  struct RecordedRun {
    std::uint64_t at;
    std::uint64_t length;
    std::string path;
    std::uint64_t offset;
  };
  // Appends the whole frames queued since the last call to out, and where
  // the recording holds them to runs (counted from out's start).
  void TakeFrames(std::vector<std::uint8_t>& out, RecordMark* mark = nullptr, std::vector<RecordedRun>* runs = nullptr);
  Progress CurrentProgress() const;
  // Records into another file from the next frame on.
  void RecordTo(std::string path);
  const std::string& SourceName() const { return name_; }

 private:
  void Run();

  std::unique_ptr<ByteSource> source_;
  std::string name_;
  mutable std::mutex mutex_;
  std::vector<std::uint8_t> queue_;
  std::vector<RecordedRun> queuedRuns_;  // counted from queue_'s start
  std::uint64_t recordEnd_ = 0;  // of the recording, holding the frames queued so far
  Progress progress_;
  std::string wantedRecordPath_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Feeds bytes [from, from + n) of taken frames to a live session's core:
// the runs the recording holds as they are are read again from there.
void FeedTaken(DecoderCore& core, const std::vector<std::uint8_t>& taken, std::size_t from, std::size_t n,
               const std::vector<LiveReader::RecordedRun>& runs);

}  // namespace norvala
