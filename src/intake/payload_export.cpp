/*
 * Writes every decoded frame's payload dump, one CR LF-terminated line each and optionally led by
 * its time, to a file named after the current log. Lines gather in a buffer flushed about every
 * MiB into a ReplacingFile, which writes under a temporary name in the target's folder and renames
 * it over the target only after fsync. A failure leaves any earlier payload file as it was, and
 * the destructor removes the temporary.
 */
#include "intake/payload_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "intake/decoder_core.h"
#include "intake/text_util.h"

namespace norvala {

namespace {

constexpr std::size_t kFlushAt = std::size_t{1} << 20;

// A file written under a temporary name in the target's folder and renamed
// over the target only when every byte is on disk.
class ReplacingFile {
 public:
  explicit ReplacingFile(std::string target) : target_(std::move(target)) {}
  ~ReplacingFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
  }
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  bool Open() {
    // Shared by all instances and atomic, so two writers in this process never try the same name.
    static std::atomic<unsigned> serial{0};
    const std::size_t slash = target_.rfind('/');
    const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    // O_EXCL refuses a name already taken; only EEXIST moves on to the next name, for up to 100
    // tries.
    for (int attempt = 0; attempt < 100; ++attempt) {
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

  bool Write(std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
      const ssize_t done = ::write(fd_, p, left);
      if (done < 0) {
        // A write interrupted by a signal is retried, and a partial write continues with the rest.
        if (errno == EINTR) continue;
        return Fail();
      }
      p += done;
      left -= static_cast<std::size_t>(done);
    }
    return true;
  }

  bool Commit() {
    if (::fsync(fd_) != 0) return Fail();
    // fd_ is cleared before close so the destructor never closes it again even when close fails;
    // temp_ is cleared only after rename, so a failed commit still unlinks the temporary.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return Fail();
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return Fail();
    temp_.clear();
    return true;
  }

  const std::string& Error() const { return error_; }

 private:
  bool Fail() {
    // Must run right after the failing call, before anything else changes errno.
    error_ = std::strerror(errno);
    return false;
  }

  std::string target_;
  std::string temp_;
  int fd_ = -1;
  std::string error_;
};

}  // namespace

std::string PayloadFilePath(std::string_view logPath) {
  if (logPath.empty()) return {};
  std::string path = ReplaceAll(logPath, "kss", "hex");
  // When ReplaceAll leaves the path unchanged, ".hex" is appended so the payload file never takes
  // the log's own path: "run" becomes "run.hex".
  if (path == logPath) path += ".hex";
  return path;
}

PayloadFileResult WritePayloadFile(const DecoderCore& core, PayloadForm form) {
  PayloadFileResult result;
  result.path = PayloadFilePath(core.CurrentLogPath());
  if (result.path.empty()) {
    result.status = "No payload file written: no log has been decoded yet";
    return result;
  }
  ReplacingFile file(result.path);
  bool ok = file.Open();
  std::string buffer;
  // Reserved past kFlushAt so the line that crosses the threshold seldom regrows the buffer.
  buffer.reserve(kFlushAt + 4096);
  for (std::size_t i = 0; ok && i < core.FrameCount(); ++i) {
    if (form == PayloadForm::WithTime) {
      buffer += core.TimeOf(i);
      buffer += ": ";
    }
    core.AppendPayloadDump(i, buffer);
    buffer += "\r\n";
    if (buffer.size() >= kFlushAt) {
      ok = file.Write(buffer);
      buffer.clear();
    }
  }
  // Skipped after any failure, including a failed Open; otherwise the remaining buffer is written
  // before the commit.
  ok = ok && file.Write(buffer) && file.Commit();
  if (!ok) {
    // Returning here lets the ReplacingFile unlink its temporary, so no partial file takes the
    // target's name.
    result.status = "Cannot write the payload file " + result.path + ": " + file.Error();
    return result;
  }
  result.written = true;
  return result;
}

}  // namespace norvala
