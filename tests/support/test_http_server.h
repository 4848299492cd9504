#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for forwarding tests: a SiDS server,
// or an InfluxDB v2 write endpoint. It records every request and answers as
// a test tells it: a status, a dropped connection, or a stall past the
// client's timeout. Connections are kept alive; one thread each.

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace norvala::test {

struct HttpSeen {
  std::string method;
  std::string target;                         // "/sids?x=1"
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  int connection = 0;  // which accepted connection brought it (1, 2, ...)
};

// How the server answers one request: an HTTP status (201, 400, 429, 500),
// or kDrop (close without an answer) or kStall (answer nothing until the
// client gives up).
struct HttpReply {
  static constexpr int kDrop = -1;
  static constexpr int kStall = -2;
  int status = 201;
  std::string body;
  int delayMs = 0;  // before answering
};

class TestHttpServer {
 public:
  // decide gets each request and its number (0 for the first); by default 201.
  using Decide = std::function<HttpReply(const HttpSeen& request, std::size_t index)>;
  explicit TestHttpServer(Decide decide = {});
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  int port() const { return port_; }
  std::string Url(const std::string& path = "/sids") const;
  void SetDecide(Decide decide);
  // More header lines for every answer, each ending in "\r\n" ("Location: ...\r\n").
  void SetHeaders(std::string headers);

  // Every request that arrived whole, answered or not, in arrival order.
  std::vector<HttpSeen> Requests() const;
  std::size_t Count() const;
  // The bodies of the requests answered with a 2xx.
  std::vector<std::string> Acknowledged() const;
  // The most requests that were being answered at one time.
  int MostAtOnce() const { return mostAtOnce_.load(); }
  int Connections() const { return connections_.load(); }

 private:
  void Accept();
  void Serve(int client, int connection);

  int listener_ = -1;
  int port_ = 0;
  mutable std::mutex mutex_;
  Decide decide_;
  std::string headers_;
  std::vector<HttpSeen> requests_;
  std::vector<std::string> acknowledged_;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::atomic<int> atOnce_{0};
  std::atomic<int> mostAtOnce_{0};
  std::vector<std::thread> threads_;
  std::mutex threadsMutex_;
  std::thread acceptor_;
};

// One plain HTTP/1.1 request to 127.0.0.1:port (Connection: close); the
// status and the body, or nothing when no answer came within timeoutMs.
struct HttpResult {
  int status = 0;
  std::string body;
};
[[nodiscard]] std::optional<HttpResult> HttpCall(int port, const std::string& method, const std::string& target,
                                                 const std::string& body = {}, int timeoutMs = 5000);

}  // namespace norvala::test
