#include "base/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace norvala {

ReplacingFile::~ReplacingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

bool ReplacingFile::Open() {
  static std::atomic<unsigned> serial{0};
  const std::size_t slash = target_.rfind('/');
  const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // In the target's folder, so that the rename stays on one file system.
    std::string temp = target_.substr(0, nameAt) + "." + target_.substr(nameAt) + ".tmp-" +
                       std::to_string(::getpid()) + "-" + std::to_string(serial++);
    // Created as any new file would be (0666 less the umask).
    fd_ = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      temp_ = std::move(temp);
      // A replaced file keeps its permissions, as writing it in place would.
      struct stat st {};
      if (::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd_, st.st_mode & 07777);
      return true;
    }
    if (errno != EEXIST) return Fail();
  }
  return Fail();
}

bool ReplacingFile::Write(const void* data, std::size_t n) {
  const auto* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t done = ::write(fd_, p, n);
    if (done < 0) {
      if (errno == EINTR) continue;
      return Fail();
    }
    p += done;
    n -= static_cast<std::size_t>(done);
  }
  return true;
}

bool ReplacingFile::Commit(bool syncToDisk) {
  if (syncToDisk && ::fsync(fd_) != 0) return Fail();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return Fail();
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return Fail();
  temp_.clear();
  return true;
}

bool ReplacingFile::Fail() {
  error_ = std::strerror(errno);
  return false;
}

}  // namespace norvala
