#pragma once
// Whole KISS frames from a byte source, ready for the core and a recording.
// A frame cut by a dropped link or a truncated file is never handed on. A
// link's data frames are stamped with the computer's UTC clock (a text
// timestamp frame before each) until the link sends timestamp frames of its
// own; those are trusted for the rest of that connection.

#include <cstdint>
#include <vector>

#include "kiss/byte_source.h"

namespace norvala {

class LiveStream {
 public:
  // The escaped bytes kept of a frame: a longer one is handed on cut to
  // these (its first 512 bytes, all the core reads, stay whole), so that a
  // link without FENDs cannot fill memory and every frame still counts.
  static constexpr std::size_t kMaxFrame = std::size_t{1} << 20;

  explicit LiveStream(ByteSource& source);

  struct Step {
    SourceStatus status = SourceStatus::Idle;  // Bytes when frames may have been added
    std::uint64_t dataFrames = 0;
  };
  // Reads from the source once (waiting at most timeoutMs) and appends to out
  // every whole frame, escaped and between FENDs, with our stamps. Adds at
  // most maxDataFrames data frames; bytes beyond them wait for the next call.
  Step Read(std::vector<std::uint8_t>& out, int timeoutMs, std::uint64_t maxDataFrames = UINT64_MAX);

  std::uint64_t DataFrames() const { return dataFrames_; }
  // Frames void because the stream broke off inside them.
  std::uint64_t CutFrames() const { return cutFrames_; }
  std::uint64_t BytesRead() const { return bytesRead_; }
  // Bytes that were in no whole frame: noise before a FEND and the bytes of
  // cut frames.
  std::uint64_t LooseBytes() const { return looseBytes_; }
  // The clock's stamps come before data frames on this connection.
  bool StampingByClock() const { return source_.IsLink() && !linkStamps_; }

 private:
  // Frames out of buffer_[pos_, end_); stops after maxDataFrames data frames.
  std::uint64_t Frame(std::vector<std::uint8_t>& out, std::uint64_t maxDataFrames);
  void Restart();

  ByteSource& source_;
  std::vector<std::uint8_t> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool inFrame_ = false;
  bool overlong_ = false;
  bool linkStamps_ = false;
  std::vector<std::uint8_t> raw_;  // the escaped bytes of the open frame
  std::uint64_t dataFrames_ = 0;
  std::uint64_t cutFrames_ = 0;
  std::uint64_t bytesRead_ = 0;
  std::uint64_t looseBytes_ = 0;
};

// Appends whole frames to a log: hands every frame to the system at once,
// and syncs it to disk at least every 2 seconds and on Close. The log holds
// only whole frames: a write that fails part-way is cut back to the frames
// before it, and a log that ends inside a frame (a recorder killed in the
// middle of one) loses that dead tail before anything is appended, so that
// the next FEND cannot close it into a frame. Only a regular file that is
// empty or starts with FEND is recorded to; a symlink is not followed.
class FrameRecorder {
 public:
  FrameRecorder() = default;
  ~FrameRecorder();
  FrameRecorder(const FrameRecorder&) = delete;
  FrameRecorder& operator=(const FrameRecorder&) = delete;

  bool Open(const std::string& path);
  bool IsOpen() const { return fd_ >= 0; }
  // Bytes after the log's last FEND that Open cut off (they never were a frame).
  std::uint64_t TailCut() const { return tailCut_; }
  // Writes bytes that hold whole frames (each FEND, its bytes, FEND); on a
  // failure (false, with Error()) the log keeps the whole ones written.
  bool Append(const std::vector<std::uint8_t>& frames);
  // Syncs when 2 seconds have passed since the last sync and something is unsynced.
  bool SyncIfDue();
  bool Close();
  const std::string& Error() const { return error_; }
  const std::string& Path() const { return path_; }
  std::uint64_t BytesWritten() const { return written_; }

 private:
  bool Sync();
  int fd_ = -1;
  bool dirty_ = false;
  std::int64_t lastSyncMs_ = 0;
  std::uint64_t written_ = 0;
  std::uint64_t size_ = 0;  // of the log, up to its last whole frame
  std::uint64_t tailCut_ = 0;
  std::string path_;
  std::string error_;
};

}  // namespace norvala
