#include "kiss/live_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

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

void LiveStream::Restart() {
  if (inFrame_ && (!raw_.empty() || overlong_)) ++cutFrames_;
  inFrame_ = false;
  overlong_ = false;
  raw_.clear();
  linkStamps_ = false;  // a new connection earns trust anew
  pos_ = end_ = 0;
}

LiveStream::Step LiveStream::Read(std::vector<std::uint8_t>& out, int timeoutMs, std::uint64_t maxDataFrames) {
  Step step;
  if (pos_ == end_) {
    const SourceRead got = source_.Read(buffer_.data(), buffer_.size(), timeoutMs);
    if (got.status == SourceStatus::Restart) Restart();
    if (got.status != SourceStatus::Bytes) {
      step.status = got.status;
      return step;
    }
    pos_ = 0;
    end_ = got.n;
    bytesRead_ += got.n;
  }
  step.status = SourceStatus::Bytes;
  step.dataFrames = Frame(out, maxDataFrames);
  return step;
}

std::uint64_t LiveStream::Frame(std::vector<std::uint8_t>& out, std::uint64_t maxDataFrames) {
  std::uint64_t added = 0;
  while (pos_ != end_ && added < maxDataFrames) {
    const std::uint8_t* p = buffer_.data() + pos_;
    const std::size_t left = end_ - pos_;
    const auto* fend = static_cast<const std::uint8_t*>(std::memchr(p, FEND, left));
    if (!inFrame_) {
      // Bytes before the first FEND belong to no frame.
      if (fend == nullptr) {
        pos_ = end_;
        break;
      }
      pos_ += static_cast<std::size_t>(fend - p) + 1;
      inFrame_ = true;
      continue;
    }
    const std::size_t span = fend == nullptr ? left : static_cast<std::size_t>(fend - p);
    if (!overlong_) {
      if (raw_.size() + span > kMaxFrame) {
        overlong_ = true;
        raw_.clear();
      } else {
        raw_.insert(raw_.end(), p, p + span);
      }
    }
    pos_ += span;
    if (fend == nullptr) break;
    ++pos_;  // the closing FEND also opens the next frame
    if (overlong_) {
      ++cutFrames_;
      overlong_ = false;
      continue;
    }
    if (raw_.empty()) continue;
    // The command byte 9 is never escaped, so the first raw byte tells the kind.
    if (raw_[0] == 9) {
      linkStamps_ = true;
    } else {
      if (StampingByClock()) AppendTextStampFrame(out, UtcStampText(ClockMillis()));
      ++added;
      ++dataFrames_;
    }
    out.push_back(FEND);
    out.insert(out.end(), raw_.begin(), raw_.end());
    out.push_back(FEND);
    raw_.clear();
  }
  return added;
}

FrameRecorder::~FrameRecorder() { Close(); }

bool FrameRecorder::Open(const std::string& path) {
  Close();
  path_ = path;
  // Appending only: an existing log keeps every byte it holds.
  fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    error_ = std::strerror(errno);
    return false;
  }
  lastSyncMs_ = SteadyMs();
  return true;
}

bool FrameRecorder::Append(const std::vector<std::uint8_t>& frames) {
  if (fd_ < 0) return false;
  std::size_t done = 0;
  while (done < frames.size()) {
    const ssize_t n = ::write(fd_, frames.data() + done, frames.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = std::strerror(errno);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  written_ += done;
  dirty_ = dirty_ || done > 0;
  return SyncIfDue();
}

bool FrameRecorder::SyncIfDue() {
  if (fd_ < 0 || !dirty_ || SteadyMs() - lastSyncMs_ < kSyncEveryMs) return true;
  return Sync();
}

bool FrameRecorder::Sync() {
  lastSyncMs_ = SteadyMs();
  dirty_ = false;
  if (::fdatasync(fd_) != 0 && errno != EINVAL) {
    error_ = std::strerror(errno);
    return false;
  }
  return true;
}

bool FrameRecorder::Close() {
  if (fd_ < 0) return true;
  bool ok = Sync();
  if (::close(fd_) != 0 && ok) {
    error_ = std::strerror(errno);
    ok = false;
  }
  fd_ = -1;
  return ok;
}

}  // namespace norvala
