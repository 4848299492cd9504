// The floor under decoding: a bare KISS split that streams the file in
// 1 MiB blocks, finds FENDs and FESCs with memchr, de-escapes each frame into
// one buffer and keeps nothing (no lists, no decoding). Against it, the
// decoder's DecodeLogFile with every list kept, both on the same log in one run.
// Usage: split_bench [MEGABYTES=64] [LOG]

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/mixed_log.h"
#include "core/decoder_core.h"
#include "support/kiss_log_builder.h"

namespace {

double Seconds(const std::chrono::steady_clock::time_point& since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// This process's CPU seconds: on a shared machine the fairer clock.
double CpuNow() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct SplitResult {
  std::uint64_t frames = 0;
  std::uint64_t checksum = 0;  // keeps the de-escaped bytes live
};

SplitResult BareSplit(const std::string& path) {
  constexpr std::uint8_t kFend = 0xC0, kFesc = 0xDB;
  SplitResult r;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return r;
  std::vector<std::uint8_t> block(std::size_t{1} << 20);
  std::vector<std::uint8_t> frame(1 << 16);
  std::size_t length = 0;
  bool inFrame = false, escape = false;
  const auto endFrame = [&] {
    if (length > 0) {
      ++r.frames;
      r.checksum += frame[0] + length;
    }
    length = 0;
  };
  const auto put = [&](std::uint8_t b) {
    if (length < frame.size()) frame[length] = b;
    ++length;
  };
  for (;;) {
    const ssize_t got = ::read(fd, block.data(), block.size());
    if (got <= 0) break;
    const std::uint8_t* p = block.data();
    const std::uint8_t* const end = p + got;
    while (p < end) {
      if (!inFrame) {
        const void* f = std::memchr(p, kFend, static_cast<std::size_t>(end - p));
        if (f == nullptr) break;
        p = static_cast<const std::uint8_t*>(f) + 1;
        inFrame = true;
        continue;
      }
      if (escape) {
        escape = false;
        if (*p == 0xDC) {
          put(kFend);
          ++p;
          continue;
        }
        if (*p == 0xDD) {
          put(kFesc);
          ++p;
          continue;
        }
        put(kFesc);
      }
      // The run up to the next FEND, copied piece by piece between FESCs.
      const auto* fend = static_cast<const std::uint8_t*>(std::memchr(p, kFend, static_cast<std::size_t>(end - p)));
      const std::uint8_t* stop = fend ? fend : end;
      while (p < stop) {
        const auto* fesc = static_cast<const std::uint8_t*>(std::memchr(p, kFesc, static_cast<std::size_t>(stop - p)));
        const std::uint8_t* run = fesc ? fesc : stop;
        const std::size_t n = static_cast<std::size_t>(run - p);
        if (length < frame.size()) std::memcpy(frame.data() + length, p, std::min(n, frame.size() - length));
        length += n;
        p = run;
        if (fesc) {
          ++p;
          if (p == stop) {
            escape = true;
            break;
          }
          if (*p == 0xDC) {
            put(kFend);
            ++p;
          } else if (*p == 0xDD) {
            put(kFesc);
            ++p;
          } else {
            put(kFesc);
          }
        }
      }
      if (fend) {
        if (escape) put(kFesc);
        escape = false;
        endFrame();
        p = fend + 1;
      }
    }
  }
  ::close(fd);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 64;
  norvala::test::TempDir dir;
  const std::string log = argc > 2 ? argv[2] : (dir / "bench.kss").string();
  const std::uint64_t size = argc > 2 ? std::filesystem::file_size(log) : norvala::test::WriteMixedLog(log, megabytes << 20);
  const double mb = static_cast<double>(size) / (1 << 20);
  std::printf("log: %s, %.1f MB\n", log.c_str(), mb);

  // Alternating runs, best of five each, so that both meet the same load.
  double splitBest = 1e9, decodeBest = 1e9, splitCpu = 1e9, decodeCpu = 1e9;
  SplitResult split;
  std::uint64_t decoded = 0;
  for (int run = 0; run < 5; ++run) {
    auto t0 = std::chrono::steady_clock::now();
    double c0 = CpuNow();
    split = BareSplit(log);
    splitBest = std::min(splitBest, Seconds(t0));
    splitCpu = std::min(splitCpu, CpuNow() - c0);
    auto core = std::make_unique<norvala::DecoderCore>();
    core->BeginBatch();
    t0 = std::chrono::steady_clock::now();
    c0 = CpuNow();
    core->DecodeLogFile(log);
    decodeBest = std::min(decodeBest, Seconds(t0));
    decodeCpu = std::min(decodeCpu, CpuNow() - c0);
    decoded = core->FrameCount();
  }
  std::printf("bare KISS split: %.3f s, %.0f MB/s, %llu frames (checksum %llu)\n", splitBest, mb / splitBest,
              static_cast<unsigned long long>(split.frames), static_cast<unsigned long long>(split.checksum));
  std::printf("DecodeLogFile:   %.3f s, %.0f MB/s, %llu data frames listed\n", decodeBest, mb / decodeBest,
              static_cast<unsigned long long>(decoded));
  std::printf("CPU seconds: bare split %.3f, DecodeLogFile %.3f\n", splitCpu, decodeCpu);
  std::printf("decode / bare split: wall %.2f, CPU %.2f (aim: at most 4)\n", decodeBest / splitBest,
              decodeCpu / splitCpu);
  return 0;
}
