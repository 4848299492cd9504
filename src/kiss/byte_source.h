#pragma once
// Where a log's bytes come from: a file that a recorder is still writing, or
// a KISS TCP link to a TNC. Every source feeds the same framer and the same
// core, so a frame decodes the same whichever way it arrives.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <sys/socket.h>

#include "base/result.h"

namespace norvala {

enum class SourceStatus : std::uint8_t {
  Bytes,    // n bytes were read
  Idle,     // nothing came within the wait
  Restart,  // the stream starts anew (link dropped, file truncated or replaced): a cut frame is void
  End,      // no more bytes will come
  Failed,   // the source cannot go on; the read's failure says why
};

struct SourceRead {
  SourceRead() = default;
  SourceRead(SourceStatus what, std::size_t count) : status(what), n(count) {}
  // A read after which the source cannot go on.
  explicit SourceRead(Failure why) : status(SourceStatus::Failed), failure(std::move(why)) {}

  SourceStatus status = SourceStatus::Idle;
  std::size_t n = 0;
  Failure failure;  // why, when status is Failed
};

enum class LinkState : std::uint8_t { Connecting, Connected, Waiting, Following, Failed };

class ByteSource {
 public:
  using Reporter = std::function<void(LinkState, const std::string& message)>;
  virtual ~ByteSource() = default;

  // Reads at most capacity bytes, waiting at most timeoutMs for any.
  virtual SourceRead Read(std::uint8_t* buffer, std::size_t capacity, int timeoutMs) = 0;
  // A link to a TNC, whose frames the computer's clock stamps; a file has its own stamps.
  virtual bool IsLink() const { return false; }
  // What the source is: "HOST:PORT" or the path.
  virtual std::string Name() const = 0;
  // Gets ready (opens the file, resolves the host).
  virtual Status Start() { return Status(); }

  // Changes of state (connected, dropped, retrying, file replaced), each with a message.
  void SetReporter(Reporter reporter) { reporter_ = std::move(reporter); }

 protected:
  void Report(LinkState state, const std::string& message) {
    if (reporter_) reporter_(state, message);
  }
  // Reports the failure and returns it as a failed read.
  SourceRead Fail(Failure failure);

 private:
  Reporter reporter_;
};

// A regular file read as `tail -f` does: what it holds, then what is appended;
// a truncated, replaced or rewritten file is read again from its start. A
// rewrite in place (`cp bigger.kss followed.kss`) may leave the file longer
// than what was read, so the last bytes read are kept and compared with what
// the file now holds there before every read.
class FollowedFile : public ByteSource {
 public:
  explicit FollowedFile(std::string path) : path_(std::move(path)) {}
  ~FollowedFile() override;
  // Opens the file; fails when it is missing or not a regular file.
  Status Open();
  SourceRead Read(std::uint8_t* buffer, std::size_t capacity, int timeoutMs) override;
  std::string Name() const override { return path_; }
  Status Start() override { return Open(); }

 private:
  // The file no longer holds the bytes last read just before offset_.
  bool Rewritten();
  void KeepTail(const std::uint8_t* data, std::size_t n);

  std::string path_;
  int fd_ = -1;
  std::uint64_t offset_ = 0;
  std::uint64_t dev_ = 0;
  std::uint64_t ino_ = 0;
  static constexpr std::size_t kTail = 64;
  std::uint8_t tail_[kTail] = {};
  std::size_t tailLength_ = 0;  // the bytes just before offset_
};

// A KISS TCP link. A dropped or refused link is tried again after 1 s, the
// wait doubling up to 30 s while tries fail; a link that comes up resets it.
class TcpLink : public ByteSource {
 public:
  TcpLink(std::string host, std::string port) : host_(std::move(host)), port_(std::move(port)) {}
  ~TcpLink() override;
  // Looks the host up; fails when it cannot be resolved.
  Status Resolve();
  SourceRead Read(std::uint8_t* buffer, std::size_t capacity, int timeoutMs) override;
  bool IsLink() const override { return true; }
  std::string Name() const override { return host_ + ":" + port_; }
  Status Start() override { return Resolve(); }
  // Closes the link; no further tries.
  void Close();
  std::uint64_t Connections() const { return connections_; }

 private:
  using Clock = std::chrono::steady_clock;
  enum class State : std::uint8_t { Down, Connecting, Up };
  void StartConnect();
  void Drop(const std::string& reason);

  std::string host_;
  std::string port_;
  std::vector<sockaddr_storage> addresses_;
  std::vector<socklen_t> lengths_;
  std::size_t next_ = 0;
  int fd_ = -1;
  State state_ = State::Down;
  Clock::time_point nextTry_{};
  Clock::time_point connectStarted_{};
  int backoffSeconds_ = 1;
  std::uint64_t connections_ = 0;
  Failure unresolved_{"link not resolved", 0};
};

struct HostPort {
  std::string host;
  std::string port;
};

// Splits "HOST:PORT" (the host may be "[v6]"); fails when either part is empty.
Result<HostPort> SplitHostPort(const std::string& text);

}  // namespace norvala
