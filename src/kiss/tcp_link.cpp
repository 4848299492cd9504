// A KISS TCP link to a TNC (direwolf, soundmodem, gr-satellites' kiss_server).

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "kiss/byte_source.h"

namespace norvala {

namespace {

// Drop doubles the retry wait after each failure up to this cap, so successive waits run 1, 2, 4,
// 8, 16, 30, 30 s.
constexpr int kMaxBackoffSeconds = 30;
// A connect still in progress this long after StartConnect is abandoned by Read with the reason
// "no answer".
constexpr auto kConnectTimeout = std::chrono::seconds(10);

// Clamped at 0, so a time already past gives a poll timeout of 0 rather than a negative one, which
// poll would take as waiting forever.
int MillisUntil(std::chrono::steady_clock::time_point t) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::int64_t>(0, left.count()));
}

}  // namespace

// Splits at the last ':' so an IPv6 address keeps its own colons: "[::1]:8001" gives host "::1"
// and port "8001". The brackets are stripped only when they enclose the whole host part.
Result<HostPort> SplitHostPort(const std::string& text) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos) return Failure{"no ':' between host and port", 0};
  HostPort split{text.substr(0, colon), text.substr(colon + 1)};
  std::string& host = split.host;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host.empty()) return Failure{"no host", 0};
  if (split.port.empty()) return Failure{"no port", 0};
  return split;
}

TcpLink::~TcpLink() { Close(); }

// Unlike Drop, this sets no retry time and reports nothing.
void TcpLink::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  state_ = State::Down;
}

// Keeps every address the name resolves to. A failure is stored in unresolved_, so every later
// Read returns that same failure. On success nextTry_ is set to now, so the first Read connects at
// once.
Status TcpLink::Resolve() {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int rc = ::getaddrinfo(host_.c_str(), port_.c_str(), &hints, &found);
  if (rc != 0) {
    // errno is kept only when getaddrinfo reports a system error (EAI_SYSTEM); any other resolver
    // error carries 0.
    unresolved_ = Failure{"cannot resolve " + Name() + ": " + ::gai_strerror(rc), rc == EAI_SYSTEM ? errno : 0};
    return unresolved_;
  }
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    sockaddr_storage s{};
    std::memcpy(&s, a->ai_addr, a->ai_addrlen);
    addresses_.push_back(s);
    lengths_.push_back(a->ai_addrlen);
  }
  ::freeaddrinfo(found);
  if (addresses_.empty()) {
    unresolved_ = Failure{"cannot resolve " + Name() + ": no address", 0};
    return unresolved_;
  }
  nextTry_ = Clock::now();
  return Status();
}

void TcpLink::StartConnect() {
  // next_ steps through the resolved addresses, one per attempt: with two addresses, the attempts
  // alternate between them.
  const auto& address = addresses_[next_ % addresses_.size()];
  const socklen_t length = lengths_[next_ % addresses_.size()];
  ++next_;
  fd_ = ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    Drop(std::strerror(errno));
    return;
  }
  Report(LinkState::Connecting, "connecting to " + Name());
  connectStarted_ = Clock::now();
  // On a non-blocking socket this usually fails with EINPROGRESS, and Read then polls for
  // writability. An immediate success goes straight to Up with connectStarted_ still set, so Read
  // still announces the connection.
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
    state_ = State::Up;
  } else if (errno == EINPROGRESS) {
    state_ = State::Connecting;
    return;
  } else {
    Drop(std::strerror(errno));
    return;
  }
}

// The message gives the current wait, which is then doubled for the next drop: with backoff 4, it
// says "4 s" and the following drop waits 8.
void TcpLink::Drop(const std::string& reason) {
  const bool wasUp = state_ == State::Up;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  state_ = State::Down;
  nextTry_ = Clock::now() + std::chrono::seconds(backoffSeconds_);
  Report(LinkState::Waiting, std::string(wasUp ? "link to " : "cannot connect to ") + Name() + ": " + reason +
                                 "; trying again in " + std::to_string(backoffSeconds_) + " s");
  backoffSeconds_ = std::min(backoffSeconds_ * 2, kMaxBackoffSeconds);
}

// Advances the link one step per call. When Down, it waits out the backoff and then connects. When
// Connecting, it waits within both timeoutMs and the connect timeout. When Up, it reads. It
// returns Restart only when an established connection ends.
SourceRead TcpLink::Read(std::uint8_t* buffer, std::size_t capacity, int timeoutMs) {
  if (addresses_.empty()) return Fail(unresolved_);
  if (state_ == State::Down) {
    const int wait = MillisUntil(nextTry_);
    if (wait > 0) {
      ::poll(nullptr, 0, std::min(wait, timeoutMs));
      return {SourceStatus::Idle, 0};
    }
    StartConnect();
    if (state_ == State::Down) return {SourceStatus::Idle, 0};
  }
  if (state_ == State::Connecting) {
    pollfd p{fd_, POLLOUT, 0};
    // Caps the wait at what is left of the 10 s connect timeout, so a stalled connect is noticed
    // on time.
    const int wait = std::min(timeoutMs, MillisUntil(connectStarted_ + kConnectTimeout));
    if (::poll(&p, 1, wait) <= 0) {
      if (Clock::now() - connectStarted_ >= kConnectTimeout) Drop("no answer");
      return {SourceStatus::Idle, 0};
    }
    int error = 0;
    socklen_t size = sizeof error;
    ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size);
    if (error != 0) {
      Drop(std::strerror(error));
      return {SourceStatus::Idle, 0};
    }
    state_ = State::Up;
  }
  // A non-zero connectStarted_ marks a connection that has not yet been announced. Clearing it
  // makes the report happen once per connection.
  if (state_ == State::Up && connectStarted_ != Clock::time_point{}) {
    // Just connected: say so once, and the next drop waits 1 s again.
    connectStarted_ = Clock::time_point{};
    backoffSeconds_ = 1;
    ++connections_;
    Report(LinkState::Connected, "connected to " + Name());
  }
  // Read what is there; when nothing is, wait once for it.
  for (bool waited = false;;) {
    const ssize_t got = ::recv(fd_, buffer, capacity, 0);
    if (got > 0) return {SourceStatus::Bytes, static_cast<std::size_t>(got)};
    if (got == 0) {
      Drop("closed by the other side");
      return {SourceStatus::Restart, 0};
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      Drop(std::strerror(errno));
      return {SourceStatus::Restart, 0};
    }
    // A second empty recv after one poll gives Idle, so a single call blocks for about timeoutMs
    // at most.
    if (waited) return {SourceStatus::Idle, 0};
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return {SourceStatus::Idle, 0};
    waited = true;
  }
}

}  // namespace norvala
