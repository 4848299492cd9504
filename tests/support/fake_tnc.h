#pragma once
// A small fake TNC: a KISS TCP server on 127.0.0.1 that sends the frames of a
// log in random pieces with pauses, drops the link in the middle of chosen
// frames and, on the next connection, goes on from the start of the cut frame
// (after the last timestamp frame sent, as a stamping TNC would).

#include <atomic>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

#include "support/kiss_log_builder.h"

namespace norvala::test {

// A listening TCP socket on 127.0.0.1 at a port the system chose, which goes
// to *port. Throws when the system refuses.
[[nodiscard]] int ListenOnLoopback(int* port, int backlog = 4);

// The frames of a log that the KISS log builder wrote, each FEND .. FEND.
std::vector<Bytes> SplitFrames(const Bytes& log);

struct FakeTncPlan {
  std::vector<Bytes> frames;
  std::set<std::size_t> dropInside;  // frame indexes cut once by a dropped link
  std::size_t maxPiece = 1;          // pieces of 1 .. maxPiece bytes
  int maxPauseMs = 3;                // now and then a pause of up to this
  unsigned seed = 1;
  int lifetimeSeconds = 60;          // the server ends by itself after this
};

class FakeTnc {
 public:
  explicit FakeTnc(FakeTncPlan plan);
  ~FakeTnc();
  FakeTnc(const FakeTnc&) = delete;
  FakeTnc& operator=(const FakeTnc&) = delete;

  int port() const { return port_; }
  int connections() const { return connections_.load(); }
  // Every frame went out whole.
  bool allSent() const { return allSent_.load(); }

 private:
  void Serve();
  // Sends frames from next_ on; false when the link was dropped or lost.
  bool SendFrames(int client);

  FakeTncPlan plan_;
  int listener_ = -1;
  int port_ = 0;
  std::size_t next_ = 0;
  std::atomic<int> connections_{0};
  std::atomic<bool> allSent_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace norvala::test
