// Memory and stop time of norvala-decode --connect --sids while a TNC floods
// it with distinct EPS frames and the SiDS server (the test server on
// 127.0.0.1) answers at once: the queue grows far faster than it is sent.
// Samples the child's peak RSS (VmHWM) for S seconds, then sends SIGINT and
// times the exit.
// Usage: forward_flood_bench [SECONDS=20] [OUTBOX_MAX_BYTES]

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/fake_tnc.h"
#include "support/files.h"
#include "support/kiss_log_builder.h"
#include "support/test_http_server.h"

namespace {

// Returns the peak resident size in kB from /proc/<pid>/status, or -1 once the line cannot be
// read, as after the process has been reaped.
long VmHwmKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace norvala::test;
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
  const std::string maxBytes = argc > 2 ? argv[2] : "";
  TempDir dir;
  WriteFile(dir / "station.ini",
            std::string("[station]\ncallsign = N0CALL\nlatitude = 49.7\nlongitude = -8.9\nnorad_id = 99901\n"));
  TestHttpServer server;

  int port = 0;
  // The fake TNC's listener; ListenOnLoopback fills in the port the child is told to connect to.
  const int listener = ListenOnLoopback(&port, 1);
  std::atomic<bool> stop{false};
  std::atomic<unsigned long long> framesSent{0};
  // Serves the single connection the child makes; a failed accept, as after the shutdown at the
  // end, ends the thread at once.
  std::thread tnc([&] {
    const int c = ::accept(listener, nullptr, nullptr);
    if (c < 0) return;
    // Blocks of 4096 frames, each EPS frame with a counter of its own, so
    // that no two are the same frame.
    std::uint32_t n = 0;
    while (!stop) {
      KissLogBuilder block;
      for (int i = 0; i < 4096; ++i, ++n) {
        // The counter is split into two 16-bit halves at offsets 26 and 28, so frames stay
        // distinct for 2^32 frames.
        block.Frame(EpsFrame().S16LE(26, static_cast<std::int16_t>(n & 0xffff)).S16LE(28, static_cast<std::int16_t>(n >> 16)));
      }
      const Bytes& bytes = block.bytes();
      std::size_t at = 0;
      while (at < bytes.size() && !stop) {
        const ssize_t w = ::send(c, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        // A failed send, as when the child has gone, stops the flood for good.
        if (w <= 0) {
          stop = true;
          break;
        }
        at += static_cast<std::size_t>(w);
      }
      // Only whole blocks are counted, so a block cut short by stop is not included.
      if (at == bytes.size()) framesSent += 4096;
    }
    ::close(c);
  });

  const std::string address = "127.0.0.1:" + std::to_string(port);
  std::vector<std::string> args{NORVALA_DECODE, "--station", (dir / "station.ini").string(), "--outbox",
                                (dir / "outbox").string(), "--connect", address, "--sids", server.Url()};
  // Without a second argument the child runs with its own outbox limit.
  if (!maxBytes.empty()) args.insert(args.end(), {"--outbox-max-bytes", maxBytes});
  const std::string errPath = (dir / "stderr.txt").string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> argv2;
    for (auto& a : args) argv2.push_back(a.data());
    argv2.push_back(nullptr);
    // The child's stderr goes to a file that is read and echoed after it exits; stdout is
    // discarded.
    if (std::freopen(errPath.c_str(), "w", stderr) == nullptr) ::_exit(126);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) ::_exit(126);
    ::execv(NORVALA_DECODE, argv2.data());
    ::_exit(127);
  }
  long peakKb = 0;
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const long kb = VmHwmKb(pid);
    if (kb > peakKb) peakKb = kb;
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Prints roughly every 5 s: t × 5 counts 200 ms steps and 25 steps are 5 s; a step that drifts
    // past a multiple of 25 skips that line.
    if (static_cast<int>(t * 5) % 25 == 0) {
      std::printf("%5.1f s: peak RSS %.0f MB, %llu frames sent by the TNC, %zu forms received\n", t, peakKb / 1024.0,
                  framesSent.load(), server.Count());
      std::fflush(stdout);
    }
  }
  // A last sample just before SIGINT, since VmHWM can no longer be read once the child is reaped.
  const long beforeStop = VmHwmKb(pid);
  if (beforeStop > peakKb) peakKb = beforeStop;
  // Stop time runs from SIGINT to waitpid's return.
  const auto stopped = std::chrono::steady_clock::now();
  ::kill(pid, SIGINT);
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double stopSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped).count();
  stop = true;
  ::shutdown(listener, SHUT_RDWR);
  tnc.join();
  ::close(listener);

  std::uintmax_t journalBytes = 0;
  // Journal files in the outbox give the bytes queued on disk at the end.
  for (const auto& f : std::filesystem::directory_iterator(dir / "outbox")) {
    if (f.path().extension() == ".journal") journalBytes += f.file_size();
  }
  const std::string err = ReadFile(errPath);
  std::printf("%d s flood of distinct EPS frames with --sids: %llu frames sent by the TNC, %zu forms received, "
              "journal %.1f MB, peak RSS %.0f MB, stop %.2f s, exit %d\n",
              seconds, framesSent.load(), server.Count(), journalBytes / 1e6, peakKb / 1024.0, stopSeconds,
              WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status));
  std::fputs(err.c_str(), stdout);
  // Fails only when the child was ended by a signal; a nonzero exit status still returns 0.
  return WIFEXITED(status) ? 0 : 1;
}
