#include "base/buffered_writer.h"

#include <ostream>

namespace norvala {

// No put area of its own: every byte goes straight into the writer's text,
// so that text and stream output keep their order.
class BufferedWriter::StreamAdapter : public std::streambuf {
 public:
  explicit StreamAdapter(BufferedWriter& writer) : writer_(writer) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    writer_.buffer_ += traits_type::to_char_type(c);
    writer_.Spill();
    return writer_.state_.ok() ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    writer_.buffer_.append(s, static_cast<std::size_t>(n));
    writer_.Spill();
    return writer_.state_.ok() ? n : 0;
  }
  int sync() override { return writer_.Flush().ok() ? 0 : -1; }

 private:
  BufferedWriter& writer_;
};

BufferedWriter::BufferedWriter(std::string path) : file_(std::make_unique<ReplacingFile>(std::move(path))) {
  buffer_.reserve(kPiece + 64 * 1024);
}

BufferedWriter::BufferedWriter(int fd) : fd_(fd) { buffer_.reserve(kPiece + 64 * 1024); }

// The buffer grows to a piece as needed: a small document into a stream
// never asks for a megabyte.
BufferedWriter::BufferedWriter(std::ostream& out) : out_(&out) {}

BufferedWriter::~BufferedWriter() = default;

Status BufferedWriter::Open() {
  if (file_ && state_.ok()) state_ = file_->Open();
  return state_;
}

void BufferedWriter::Drain() {
  if (buffer_.empty()) return;
  if (state_.ok()) {
    if (file_) {
      state_ = file_->Write(buffer_.data(), buffer_.size());
    } else if (out_ != nullptr) {
      out_->write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
      if (!out_->good()) state_ = Failure{"the output stream failed", 0};
    } else {
      state_ = WriteAllToFd(fd_, buffer_.data(), buffer_.size());
    }
  }
  // After a failure the text is dropped: nothing more can reach the output.
  buffer_.clear();
}

Status BufferedWriter::Flush() {
  Drain();
  return state_;
}

Status BufferedWriter::Finish(bool syncToDisk) {
  Drain();
  if (file_ && state_.ok()) state_ = file_->Commit(syncToDisk);
  return state_;
}

std::streambuf& BufferedWriter::Stream() {
  if (!stream_) stream_ = std::make_unique<StreamAdapter>(*this);
  return *stream_;
}

}  // namespace norvala
