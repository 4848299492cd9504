#include "base/replacing_file.h"

#include <fcntl.h>
#include <poll.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "base/path_clash.h"
#include "base/stop_request.h"

namespace norvala {

namespace {

// Temporary files open at this moment, for the handler of SIGINT and
// SIGTERM. Fixed slots of fixed size: the handler may neither allocate nor
// lock, only read these and call unlink, signal and raise.
constexpr int kTempSlots = 32;
enum SlotState : int { kFree = 0, kFilling = 1, kHeld = 2 };
struct TempSlot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};
TempSlot gTemps[kTempSlots];
std::atomic<bool> gHandlerInstalled{false};

extern "C" void RemoveTemporariesAndStop(int sig) {
  const int savedErrno = errno;
  RemoveTemporaries();
  // Stopped as the signal would have stopped us, exit status and all.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
  errno = savedErrno;
}

void InstallHandlerOnce() {
  bool expected = false;
  if (!gHandlerInstalled.compare_exchange_strong(expected, true)) return;
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0) continue;
    // Someone else handles it, or it is ignored (nohup): leave it so.
    if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
    struct sigaction sa {};
    sa.sa_handler = RemoveTemporariesAndStop;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
  }
}

int RegisterTemporary(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  InstallHandlerOnce();
  for (int i = 0; i < kTempSlots; ++i) {
    int expected = kFree;
    if (!gTemps[i].state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(gTemps[i].path, path.c_str(), path.size() + 1);
    gTemps[i].state.store(kHeld);
    return i;
  }
  return -1;  // all taken: this one is only removed by the destructor
}

void ReleaseTemporary(int slot) {
  if (slot >= 0) gTemps[slot].state.store(kFree);
}

}  // namespace

void RemoveTemporaries() noexcept {
  for (auto& slot : gTemps) {
    if (slot.state.load() == kHeld) ::unlink(slot.path);
  }
}

ReplacingFile::~ReplacingFile() { Discard(); }

void ReplacingFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  ReleaseTemporary(slot_);
  slot_ = -1;
}

bool ReplacingFile::Open() {
  Discard();
  error_.clear();
  inPlace_ = false;
  // An input of this run (a log, the recording) is never an output.
  if (std::string clash = ProtectedFileClash(target_); !clash.empty()) {
    error_ = std::move(clash);
    return false;
  }
  struct stat st {};
  const bool exists = ::lstat(target_.c_str(), &st) == 0;
  const bool regular = exists && S_ISREG(st.st_mode);
  if (exists && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return Fail();
  }
  if (exists && !regular && !S_ISLNK(st.st_mode)) {
    // A device or FIFO cannot be replaced by a file: it is written to.
    return OpenInPlace();
  }
  // A rename would ignore the file's own write permission; writing in place
  // would not, and the user expects that.
  if (regular && ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) return Fail();

  static std::atomic<unsigned> serial{0};
  const std::size_t slash = target_.rfind('/');
  // In the target's folder, so that the rename stays on one file system; a
  // short name of its own, so that any legal target name leaves room for it.
  const std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  int createError = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = folder + ".norvala-" + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".tmp";
    // Created as any new file would be (0666 less the umask).
    fd_ = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      temp_ = std::move(temp);
      slot_ = RegisterTemporary(temp_);
      // A replaced file keeps its permissions, as writing it in place would.
      if (regular) ::fchmod(fd_, st.st_mode & 07777);
      return true;
    }
    createError = errno;
    if (createError != EEXIST) break;
  }
  // A folder that takes no new file is refused even where the user may
  // write the target itself: written in place, a failure or a stop would
  // leave it cut.
  errno = createError;
  return Fail();
}

bool ReplacingFile::OpenInPlace() {
  // Not through a symlink put there since; not held up by a FIFO without a reader.
  fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd_ < 0) return Fail();
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  inPlace_ = true;
  return true;
}

bool ReplacingFile::Write(const void* data, std::size_t n) {
  if (fd_ < 0) return error_.empty() ? Fail("not open") : false;
  if (!WriteAllToFd(fd_, data, n)) return Fail();
  return true;
}

bool ReplacingFile::Commit(bool syncToDisk) {
  if (fd_ < 0) return error_.empty() ? Fail("not open") : false;
  struct stat st {};
  const bool regular = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
  if (syncToDisk && regular && ::fsync(fd_) != 0) return Fail();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) return Fail();
  if (inPlace_) return true;
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return Fail();
  temp_.clear();
  ReleaseTemporary(slot_);
  slot_ = -1;
  return true;
}

bool ReplacingFile::Fail() {
  error_ = std::strerror(errno);
  Discard();
  return false;
}

bool ReplacingFile::Fail(const char* reason) {
  error_ = reason;
  Discard();
  return false;
}

bool WriteWholeFile(const std::string& target, std::string_view bytes, bool syncToDisk, std::string& error) {
  ReplacingFile file(target);
  if (file.Open() && file.Write(bytes.data(), bytes.size()) && file.Commit(syncToDisk)) return true;
  error = file.Error();
  return false;
}

bool WriteAllToFd(int fd, const void* data, std::size_t n) {
  const auto* p = static_cast<const char*>(data);
  int regular = -1;  // not asked yet
  while (n > 0) {
    std::size_t piece = n;
    if (StopRequested()) {
      // Stopping: the outputs get until the stop's deadline, and a pipe or
      // socket whose reader does not read gets a short while only. A piece
      // of PIPE_BUF bytes never blocks once poll says there is room.
      const std::int64_t left = StopWriteDeadlineMs() - MonotonicMs();
      if (left <= 0) {
        errno = ECANCELED;
        return false;
      }
      if (regular < 0) {
        struct stat st {};
        regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
      }
      if (regular == 0) {
        pollfd pfd{fd, POLLOUT, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(std::min<std::int64_t>(left, kStalledWriteMs)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
          if (ready == 0) errno = ECANCELED;
          return false;
        }
        piece = std::min<std::size_t>(n, PIPE_BUF);
      }
    }
    const ssize_t done = ::write(fd, p, piece);
    if (done < 0) {
      if (errno == EINTR) continue;  // seen as a stop above when it was one
      return false;
    }
    p += done;
    n -= static_cast<std::size_t>(done);
  }
  return true;
}

SinkBuffer::SinkBuffer(Sink sink, std::size_t size)
    : sink_(std::move(sink)), buffer_(std::make_unique_for_overwrite<char[]>(size)), size_(size) {
  setp(buffer_.get(), buffer_.get() + size_);
}

bool SinkBuffer::Drain() {
  const std::size_t n = static_cast<std::size_t>(pptr() - pbase());
  if (!failed_ && n > 0 && !sink_(pbase(), n)) failed_ = true;
  setp(buffer_.get(), buffer_.get() + size_);
  return !failed_;
}

SinkBuffer::int_type SinkBuffer::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize SinkBuffer::xsputn(const char* s, std::streamsize n) {
  std::streamsize done = 0;
  while (done < n) {
    if (pptr() == epptr() && !Drain()) return done;
    const std::streamsize room = epptr() - pptr();
    const std::streamsize take = std::min(room, n - done);
    std::memcpy(pptr(), s + done, static_cast<std::size_t>(take));
    pbump(static_cast<int>(take));
    done += take;
  }
  return done;
}

int SinkBuffer::sync() { return Drain() ? 0 : -1; }

}  // namespace norvala
