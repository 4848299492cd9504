// A growing log read as `tail -f` reads it.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "kiss/byte_source.h"

namespace norvala {

namespace {

// How long to wait between looks at a file that has not grown.
constexpr int kPollMs = 100;

// poll with no descriptors only sleeps for ms milliseconds; a zero or negative wait returns at
// once.
void Pause(int ms) {
  if (ms > 0) ::poll(nullptr, 0, ms);
}

}  // namespace

// The failed link state is reported before the failure is handed back in the read result.
SourceRead ByteSource::Fail(Failure failure) {
  Report(LinkState::Failed, failure.reason);
  return SourceRead(std::move(failure));
}

FollowedFile::~FollowedFile() {
  if (fd_ >= 0) ::close(fd_);
}

Status FollowedFile::Open() {
  // Any earlier descriptor is closed first, so Open also serves as a reopen after replacement.
  if (fd_ >= 0) ::close(fd_);
  // Without blocking: a FIFO must not hold the program up.
  fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st {};
  Failure failure;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
    failure = ErrnoFailure();
  } else if (!S_ISREG(st.st_mode)) {
    failure = S_ISDIR(st.st_mode) ? Failure{"is a folder", EISDIR} : Failure{"not a regular file", 0};
  } else {
    // A freshly opened file is read from its start, so the read position and remembered tail start
    // empty.
    offset_ = 0;
    tailLength_ = 0;
    // Device and inode identify the opened file, so Read can tell when the path later names a
    // different one.
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    Report(LinkState::Following, "following " + path_);
    return Status();
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  return failure;
}

SourceRead FollowedFile::Read(std::uint8_t* buffer, std::size_t capacity, int timeoutMs) {
  if (fd_ < 0) {
    // The file went away; it counts as replaced once it is back.
    if (Open().ok()) return {SourceStatus::Restart, 0};
    Pause(std::min(timeoutMs, kPollMs));
    return {SourceStatus::Idle, 0};
  }
  // Checked before each read: if the bytes last read no longer match, the file changed under the
  // descriptor and is reread from offset 0.
  if (Rewritten()) {
    struct stat now {};
    // Whether the file is now shorter only picks the wording of the report.
    const bool shorter = ::fstat(fd_, &now) == 0 && static_cast<std::uint64_t>(now.st_size) < offset_;
    Report(LinkState::Following,
           path_ + (shorter ? " was truncated" : " was rewritten in place") + "; reading it from its start");
    ::lseek(fd_, 0, SEEK_SET);
    offset_ = 0;
    tailLength_ = 0;
    return {SourceStatus::Restart, 0};
  }
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, capacity);
    if (got > 0) {
      offset_ += static_cast<std::uint64_t>(got);
      KeepTail(buffer, static_cast<std::size_t>(got));
      return {SourceStatus::Bytes, static_cast<std::size_t>(got)};
    }
    // An interrupted read is retried; EAGAIN and a zero-byte read both mean nothing more for now.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno != EAGAIN) return Fail(ErrnoFailure());
    break;
  }
  // At the end of what the file holds: replaced, truncated, or not grown yet.
  struct stat byPath {};
  // If stat by path fails, as when the file was removed, the old descriptor is kept and polled.
  // Only a different device or inode counts as replacement.
  if (::stat(path_.c_str(), &byPath) == 0 &&
      (static_cast<std::uint64_t>(byPath.st_dev) != dev_ || static_cast<std::uint64_t>(byPath.st_ino) != ino_)) {
    Report(LinkState::Following, path_ + " was replaced; reading it from its start");
    // Restart is returned even when reopening fails; fd_ is then -1, so the next Read keeps trying
    // Open.
    if (Open().ok()) return {SourceStatus::Restart, 0};
    ::close(fd_);
    fd_ = -1;
    return {SourceStatus::Restart, 0};
  }
  Pause(std::min(timeoutMs, kPollMs));
  return {SourceStatus::Idle, 0};
}

// Keeps the last kTail bytes read across calls. A block of kTail or more bytes supplies them all;
// a shorter block of n bytes is appended after the newest kTail - n older bytes.
void FollowedFile::KeepTail(const std::uint8_t* data, std::size_t n) {
  if (n >= kTail) {
    std::memcpy(tail_, data + n - kTail, kTail);
    tailLength_ = kTail;
    return;
  }
  const std::size_t keep = std::min(tailLength_, kTail - n);
  std::memmove(tail_, tail_ + tailLength_ - keep, keep);
  std::memcpy(tail_ + keep, data, n);
  tailLength_ = keep + n;
}

bool FollowedFile::Rewritten() {
  // Nothing has been read yet, so there is nothing to compare.
  if (offset_ == 0) return false;
  std::uint8_t now[kTail];
  const std::size_t n = tailLength_;
  std::size_t got = 0;
  while (got < n) {
    // pread rereads the kept tail, which ends at offset_, without moving the descriptor's position
    // that read uses.
    const ssize_t r = ::pread(fd_, now + got, n - got, static_cast<off_t>(offset_ - n + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return true;  // shorter than what was read: truncated
    got += static_cast<std::size_t>(r);
  }
  // Any byte that differs means the already-read part was rewritten in place.
  return std::memcmp(now, tail_, n) != 0;
}

}  // namespace norvala
