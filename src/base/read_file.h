#pragma once
// How this program opens a file it reads (logs, replayed logs, conf.ini,
// header.txt, limits files, the station file and the InfluxDB token, outbox
// journals, PNG pictures read back): without blocking on a FIFO,
// close-on-exec, and only when it is a regular file. A followed log and a
// recording are opened by their own classes, which must also take a file that
// is not there yet. Devices, folders and FIFOs count as unreadable, with a
// reason; a read error is a reason too, never an exception.

#include <cstdint>
#include <string>

#include "base/result.h"
#include "base/unique_fd.h"

namespace norvala {

// Larger than any settings file or FITS header will ever be; a file past it
// is treated as unreadable rather than read into memory.
inline constexpr std::uint64_t kSmallFileLimit = std::uint64_t{16} << 20;

struct OpenedFile {
  UniqueFd fd;
  std::uint64_t size = 0;  // the file's length when opened
};

// Opens `path` for reading, when it is a regular file; the failure's errnum
// is 0 for "is a folder" and "not a regular file", ENOENT for a missing one.
Result<OpenedFile> OpenRegularFile(const std::string& path);

// The whole of a regular file of at most `limit` bytes.
Result<std::string> ReadSmallFile(const std::string& path, std::uint64_t limit = kSmallFileLimit);

// Whether both paths reach the same existing file (device and inode), by
// whatever folders, symlinks or hard links.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace norvala
