#pragma once
// How this program opens a file it reads (logs, conf.ini, header.txt, limits
// files, outbox journals): without blocking on a FIFO, close-on-exec, and only
// when it is a regular file. A followed log and a recording are opened by
// their own classes, which must also take a file that is not there yet. Devices, folders and FIFOs count as unreadable, with a
// reason; a read error is a reason too, never an exception.

#include <cstdint>
#include <optional>
#include <string>

#include "base/unique_fd.h"

namespace norvala {

// Larger than any settings file or FITS header will ever be; a file past it
// is treated as unreadable rather than read into memory.
inline constexpr std::uint64_t kSmallFileLimit = std::uint64_t{16} << 20;

struct OpenedFile {
  UniqueFd fd;             // not valid when not opened
  std::uint64_t size = 0;  // the file's length when opened
  int errorNumber = 0;     // errno of the failed step, 0 for "not a regular file"
  std::string error;       // why it could not be opened
};

// Opens `path` for reading; fd is not valid and `error` says why unless it
// is a regular file.
OpenedFile OpenRegularFile(const std::string& path);

struct SmallFile {
  std::optional<std::string> text;  // empty when unreadable
  int errorNumber = 0;              // errno of the failed step (ENOENT: missing)
  std::string error;                // why unreadable
};

// The whole of a regular file of at most `limit` bytes.
SmallFile ReadSmallFile(const std::string& path, std::uint64_t limit = kSmallFileLimit);

// Whether both paths reach the same existing file (device and inode), by
// whatever folders, symlinks or hard links.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace norvala
