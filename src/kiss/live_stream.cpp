#include "kiss/live_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>

#include "kiss/kiss_framer.h"
#include "kiss/time_stamp.h"

namespace norvala {

namespace {

constexpr std::size_t kReadBlock = 64 * 1024;
constexpr std::int64_t kSyncEveryMs = 2000;

std::int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

LiveStream::LiveStream(ByteSource& source) : source_(source), buffer_(kReadBlock) {}

bool LiveStream::Restart() {
  if (inFrame_ && (!raw_.empty() || overlong_)) {
    ++cutFrames_;
    looseBytes_ += raw_.size();
  }
  const bool streamed = streaming_;
  inFrame_ = false;
  overlong_ = false;
  streaming_ = false;
  raw_.clear();
  linkStamps_ = false;  // a new connection earns trust anew
  pos_ = end_ = 0;
  return !streamed;
}

LiveStream::Step LiveStream::Read(std::vector<std::uint8_t>& out, int timeoutMs, std::uint64_t maxDataFrames,
                                  std::vector<std::uint8_t>* record) {
  Step step;
  if (pos_ == end_) {
    const SourceRead got = source_.Read(buffer_.data(), buffer_.size(), timeoutMs);
    if (got.status == SourceStatus::Restart) step.dropOpenFrame = !Restart();
    if (got.status != SourceStatus::Bytes) {
      step.status = got.status;
      step.failure = got.failure;
      return step;
    }
    pos_ = 0;
    end_ = got.n;
    bytesRead_ += got.n;
  }
  step.status = SourceStatus::Bytes;
  step.dataFrames = Frame(out, maxDataFrames, record);
  return step;
}

void LiveStream::BeginStreamedFrame(std::vector<std::uint8_t>& record) {
  streaming_ = true;
  // The command byte 9 is never escaped, so the first raw byte tells the kind.
  if (raw_[0] != kStampCommand && StampingByClock()) {
    streamStamp_ = UtcStampText(ClockMillis());
    AppendTextStampFrame(record, streamStamp_);
  }
  record.push_back(FEND);
  record.insert(record.end(), raw_.begin(), raw_.end());
}

std::uint64_t LiveStream::Frame(std::vector<std::uint8_t>& out, std::uint64_t maxDataFrames,
                                std::vector<std::uint8_t>* record) {
  std::uint64_t added = 0;
  const std::span<const std::uint8_t> bytes(buffer_.data(), end_);
  while (pos_ != end_ && added < maxDataFrames) {
    const std::uint8_t* p = buffer_.data() + pos_;
    const std::size_t fendAt = NextFend(bytes, pos_);
    const bool fendFound = fendAt != end_;
    if (!inFrame_) {
      // Bytes before the first FEND belong to no frame.
      looseBytes_ += fendAt - pos_;
      if (!fendFound) {
        pos_ = end_;
        break;
      }
      pos_ = fendAt + 1;
      inFrame_ = true;
      continue;
    }
    const std::size_t span = fendAt - pos_;
    if (!overlong_) {
      // A longer frame keeps its first kMaxFrame bytes: it is counted and
      // decoded (from its first 512 bytes) as a log's framer does.
      const std::size_t take = std::min(span, kMaxFrame - raw_.size());
      raw_.insert(raw_.end(), p, p + take);
      overlong_ = take < span;
      if (overlong_ && record != nullptr) {
        BeginStreamedFrame(*record);
        record->insert(record->end(), p + take, p + span);
      }
    } else if (streaming_ && record != nullptr) {
      record->insert(record->end(), p, p + span);
    }
    pos_ += span;
    if (!fendFound) break;
    ++pos_;  // the closing FEND also opens the next frame
    overlong_ = false;
    if (raw_.empty()) continue;
    const std::size_t begin = out.size();
    if (raw_[0] == kStampCommand) {
      linkStamps_ = true;
    } else {
      if (StampingByClock()) AppendTextStampFrame(out, streaming_ ? streamStamp_ : UtcStampText(ClockMillis()));
      ++added;
      ++dataFrames_;
    }
    out.push_back(FEND);
    out.insert(out.end(), raw_.begin(), raw_.end());
    out.push_back(FEND);
    raw_.clear();
    if (streaming_) {
      if (record != nullptr) record->push_back(FEND);
      streaming_ = false;
    } else if (record != nullptr) {
      record->insert(record->end(), out.begin() + static_cast<std::ptrdiff_t>(begin), out.end());
    }
  }
  return added;
}

FrameRecorder::~FrameRecorder() { (void)Close(); }  // a caller that cares closes first and looks

namespace {

// The offset just past the last FEND among the file's first `size` bytes
// (0 when it holds none); false with errno when it cannot be read.
bool EndOfLastFend(int fd, std::uint64_t size, std::uint64_t& end) {
  std::uint8_t block[64 * 1024];
  std::uint64_t upTo = size;
  while (upTo > 0) {
    const std::uint64_t from = upTo > sizeof block ? upTo - sizeof block : 0;
    const std::size_t n = static_cast<std::size_t>(upTo - from);
    std::size_t got = 0;
    while (got < n) {
      const ssize_t r = ::pread(fd, block + got, n - got, static_cast<off_t>(from + got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) {
        if (r == 0) errno = EIO;  // shorter than it said
        return false;
      }
      got += static_cast<std::size_t>(r);
    }
    if (const std::size_t past = PastLastFend({block, n}); past > 0) {
      end = from + past;
      return true;
    }
    upTo = from;
  }
  end = 0;
  return true;
}

}  // namespace

Status FrameRecorder::Open(const std::string& path) {
  (void)Close();  // a failure of the log before is not this one's
  path_ = path;
  tailCut_ = 0;
  // Never through a symlink, and never held up by a FIFO without a reader.
  fd_ = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd_ < 0) return errno == ELOOP ? Failure{"a symbolic link: not followed", ELOOP} : ErrnoFailure();
  const auto refuse = [this](Failure why) {
    ::close(fd_);
    fd_ = -1;
    return Status(std::move(why));
  };
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return refuse(ErrnoFailure());
  // A recording is synced and cut back: only a regular file can be.
  if (!S_ISREG(st.st_mode)) {
    return refuse(S_ISDIR(st.st_mode) ? Failure{"is a folder", EISDIR} : Failure{"not a regular file", 0});
  }
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  size_ = static_cast<std::uint64_t>(st.st_size);
  if (size_ > 0) {
    std::uint8_t first = 0;
    if (::pread(fd_, &first, 1, 0) != 1) return refuse(ErrnoFailure());
    if (first != FEND) return refuse(Failure{"not a KISS log (its first byte is no FEND): nothing appended", 0});
    std::uint64_t end = 0;
    if (!EndOfLastFend(fd_, size_, end)) return refuse(ErrnoFailure());
    if (end < size_) {
      // A frame never finished: cut off, it never was a frame.
      if (::ftruncate(fd_, static_cast<off_t>(end)) != 0) return refuse(ErrnoFailure());
      tailCut_ = size_ - end;
      size_ = end;
    }
  }
  whole_ = size_;
  inFrame_ = false;
  skipToFrameEnd_ = false;
  lastSyncMs_ = SteadyMs();
  return Status();
}

Status FrameRecorder::Append(const std::vector<std::uint8_t>& frames) {
  if (fd_ < 0) return Failure{"no log open", EBADF};
  const std::uint8_t* data = frames.data();
  std::size_t size = frames.size();
  if (skipToFrameEnd_) {
    const std::size_t fend = NextFend({data, size});
    if (fend == size) return SyncIfDue();
    skipToFrameEnd_ = false;
    size -= fend + 1;
    data += fend + 1;
  }
  // Where the last whole frame of the first n bytes ends, and whether a frame is open after them.
  const auto wholeEnd = [&](std::size_t n) {
    const std::span<const std::uint8_t> written(data, n);
    std::uint64_t whole = whole_;
    bool open = inFrame_;
    for (std::size_t at = NextFend(written); at < n; at = NextFend(written, at + 1)) {
      if (open) whole = size_ + at + 1;
      open = !open;
    }
    return std::pair{whole, open};
  };
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd_, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Failure why = ErrnoFailure(n < 0 ? errno : EIO);
      const std::uint64_t whole = wholeEnd(done).first;
      size_ += done;
      written_ += done;
      // Back to the last whole frame written, so that no cut frame stays.
      if (const Status cut = CutTo(whole); !cut.ok()) {
        why.reason += "; cutting back the unfinished frame failed: " + cut.error();
      }
      return why;
    }
    done += static_cast<std::size_t>(n);
  }
  std::tie(whole_, inFrame_) = wholeEnd(done);
  size_ += done;
  written_ += done;
  dirty_ = dirty_ || done > 0;
  return SyncIfDue();
}

