/*
 * Serves a log's frames to a KISS client over TCP on loopback from a thread of its own:
 * SplitFrames cuts a log into FEND-bounded frames, ListenOnLoopback opens the listener, and Serve
 * accepts one client at a time. SendFrames writes frames in random pieces with occasional pauses;
 * at a frame listed in dropInside it sends only part and returns false, and Serve closes the link.
 * next_ outlives the connection, so the next client first gets the last earlier frame whose second
 * byte is 9 and then the cut frame again. The destructor's stop_ or the lifetime deadline ends the
 * loop.
 */
#include "support/fake_tnc.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <stdexcept>

namespace norvala::test {

// Each frame keeps both FENDs: C0 01 02 C0 C0 03 C0 gives C0 01 02 C0 and C0 03 C0. Two FENDs with
// nothing between give no frame, and bytes after the last FEND are dropped.
std::vector<Bytes> SplitFrames(const Bytes& log) {
  std::vector<Bytes> frames;
  std::size_t i = 0;
  while (i < log.size()) {
    if (log[i] != 0xC0) {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < log.size() && log[end] != 0xC0) ++end;
    if (end == log.size()) break;
    if (end > i + 1) frames.emplace_back(log.begin() + static_cast<std::ptrdiff_t>(i),
                                         log.begin() + static_cast<std::ptrdiff_t>(end) + 1);
    i = end + 1;
  }
  return frames;
}

int ListenOnLoopback(int* port, int backlog) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The zeroed address asks for port 0, so the system chooses one, and getsockname reads it back;
  // on any failure the socket is closed before the throw.
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, backlog) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (listener >= 0) ::close(listener);
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  *port = ntohs(address.sin_port);
  return listener;
}

FakeTnc::FakeTnc(FakeTncPlan plan) : plan_(std::move(plan)) {
  listener_ = ListenOnLoopback(&port_);
  // The thread starts only after listener_ and port_ are set, since Serve reads listener_.
  thread_ = std::thread([this] { Serve(); });
}

FakeTnc::~FakeTnc() {
  // stop_ is set before the join; Serve sees it within one 50 ms poll.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) ::close(listener_);
}

void FakeTnc::Serve() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(plan_.lifetimeSeconds);
  while (!stop_ && std::chrono::steady_clock::now() < deadline) {
    pollfd p{listener_, POLLIN, 0};
    // The 50 ms timeout keeps stop_ and the deadline checked while no client comes.
    if (::poll(&p, 1, 50) <= 0) continue;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    ++connections_;
    const int one = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (SendFrames(client)) {
      allSent_ = true;
      // Hold the link until the client leaves, as a TNC with nothing to say does.
      char sink[256];
      while (!stop_ && std::chrono::steady_clock::now() < deadline) {
        pollfd c{client, POLLIN, 0};
        // recv returning 0 or less means the client closed the link or it failed.
        if (::poll(&c, 1, 50) > 0 && ::recv(client, sink, sizeof sink, 0) <= 0) break;
      }
    }
    ::close(client);
  }
}

bool FakeTnc::SendFrames(int client) {
  // The seed adds the connection count, so each connection gets its own repeatable piece sizes and
  // pauses.
  std::mt19937 random(plan_.seed + static_cast<unsigned>(connections_.load()));
  const auto send = [&](const std::uint8_t* data, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
      // Pieces are 1..maxPiece bytes; with maxPiece 1 every byte goes out alone.
      const std::size_t piece = std::min<std::size_t>(n - done, 1 + random() % plan_.maxPiece);
      if (::send(client, data + done, piece, MSG_NOSIGNAL) != static_cast<ssize_t>(piece)) return false;
      done += piece;
      // About one piece in 16 is followed by a pause of 0..maxPauseMs ms.
      if (plan_.maxPauseMs > 0 && random() % 16 == 0) {
        ::poll(nullptr, 0, static_cast<int>(random() % static_cast<unsigned>(plan_.maxPauseMs + 1)));
      }
    }
    return true;
  };
  // A new connection: the last stamp again, then the frame that was cut.
  if (next_ > 0) {
    // The search starts at next_ - 1, the frames before the cut one, and resends only the nearest
    // frame whose second byte is 9.
    for (std::size_t i = next_; i-- > 0;) {
      if (plan_.frames[i][1] == 9) {
        if (!send(plan_.frames[i].data(), plan_.frames[i].size())) return false;
        break;
      }
    }
  }
  for (; next_ < plan_.frames.size(); ++next_) {
    const Bytes& frame = plan_.frames[next_];
    // Erasing the index cuts each listed frame once; on the next connection the same frame goes
    // out whole.
    if (plan_.dropInside.erase(next_) > 0) {
      // At most size - 2 bytes go out, so the closing FEND is never sent, and false is returned
      // whatever send gave.
      send(frame.data(), 1 + random() % (frame.size() - 2));
      return false;
    }
    if (!send(frame.data(), frame.size())) return false;
    // stop_ is checked after each frame so the destructor's join does not wait for the whole log.
    if (stop_) return false;
  }
  return true;
}

}  // namespace norvala::test
