/*
 * A loopback HTTP server and client for tests. The constructor opens the listener and starts an
 * accept thread, which polls every 50 ms and starts one Serve thread per connection. Serve parses
 * each request on its connection in turn, records it under mutex_, asks the Decide callback for a
 * reply, then answers, delays, stalls or drops; atOnce_ and mostAtOnce_ track how many requests
 * are handled together. The destructor sets stop_, which every polling loop checks, and joins the
 * threads. HttpCall sends one form request and collects the reply.
 */
#include "support/test_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>

#include "support/fake_tnc.h"

namespace norvala::test {

namespace {

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 429: return "Too Many Requests";
    // Any status not listed, such as 503, gets this text.
    default: return "Internal Server Error";
  }
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

TestHttpServer::TestHttpServer(Decide decide) : decide_(std::move(decide)) {
  listener_ = ListenOnLoopback(&port_, 64);
  acceptor_ = std::thread([this] { Accept(); });
}

TestHttpServer::~TestHttpServer() {
  // The acceptor is joined before the connection threads, so no thread is added to threads_ while
  // they are being joined; each Serve loop notices stop_ within one 50 ms poll.
  stop_ = true;
  if (acceptor_.joinable()) acceptor_.join();
  {
    std::lock_guard lock(threadsMutex_);
    for (auto& t : threads_) t.join();
  }
  ::close(listener_);
}

std::string TestHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void TestHttpServer::SetHeaders(std::string headers) {
  std::lock_guard lock(mutex_);
  headers_ = std::move(headers);
}

void TestHttpServer::SetDecide(Decide decide) {
  std::lock_guard lock(mutex_);
  decide_ = std::move(decide);
}

std::vector<HttpSeen> TestHttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t TestHttpServer::Count() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

std::vector<std::string> TestHttpServer::Acknowledged() const {
  std::lock_guard lock(mutex_);
  return acknowledged_;
}

void TestHttpServer::Accept() {
  while (!stop_) {
    pollfd p{listener_, POLLIN, 0};
    // The 50 ms timeout lets the loop check stop_ even when no client connects.
    if (::poll(&p, 1, 50) <= 0) continue;
    // SOCK_CLOEXEC keeps the client socket out of programs this process starts with exec.
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    // Connections are numbered from 1, in the order they are accepted.
    const int connection = ++connections_;
    std::lock_guard lock(threadsMutex_);
    threads_.emplace_back([this, client, connection] { Serve(client, connection); });
  }
}

void TestHttpServer::Serve(int client, int connection) {
  std::string in;
  char block[16384];
  // Reads until `have` returns true; false when the client left or the server stops.
  const auto readUntil = [&](auto have) {
    while (!have()) {
      pollfd p{client, POLLIN, 0};
      if (stop_) return false;
      if (::poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = ::recv(client, block, sizeof block, 0);
      if (n <= 0) return false;
      in.append(block, static_cast<std::size_t>(n));
    }
    return true;
  };
  // One connection can carry several requests; bytes past one request's body stay in `in` for the
  // next request.
  for (;;) {
    if (!readUntil([&] { return in.find("\r\n\r\n") != std::string::npos; })) break;
    const std::size_t headEnd = in.find("\r\n\r\n");
    HttpSeen seen;
    seen.connection = connection;
    const std::string head = in.substr(0, headEnd);
    in.erase(0, headEnd + 4);
    std::size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const auto sp1 = requestLine.find(' ');
    const auto sp2 = requestLine.rfind(' ');
    seen.method = requestLine.substr(0, sp1);
    // The method runs to the first space and the target lies between the first and last spaces:
    // "POST /api/x HTTP/1.1" gives "POST" and "/api/x".
    seen.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    while (lineEnd != std::string::npos && lineEnd < head.size()) {
      const std::size_t start = lineEnd + 2;
      lineEnd = head.find("\r\n", start);
      const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
      const auto colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      // Header names are lower-cased and leading spaces are dropped from values; a later duplicate
      // header replaces an earlier one.
      seen.headers[Lower(line.substr(0, colon))] = value;
    }
    const std::size_t length =
        seen.headers.count("content-length") ? std::stoul(seen.headers["content-length"]) : 0;
    // Any Expect header gets 100 Continue before the body is read.
    if (seen.headers.count("expect")) {
      const std::string goOn = "HTTP/1.1 100 Continue\r\n\r\n";
      ::send(client, goOn.data(), goOn.size(), MSG_NOSIGNAL);
    }
    if (!readUntil([&] { return in.size() >= length; })) break;
    seen.body = in.substr(0, length);
    in.erase(0, length);

    const int now = ++atOnce_;
    // Raises the recorded maximum to now unless another thread already set a larger one; a failed
    // compare_exchange_weak reloads most, and the loop tries again.
    for (int most = mostAtOnce_.load(); now > most && !mostAtOnce_.compare_exchange_weak(most, now);) {
    }
    HttpReply reply;
    std::string headers;
    {
      std::lock_guard lock(mutex_);
      const std::size_t index = requests_.size();
      requests_.push_back(seen);
      // The request is recorded before the reply is chosen, so stalled and dropped requests still
      // appear in Requests(); index is the request's position there.
      if (decide_) reply = decide_(seen, index);
      // The headers are copied under the lock, so a SetHeaders call during this reply affects only
      // later requests. They go in verbatim after the status line, so each must end with CR LF.
      headers = headers_;
    }
    // The sleep happens outside the lock, so other connections are answered in the meantime.
    if (reply.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
    if (reply.status == HttpReply::kStall) {
      // Silent until the client hangs up (its timeout) or the server stops.
      readUntil([] { return false; });
      --atOnce_;
      break;
    }
    if (reply.status == HttpReply::kDrop) {
      --atOnce_;
      break;
    }
    // Only bodies answered with a 2xx status count as acknowledged.
    if (reply.status >= 200 && reply.status < 300) {
      std::lock_guard lock(mutex_);
      acknowledged_.push_back(seen.body);
    }
    const std::string answer = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) +
                               "\r\n" + headers + "Content-Type: text/plain\r\nContent-Length: " +
                               std::to_string(reply.body.size()) + "\r\n\r\n" + reply.body;
    --atOnce_;
    // A short send ends the connection.
    if (::send(client, answer.data(), answer.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(answer.size())) break;
  }
  ::close(client);
}

std::optional<HttpResult> HttpCall(int port, const std::string& method, const std::string& target,
                                   const std::string& body, int timeoutMs) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  // Connection: close asks the server to close after its reply, which is how the read loop below
  // can finish before the deadline.
  const std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                              "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n" + body;
  std::string in;
  bool ok = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  char block[16384];
  // Reads until the peer closes, recv fails or the deadline passes, polling every 50 ms.
  while (ok && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = ::recv(fd, block, sizeof block, 0);
    if (n <= 0) break;
    in.append(block, static_cast<std::size_t>(n));
  }
  ::close(fd);
  const auto headEnd = in.find("\r\n\r\n");
  // Returns nullopt for a failed send, a reply under 12 bytes, or a reply without a blank line
  // after its head.
  if (!ok || in.size() < 12 || headEnd == std::string::npos) return std::nullopt;
  HttpResult result;
  // Characters 9 to 11 of "HTTP/1.1 200 OK" are "200".
  result.status = std::atoi(in.substr(9, 3).c_str());
  std::string rest = in.substr(headEnd + 4);
  if (Lower(in.substr(0, headEnd)).find("transfer-encoding: chunked") != std::string::npos) {
    // Chunk sizes in hex, each chunk followed by CR LF.
    std::size_t at = 0;
    while (at < rest.size()) {
      const auto lineEnd = rest.find("\r\n", at);
      if (lineEnd == std::string::npos) break;
      // For example, "5\r\nhello\r\n0\r\n\r\n" appends "hello", moves at to 10, and stops at the
      // chunk of size 0.
      const std::size_t size = std::stoul(rest.substr(at, lineEnd - at), nullptr, 16);
      if (size == 0) break;
      result.body += rest.substr(lineEnd + 2, size);
      at = lineEnd + 2 + size + 2;
    }
  } else {
    // Without chunked encoding, the body is everything after the head, as received.
    result.body = rest;
  }
  return result;
}

}  // namespace norvala::test
