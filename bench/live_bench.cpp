// Frames per second that norvala-decode decodes live: a local server sends a
// generated log through a socket on 127.0.0.1 as fast as it can, and the
// program runs until it has decoded every data frame of it.
// Usage: live_bench [MEGABYTES=40] [RUNS=3]

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/mixed_log.h"
#include "core/decode/decoder_core.h"
#include "support/fake_tnc.h"
#include "support/kiss_log_builder.h"
#include "support/run_command.h"

namespace {

using Clock = std::chrono::steady_clock;

// Serves the bytes once to the first client, then waits for it to leave.
class OneShotServer {
 public:
  // The listener and the sending thread start at construction, so the port is ready before the
  // child is run.
  explicit OneShotServer(std::string bytes) : bytes_(std::move(bytes)) {
    listener_ = norvala::test::ListenOnLoopback(&port_, 1);
    thread_ = std::thread([this] {
      const int c = ::accept(listener_, nullptr, nullptr);
      if (c < 0) return;
      for (std::size_t done = 0; done < bytes_.size();) {
        const ssize_t w = ::send(c, bytes_.data() + done, bytes_.size() - done, MSG_NOSIGNAL);
        if (w <= 0) break;
        done += static_cast<std::size_t>(w);
      }
      char sink[64];
      pollfd p{c, POLLIN, 0};
      // After sending, drains the client until it closes or stays silent for 30 s, so the socket
      // is not closed while the client still reads.
      while (::poll(&p, 1, 30000) > 0 && ::recv(c, sink, sizeof sink, 0) > 0) {
      }
      ::close(c);
    });
  }
  // Blocks until the serving thread has finished, that is, until the client has left or the 30 s
  // wait has run out.
  ~OneShotServer() {
    thread_.join();
    ::close(listener_);
  }
  int port() const { return port_; }

 private:
  std::string bytes_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 40;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  norvala::test::TempDir dir;
  const auto log = dir / "mixed.kss";
  norvala::test::WriteMixedLog(log, megabytes << 20);
  // Decodes the log in-process first, only to learn how many data frames the live run must reach
  // before it stops.
  norvala::DecoderCore core;
  core.BeginBatch();
  core.DecodeLogFile(log.string());
  const auto frames = static_cast<std::uint64_t>(core.FramesInFile());
  const std::string bytes = norvala::test::ReadFile(log);
  std::printf("log: %.1f MB, %llu data frames\n", static_cast<double>(bytes.size()) / 1e6,
              static_cast<unsigned long long>(frames));

  // Two series of runs: decoding only, then decoding while recording to a file.
  for (const bool record : {false, true}) {
    std::vector<double> rates;
    for (int run = 0; run < runs; ++run) {
      // A new server each run, since one serves a single client only once.
      OneShotServer server(bytes);
      std::vector<std::string> args{"--connect", "127.0.0.1:" + std::to_string(server.port()), "--stop-after-frames",
                                    std::to_string(frames), "--stop-after-seconds", "300"};
      if (record) {
        // Removes the previous run's recording so that each run starts from no file.
        std::filesystem::remove(dir / "rec.kss");
        args.insert(args.end(), {"--record", (dir / "rec.kss").string()});
      }
      const auto start = Clock::now();
      const auto r = norvala::test::RunCommand(NORVALA_DECODE, args, dir.path());
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      // Success needs exit 0 and the frame-count stop message; stopping at the 300 s limit counts
      // as a failure.
      if (r.status != 0 || r.err.find("stopped after " + std::to_string(frames)) == std::string::npos) {
        std::fprintf(stderr, "live run failed: %s\n", r.err.c_str());
        return 1;
      }
      // The rate spans the whole process, startup and connection included.
      rates.push_back(static_cast<double>(frames) / seconds);
    }
    std::sort(rates.begin(), rates.end());
    // With an even number of runs, the upper of the two middle rates is printed.
    std::printf("norvala-decode --connect%s: %.0f frames/s (median of %d, whole process)\n",
                record ? " --record" : "", rates[rates.size() / 2], runs);
  }
  return 0;
}
