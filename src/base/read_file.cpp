#include "base/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace norvala {

Result<OpenedFile> OpenRegularFile(const std::string& path) {
  // Without blocking: a FIFO that no one writes to must not hold anything up.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.Valid()) return ErrnoFailure();
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) return ErrnoFailure();
  if (!S_ISREG(st.st_mode)) {
    // Only a regular file has an end: a device such as /dev/zero never would.
    return Failure{S_ISDIR(st.st_mode) ? "is a folder" : "not a regular file", 0};
  }
  return OpenedFile{std::move(fd), static_cast<std::uint64_t>(st.st_size)};
}

Result<std::string> ReadSmallFile(const std::string& path, std::uint64_t limit) {
  Result<OpenedFile> f = OpenRegularFile(path);
  if (!f.ok()) return std::move(f).failure();
  const auto tooLarge = [&] { return Failure{"larger than " + std::to_string(limit >> 20) + " MiB", 0}; };
  if (f->size > limit) return tooLarge();
  std::string text;
  text.reserve(static_cast<std::size_t>(f->size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(f->fd.Get(), buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrnoFailure();
    }
    // The file may grow while it is read.
    if (text.size() + static_cast<std::size_t>(n) > limit) return tooLarge();
    text.append(buf, static_cast<std::size_t>(n));
  }
  return text;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace norvala
