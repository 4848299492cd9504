#include "base/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace norvala {

OpenedFile OpenRegularFile(const std::string& path) {
  OpenedFile f;
  // Without blocking: a FIFO that no one writes to must not hold anything up.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.Valid()) {
    f.errorNumber = errno;
    f.error = std::strerror(errno);
    return f;
  }
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) {
    f.errorNumber = errno;
    f.error = std::strerror(errno);
    return f;
  }
  if (!S_ISREG(st.st_mode)) {
    // Only a regular file has an end: a device such as /dev/zero never would.
    f.error = S_ISDIR(st.st_mode) ? "is a folder" : "not a regular file";
    return f;
  }
  f.fd = std::move(fd);
  f.size = static_cast<std::uint64_t>(st.st_size);
  return f;
}

SmallFile ReadSmallFile(const std::string& path, std::uint64_t limit) {
  SmallFile out;
  OpenedFile f = OpenRegularFile(path);
  if (!f.fd.Valid()) {
    out.errorNumber = f.errorNumber;
    out.error = std::move(f.error);
    return out;
  }
  const auto tooLarge = [&] { out.error = "larger than " + std::to_string(limit >> 20) + " MiB"; };
  if (f.size > limit) {
    tooLarge();
    return out;
  }
  std::string text;
  text.reserve(static_cast<std::size_t>(f.size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(f.fd.Get(), buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      out.errorNumber = errno;
      out.error = std::strerror(errno);
      return out;
    }
    // The file may grow while it is read.
    if (text.size() + static_cast<std::size_t>(n) > limit) {
      tooLarge();
      return out;
    }
    text.append(buf, static_cast<std::size_t>(n));
  }
  out.text = std::move(text);
  return out;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace norvala
