// Peak memory of norvala-decode --connect while a TNC floods it with
// one-byte frames (C0 00 repeated) for S seconds: a live session keeps the
// newest frames only, so the peak stays flat however long it runs.
// Usage: live_flood_bench [SECONDS=30]

#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/fake_tnc.h"

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
  int port = 0;
  const int listener = norvala::test::ListenOnLoopback(&port, 1);
  std::atomic<bool> stop{false};
  std::atomic<unsigned long long> sent{0};
  std::thread server([&] {
    const int c = ::accept(listener, nullptr, nullptr);
    if (c < 0) return;
    std::string block;
    for (int i = 0; i < 32768; ++i) block += std::string("\xC0\x00", 2);
    while (!stop) {
      const ssize_t w = ::send(c, block.data(), block.size(), MSG_NOSIGNAL);
      if (w <= 0) break;
      sent += static_cast<unsigned long long>(w);
    }
    ::close(c);
  });

  const std::string address = "127.0.0.1:" + std::to_string(port);
  const std::string limit = std::to_string(seconds);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl(NORVALA_DECODE, NORVALA_DECODE, "--connect", address.c_str(), "--stop-after-seconds", limit.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  stop = true;
  ::shutdown(listener, SHUT_RDWR);
  server.join();
  ::close(listener);
  std::printf("%d s flood of one-byte frames: %.1f MB sent, exit %d, peak RSS %.0f MB\n", seconds,
              static_cast<double>(sent) / 1e6, WIFEXITED(status) ? WEXITSTATUS(status) : -1,
              static_cast<double>(usage.ru_maxrss) / 1024.0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