Status FrameRecorder::CutTo(std::uint64_t size) {
  inFrame_ = false;
  if (size == size_) {
    whole_ = size;
    return Status();
  }
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return ErrnoFailure();
  written_ -= std::min(written_, size_ - size);
  size_ = whole_ = size;
  return Status();
}

Status FrameRecorder::DropOpenFrame() {
  if (fd_ < 0 || !inFrame_) return Status();
  return CutTo(whole_);
}

Status FrameRecorder::SyncIfDue() {
  if (fd_ < 0 || !dirty_ || SteadyMs() - lastSyncMs_ < kSyncEveryMs) return Status();
  return Sync();
}

Status FrameRecorder::Sync() {
  lastSyncMs_ = SteadyMs();
  dirty_ = false;
  if (::fdatasync(fd_) != 0 && errno != EINVAL) return ErrnoFailure();
  return Status();
}

Status FrameRecorder::Close() {
  if (fd_ < 0) return Status();
  // A frame still open never ended: it is not a frame. The log is synced
  // and closed all the same; a failed sync is what is said, as it is the later.
  Status done = DropOpenFrame();
  if (Status synced = Sync(); !synced.ok()) done = std::move(synced);
  if (::close(fd_) != 0 && done.ok()) done = ErrnoFailure();
  fd_ = -1;
  return done;
}

std::span<const std::uint8_t> LastStampFrame(std::span<const std::uint8_t> frames) {
  return LastFrameStartingWith(frames, kStampCommand);
}

}  // namespace norvala
