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
  fd_.Reset();
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  ReleaseTemporary(slot_);
  slot_ = -1;
}

Status ReplacingFile::Open() {
  Discard();
  failed_ = Status();
  inPlace_ = false;
  // An input of this run (a log, the recording) is never an output.
  if (std::string clash = ProtectedFileClash(target_); !clash.empty()) return Fail(Failure{std::move(clash), 0});
  struct stat st {};
  const bool exists = ::lstat(target_.c_str(), &st) == 0;
  const bool regular = exists && S_ISREG(st.st_mode);
  if (exists && S_ISDIR(st.st_mode)) return Fail(ErrnoFailure(EISDIR));
  if (exists && !regular && !S_ISLNK(st.st_mode)) {
    // A device or FIFO cannot be replaced by a file: it is written to.
    return OpenInPlace();
  }
  // A rename would ignore the file's own write permission; writing in place
  // would not, and the user expects that.
  if (regular && ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) return Fail(ErrnoFailure());

  static std::atomic<unsigned> serial{0};
  const std::size_t slash = target_.rfind('/');
  // In the target's folder, so that the rename stays on one file system; a
  // short name of its own, so that any legal target name leaves room for it.
  const std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  int createError = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = folder + ".norvala-" + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".tmp";
    // Created as any new file would be (0666 less the umask).
    fd_.Reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd_.Valid()) {
      temp_ = std::move(temp);
      slot_ = RegisterTemporary(temp_);
      // A replaced file keeps its permissions, as writing it in place would.
      if (regular) ::fchmod(fd_.Get(), st.st_mode & 07777);
      return Status();
    }
    createError = errno;
    if (createError != EEXIST) break;
  }
  // A folder that takes no new file is refused even where the user may
  // write the target itself: written in place, a failure or a stop would
  // leave it cut.
  return Fail(ErrnoFailure(createError));
}

Status ReplacingFile::OpenInPlace() {
  // Not through a symlink put there since; not held up by a FIFO without a reader.
  fd_.Reset(::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd_.Valid()) return Fail(ErrnoFailure());
  const int flags = ::fcntl(fd_.Get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd_.Get(), F_SETFL, flags & ~O_NONBLOCK);
  inPlace_ = true;
  return Status();
}

Status ReplacingFile::Write(const void* data, std::size_t n) {
  if (!failed_.ok()) return failed_;
  if (!fd_.Valid()) return Fail(Failure{"not open", 0});
  if (Status written = WriteAllToFd(fd_.Get(), data, n); !written.ok()) return Fail(std::move(written).failure());
  return Status();
}

Status ReplacingFile::Commit(bool syncToDisk) {
  if (!failed_.ok()) return failed_;
  if (!fd_.Valid()) return Fail(Failure{"not open", 0});
  struct stat st {};
  const bool regular = ::fstat(fd_.Get(), &st) == 0 && S_ISREG(st.st_mode);
  if (syncToDisk && regular && ::fsync(fd_.Get()) != 0) return Fail(ErrnoFailure());
  // Closed by hand: a late write error (NFS, a full disk) shows only here.
  const int fd = fd_.Release();
  if (::close(fd) != 0 && errno != EINTR) return Fail(ErrnoFailure());
  if (inPlace_) return Status();
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return Fail(ErrnoFailure());
  temp_.clear();
  ReleaseTemporary(slot_);
  slot_ = -1;
  return Status();
}

Status ReplacingFile::Fail(Failure failure) {
  failed_ = std::move(failure);
  Discard();
  return failed_;
}

Status WriteWholeFile(const std::string& target, std::string_view bytes, bool syncToDisk) {
  ReplacingFile file(target);
  Status s = file.Open();
  if (s.ok()) s = file.Write(bytes.data(), bytes.size());
  if (s.ok()) s = file.Commit(syncToDisk);
  return s;
}

Status WriteAllToFd(int fd, const void* data, std::size_t n) {
  const auto* p = static_cast<const char*>(data);
  int regular = -1;  // not asked yet
  while (n > 0) {
    std::size_t piece = n;
    if (StopRequested()) {
      // Stopping: the outputs get until the stop's deadline, and a pipe or
      // socket whose reader does not read gets a short while only. A piece
      // of PIPE_BUF bytes never blocks once poll says there is room.
      const std::int64_t left = StopWriteDeadlineMs() - MonotonicMs();
      if (left <= 0) return ErrnoFailure(ECANCELED);
      if (regular < 0) {
        struct stat st {};
        regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
      }
      if (regular == 0) {
        pollfd pfd{fd, POLLOUT, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(std::min<std::int64_t>(left, kStalledWriteMs)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return ErrnoFailure(ready == 0 ? ECANCELED : errno);
        piece = std::min<std::size_t>(n, PIPE_BUF);
      }
    }
    const ssize_t done = ::write(fd, p, piece);
    if (done < 0) {
      if (errno == EINTR) continue;  // seen as a stop above when it was one
      return ErrnoFailure();
    }
    p += done;
    n -= static_cast<std::size_t>(done);
  }
  return Status();
}

}  // namespace norvala
