#pragma once
// The door through which this program writes a file whole. Every output that
// replaces a file (the export, the payload files, snapshots, PNGs, FITS,
// JSON, CSV, JSON Lines, merged logs, the window's saved texts and pictures,
// the station file and the InfluxDB token, and any new one) goes through
// ReplacingFile, or through WriteWholeFile or BufferedWriter
// (base/buffered_writer.h) on top of it. Files appended to frame by frame, a recording and the outbox journals,
// have writers of their own that keep them whole:
//
//   ReplacingFile file(path);
//   Status s = file.Open();
//   if (s.ok()) s = file.Write(bytes, n);
//   if (s.ok()) s = file.Commit(/*syncToDisk=*/true);
//   if (!s.ok()) report(path, s.error());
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
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/unique_fd.h"

namespace norvala {

class ReplacingFile {
 public:
  explicit ReplacingFile(std::string target) : target_(std::move(target)) {}
  // An uncommitted temporary file is removed.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates the temporary file; a replaced file's permissions carry over.
  // Each step's failure says why ("Permission denied", "No space left on
  // device"); after a failure the temporary file is gone, and every later
  // step repeats that failure.
  Status Open();
  Status Write(const void* data, std::size_t n);
  // Renames the temporary file over the target; with syncToDisk the bytes
  // reach the disk first.
  Status Commit(bool syncToDisk);

  const std::string& Target() const { return target_; }
  // The target is a device or FIFO, written to rather than replaced.
  bool InPlace() const { return inPlace_; }

 private:
  Status Fail(Failure failure);
  Status OpenInPlace();
  void Discard();

  std::string target_;
  std::string temp_;
  UniqueFd fd_;
  int slot_ = -1;  // in the registry of temporary files removed on a signal
  bool inPlace_ = false;
  Status failed_;  // the first failure since Open
};

// Writes `bytes` as the whole file `target`.
Status WriteWholeFile(const std::string& target, std::string_view bytes, bool syncToDisk);

// Writes n bytes to a file descriptor, going on after short writes and
// after EINTR; once a stop is requested (base/stop_request.h) it gives up
// at the stop's deadline (ECANCELED).
Status WriteAllToFd(int fd, const void* data, std::size_t n);

// Removes every temporary file open at this moment; safe in a signal handler.
void RemoveTemporaries() noexcept;

}  // namespace norvala
