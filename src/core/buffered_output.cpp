/*
 * Gathers text in one reused buffer and writes it out either to a ReplacingFile, which Finish
 * commits into place, or to a descriptor. The first error is kept in error_, and every later write
 * is skipped.
 */
#include "core/buffered_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace norvala {

BufferedOutput::BufferedOutput(std::string path) : file_(std::make_unique<ReplacingFile>(std::move(path))) {
  // A full piece plus 64 KiB is reserved, so the item that pushes the buffer past kPiece before
  // Spill drains it usually fits without the buffer growing.
  buffer_.reserve(kPiece + 64 * 1024);
}

BufferedOutput::BufferedOutput(int fd) : fd_(fd) { buffer_.reserve(kPiece + 64 * 1024); }

BufferedOutput::~BufferedOutput() = default;

bool BufferedOutput::Open() {
  if (file_ && !file_->Open()) {
    error_ = file_->Error();
    return false;
  }
  return true;
}

bool BufferedOutput::Drain() {
  if (buffer_.empty()) return Ok();
  if (Ok()) {
    if (file_) {
      if (!file_->Write(buffer_.data(), buffer_.size())) error_ = file_->Error();
    } else {
      if (!WriteAllToFd(fd_, buffer_.data(), buffer_.size())) error_ = std::strerror(errno);
    }
  }
  // After a failure the text is dropped: nothing more can reach the output.
  buffer_.clear();
  return Ok();
}

bool BufferedOutput::Flush() { return Drain(); }

bool BufferedOutput::Finish(bool syncToDisk) {
  // A failed drain returns before Commit, so the target file is not replaced.
  if (!Drain()) return false;
  if (file_ && !file_->Commit(syncToDisk)) {
    error_ = file_->Error();
    return false;
  }
  return true;
}

}  // namespace norvala
