#pragma once
// Whole KISS frames from a byte source, ready for the core and a recording.
// A frame cut by a dropped link or a truncated file is never handed on. A
// link's data frames are stamped with the computer's UTC clock (a text
// timestamp frame before each) until the link sends timestamp frames of its
// own; those are trusted for the rest of that connection.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kiss/byte_source.h"
#include "kiss/kiss_framer.h"

namespace norvala {

class LiveStream {
 public:
  // The escaped bytes kept of a frame: a longer one is handed on cut to
  // these (its first 512 bytes, all the core reads, stay whole), so that a
  // link without FENDs cannot fill memory and every frame still counts. A
  // recording gets such a frame whole, streamed as it comes.
  static constexpr std::size_t kMaxFrame = std::size_t{1} << 20;

  explicit LiveStream(ByteSource& source);

  struct Step {
    SourceStatus status = SourceStatus::Idle;  // Bytes when frames may have been added
    Failure failure;                           // the source's, when status is Failed
    std::uint64_t dataFrames = 0;
    // The stream broke off inside a frame that was being streamed to the
    // recording: the recording must drop that open frame.
    bool dropOpenFrame = false;
  };
  // Reads from the source once (waiting at most timeoutMs) and appends to out
  // every whole frame, escaped and between FENDs, with our stamps. Adds at
  // most maxDataFrames data frames; bytes beyond them wait for the next call.
  // With record, the bytes for a recording go there: the same frames, except
  // that a frame longer than kMaxFrame is whole there and begins as soon as
  // it is too long to hold, so that it may end in a later call.
  Step Read(std::vector<std::uint8_t>& out, int timeoutMs, std::uint64_t maxDataFrames = UINT64_MAX,
            std::vector<std::uint8_t>* record = nullptr);

  std::uint64_t DataFrames() const { return dataFrames_; }
  // Frames void because the stream broke off inside them.
  std::uint64_t CutFrames() const { return cutFrames_; }
  std::uint64_t BytesRead() const { return bytesRead_; }
  // Bytes that were in no whole frame: noise before a FEND and the bytes of
  // cut frames (their first kMaxFrame).
  std::uint64_t LooseBytes() const { return looseBytes_; }
  // A frame is being streamed to the recording: one opened now begins inside it.
  bool InStreamedFrame() const { return streaming_; }
  // The clock's stamps come before data frames on this connection.
  bool StampingByClock() const { return source_.IsLink() && !linkStamps_; }

 private:
  // Frames out of buffer_[pos_, end_); stops after maxDataFrames data frames.
  std::uint64_t Frame(std::vector<std::uint8_t>& out, std::uint64_t maxDataFrames, std::vector<std::uint8_t>* record);
  // The open frame is too long to hold: the recording gets its stamp and its
  // first bytes now, the rest as it comes.
  void BeginStreamedFrame(std::vector<std::uint8_t>& record);
  // False when the stream broke off inside a frame being streamed to a recording.
  bool Restart();

  ByteSource& source_;
  std::vector<std::uint8_t> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool inFrame_ = false;
  bool overlong_ = false;
  bool linkStamps_ = false;
  bool streaming_ = false;  // the open frame goes to the recording as it comes
  std::string streamStamp_;  // its clock stamp, taken once for both outputs
  std::vector<std::uint8_t> raw_;  // the escaped bytes of the open frame
  std::uint64_t dataFrames_ = 0;
  std::uint64_t cutFrames_ = 0;
  std::uint64_t bytesRead_ = 0;
  std::uint64_t looseBytes_ = 0;
};

// Runs of whole frames as LiveStream::Read hands them on, each frame escaped
// and between FENDs of its own, are cut into turns by WholeFramesUpTo
// (kiss/kiss_framer.h).
//
// The last timestamp frame of the run, its FENDs included; empty when none.
std::span<const std::uint8_t> LastStampFrame(std::span<const std::uint8_t> frames);

// Appends frames to a log: hands every byte to the system at once, and syncs
// it to disk at least every 2 seconds and on Close. The log holds only whole
// frames: a write that fails part-way is cut back to the frames before it; a
// frame streamed over several appends that never ends (dropped, or open at
// Close) is cut off; and a log that ends inside a frame (a recorder killed in
// the middle of one) loses that dead tail before anything is appended, so
// that the next FEND cannot close it into a frame. Only a regular file that
// is empty or starts with FEND is recorded to; a symlink is not followed.
class FrameRecorder {
 public:
  FrameRecorder() = default;
  ~FrameRecorder();
  FrameRecorder(const FrameRecorder&) = delete;
  FrameRecorder& operator=(const FrameRecorder&) = delete;

  Status Open(const std::string& path);
  bool IsOpen() const { return fd_ >= 0; }
  // Bytes after the log's last FEND that Open cut off (they never were a frame).
  std::uint64_t TailCut() const { return tailCut_; }
  // Writes frames, each FEND, its bytes, FEND; the last may be left open and
  // go on in the next call. On a failure the log keeps the whole ones
  // written.
  Status Append(const std::vector<std::uint8_t>& frames);
  // The next bytes go on a frame that began before this log was opened: they
  // are left out up to and including its closing FEND.
  void SkipToFrameEnd() { skipToFrameEnd_ = true; }
  // Cuts off the open frame: it will never end.
  Status DropOpenFrame();
  // Syncs when 2 seconds have passed since the last sync and something is unsynced.
  Status SyncIfDue();
  // Closes the log; without a log open it has nothing to fail.
  Status Close();
  const std::string& Path() const { return path_; }
  std::uint64_t BytesWritten() const { return written_; }
  // The log's length now, an open frame's bytes included.
  std::uint64_t Size() const { return size_; }
  // Whether the append that began at length `before` wrote a read's frames
  // exactly as they are decoded, so that they can be read again from here
  // (not so around a frame too long to hold: recorded whole, decoded cut).
  bool HoldsAsDecoded(std::uint64_t before, const std::vector<std::uint8_t>& record,
                      const std::vector<std::uint8_t>& frames) const {
    return IsOpen() && !frames.empty() && record == frames && size_ - before == frames.size();
  }

 private:
  Status Sync();
  Status CutTo(std::uint64_t size);
  int fd_ = -1;
  bool inFrame_ = false;  // the log ends inside a frame being streamed
  bool skipToFrameEnd_ = false;
  bool dirty_ = false;
  std::int64_t lastSyncMs_ = 0;
  std::uint64_t written_ = 0;
  std::uint64_t size_ = 0;   // of the log
  std::uint64_t whole_ = 0;  // the log's size up to its last whole frame
  std::uint64_t tailCut_ = 0;
  std::string path_;
};

}  // namespace norvala
