// Decodes a generated log through DecodeLogFile with every list kept, and
// compares the throughput with `xxd -p` hex-dumping the same file.
// Usage: decode_bench [MEGABYTES=64] [LOG]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench_logs.h"
#include "core/decoder_core.h"
#include "support/kiss_log_builder.h"

namespace {

double Seconds(const std::chrono::steady_clock::time_point& since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 64;
  norvala::test::TempDir dir;
  const std::string log = argc > 2 ? argv[2] : (dir / "bench.kss").string();
  std::uint64_t size = 0;
  if (argc > 2) {
    size = std::filesystem::file_size(log);
  } else {
    size = norvala::bench::WriteMixedLog(log, megabytes << 20);
  }
  const double mb = static_cast<double>(size) / (1 << 20);
  std::printf("log: %s, %.1f MB\n", log.c_str(), mb);

  double best = 1e9;
  std::size_t frames = 0;
  for (int run = 0; run < 3; ++run) {
    auto core = std::make_unique<norvala::DecoderCore>();
    core->BeginBatch();
    const auto t0 = std::chrono::steady_clock::now();
    core->DecodeLogFile(log);
    best = std::min(best, Seconds(t0));
    frames = core->FrameCount();
  }
  std::printf("DecodeLogFile: %.3f s, %.0f MB/s, %zu data frames listed\n", best, mb / best, frames);

  // The same file through xxd -p, best of three.
  const std::string cmd = "xxd -p '" + log + "' > /dev/null";
  double xxdBest = 1e9;
  for (int run = 0; run < 3; ++run) {
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(cmd.c_str()) != 0) {
      std::printf("xxd -p: not available\n");
      return 0;
    }
    xxdBest = std::min(xxdBest, Seconds(t0));
  }
  std::printf("xxd -p: %.3f s, %.0f MB/s\n", xxdBest, mb / xxdBest);
  std::printf("decode / xxd speed: %.2f\n", xxdBest / best);
  return 0;
}
