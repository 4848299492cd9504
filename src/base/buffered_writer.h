#pragma once
// The one buffered writer: text gathers in one reused buffer and goes out in
// large pieces, into a file written whole (a temporary file renamed over the
// target by Finish), to an open descriptor such as standard output, or into
// a std::ostream. The first failure is kept, and after it nothing more goes
// out: the text is dropped, so that a full disk cannot fill memory instead.
//
//   BufferedWriter out(path);
//   Status s = out.Open();
//   for (...) { out.Text() += line; out.Spill(); }
//   if (s.ok()) s = out.Finish(/*syncToDisk=*/true);
//
// Code that writes to a std::ostream writes to one over Stream().

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <streambuf>
#include <string>

#include "base/replacing_file.h"
#include "base/result.h"

namespace norvala {

class BufferedWriter {
 public:
  static constexpr std::size_t kPiece = std::size_t{1} << 20;

  // Into a file written whole; nothing reaches `path` before Finish.
  explicit BufferedWriter(std::string path);
  // To an open descriptor that stays open.
  explicit BufferedWriter(int fd);
  // Into a stream that stays the caller's; a stream gone bad is a failure.
  explicit BufferedWriter(std::ostream& out);
  ~BufferedWriter();
  BufferedWriter(const BufferedWriter&) = delete;
  BufferedWriter& operator=(const BufferedWriter&) = delete;

  // Creates a file target's temporary file; nothing to do for the others.
  Status Open();

  // Append to this, then call Spill after each item.
  std::string& Text() { return buffer_; }
  void Spill() {
    if (buffer_.size() >= kPiece) Drain();
  }
  // Writes out everything gathered so far.
  Status Flush();
  // Flushes; a file is then renamed into place (synced first when asked).
  Status Finish(bool syncToDisk = false);

  // The first failure, or ok.
  const Status& State() const { return state_; }

  // A stream buffer over Text(): what a std::ostream writes to it gathers
  // here too, and its flush is Flush.
  std::streambuf& Stream();

 private:
  class StreamAdapter;
  void Drain();

  std::unique_ptr<ReplacingFile> file_;
  int fd_ = -1;
  std::ostream* out_ = nullptr;
  std::string buffer_;
  Status state_;
  std::unique_ptr<StreamAdapter> stream_;
};

}  // namespace norvala
