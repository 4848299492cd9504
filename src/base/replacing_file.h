#pragma once
// A file written whole under a temporary name in its target's folder and
// renamed over the target only when every byte is written: a failure at any
// point leaves an earlier file of that name as it was.

#include <cstddef>
#include <string>

namespace norvala {

class ReplacingFile {
 public:
  explicit ReplacingFile(std::string target) : target_(std::move(target)) {}
  // An uncommitted temporary file is removed.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates the temporary file; a replaced file's permissions carry over.
  bool Open();
  bool Write(const void* data, std::size_t n);
  // Renames the temporary file over the target; with syncToDisk the bytes
  // reach the disk first.
  bool Commit(bool syncToDisk);

  // Why the last step failed.
  const std::string& Error() const { return error_; }

 private:
  bool Fail();

  std::string target_;
  std::string temp_;
  int fd_ = -1;
  std::string error_;
};

}  // namespace norvala
