#pragma once
// A streaming writer's output: text gathers in one reused buffer and goes
// out in large pieces, either into a file written whole (a temporary file
// renamed over the target by Finish) or to an open descriptor such as
// standard output.

#include <memory>
#include <string>

#include "base/replacing_file.h"

namespace norvala {

class BufferedOutput {
 public:
  static constexpr std::size_t kPiece = std::size_t{1} << 20;

  // Into a file written whole; nothing reaches `path` before Finish.
  explicit BufferedOutput(std::string path);
  // To an open descriptor that stays open.
  explicit BufferedOutput(int fd);
  ~BufferedOutput();
  BufferedOutput(const BufferedOutput&) = delete;
  BufferedOutput& operator=(const BufferedOutput&) = delete;

  // False (with Error) when the temporary file could not be created.
  bool Open();

  // Append to this, then call Spill after each item.
  std::string& Text() { return buffer_; }
  void Spill() {
    if (buffer_.size() >= kPiece) Drain();
  }
  // Writes out everything gathered so far.
  bool Flush();
  // Flushes; a file is then renamed into place (synced first when asked).
  bool Finish(bool syncToDisk = false);

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }

 private:
  bool Drain();

  std::unique_ptr<ReplacingFile> file_;
  int fd_ = -1;
  std::string buffer_;
  std::string error_;
};

}  // namespace norvala
