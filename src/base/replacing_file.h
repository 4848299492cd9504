#pragma once
// The door through which this program writes a file whole. Every output that
// replaces a file (the export, the payload files, snapshots, PNGs, FITS,
// JSON, CSV, JSON Lines, merged logs, and any new one) goes through
// ReplacingFile, or through WriteWholeFile / ReplacingStream on top of it
// (files appended to frame by frame, a recording and the outbox journals,
// have writers of their own that keep them whole):
//
//   ReplacingFile file(path);
//   bool ok = file.Open() && file.Write(bytes, n) && file.Commit(/*syncToDisk=*/true);
//   if (!ok) report(path, file.Error());
//
// The bytes go to a temporary file beside the target, renamed over the target
// only when every byte is written: a failure at any point leaves an earlier
// file of that name as it was, and removes the temporary file (also when the
// program is stopped by SIGINT, SIGTERM or SIGHUP). A symlink in the target's place is
// replaced, never written through. A target the user may not write is refused,
// as writing it in place would be, and so is a target in a folder that takes
// no new file. A device or FIFO named as the target (/dev/stdout, /dev/full)
// is written to.

#include <cstddef>
#include <functional>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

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

  const std::string& Target() const { return target_; }
  // Why the last step failed ("Permission denied", "No space left on device").
  const std::string& Error() const { return error_; }
  // The target is a device or FIFO, written to rather than replaced.
  bool InPlace() const { return inPlace_; }

 private:
  bool Fail();
  bool Fail(const char* reason);
  bool OpenInPlace();
  void Discard();

  std::string target_;
  std::string temp_;
  int fd_ = -1;
  int slot_ = -1;  // in the registry of temporary files removed on a signal
  bool inPlace_ = false;
  std::string error_;
};

// Writes `bytes` as the whole file `target`; false with `error` when not.
bool WriteWholeFile(const std::string& target, std::string_view bytes, bool syncToDisk, std::string& error);

// A std::ostream's buffer that hands its bytes on in large pieces and
// remembers the first failure; nothing is handed on after it.
class SinkBuffer : public std::streambuf {
 public:
  using Sink = std::function<bool(const char* data, std::size_t n)>;
  explicit SinkBuffer(Sink sink, std::size_t size = std::size_t{1} << 20);
  bool Failed() const { return failed_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool Drain();
  Sink sink_;
  // Not zeroed: only bytes put in are handed on, and a short output should
  // not pay for a megabyte of memory.
  std::unique_ptr<char[]> buffer_;
  std::size_t size_;
  bool failed_ = false;
};

// Writes n bytes to a file descriptor, going on after short writes and
// after EINTR; once a stop is requested (base/stop_request.h) it gives up
// at the stop's deadline (errno ECANCELED). errno tells why when false.
bool WriteAllToFd(int fd, const void* data, std::size_t n);

// Removes every temporary file open at this moment; safe in a signal handler.
void RemoveTemporaries() noexcept;

}  // namespace norvala
