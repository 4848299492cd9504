// Frames per second norvala-decode sends to a SiDS server on 127.0.0.1 (the
// test server, answering 201 at once), the outbox synced as it goes; then
// the same log again, when every frame is known and nothing is sent.
// Usage: forward_bench [MEGABYTES=2]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/files.h"
#include "support/kiss_log_builder.h"
#include "support/mixed_log.h"
#include "support/run_command.h"
#include "support/test_http_server.h"

int main(int argc, char** argv) {
  using namespace norvala::test;
  const double megabytes = argc > 1 ? std::atof(argv[1]) : 2;
  TempDir dir;
  WriteMixedLog(dir / "bench.kss", static_cast<std::uint64_t>(megabytes * 1e6));
  WriteFile(dir / "station.ini",
            std::string("[station]\ncallsign = N0CALL\nlatitude = 49.7\nlongitude = -8.9\nnorad_id = 99901\n"));
  TestHttpServer server;
  const std::vector<std::string> args{NORVALA_DECODE, "--station", (dir / "station.ini").string(), "--outbox",
                                      (dir / "outbox").string(), "--sids", server.Url(), (dir / "bench.kss").string()};
  for (const char* pass : {"first run", "same log again"}) {
    const std::size_t before = server.Count();
    const auto start = std::chrono::steady_clock::now();
    const CommandOutcome r = RunCommand(args, dir.path(), {}, std::chrono::seconds(3600));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::size_t sent = server.Count() - before;
    std::printf("%s: exit %d, %zu frames sent in %.2f s (%.0f frames/s)\n", pass, r.status, sent, seconds,
                sent / seconds);
    if (r.status != 0) std::fputs(r.err.c_str(), stderr);
  }
  return 0;
}
