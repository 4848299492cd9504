// The floor under decoding: a bare KISS split that streams the file in
// 1 MiB blocks, finds FENDs and FESCs with memchr, de-escapes each frame into
// one buffer and keeps nothing (no lists, no decoding). Against it, the
// decoder's DecodeLogFile with every list kept, both on the same log in one
// run (Google Benchmark interleaves nothing, so repeat with
// --benchmark_repetitions on a loaded machine).
// Usage: split_bench [--benchmark_...] [MEGABYTES=64] [LOG]

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_log.h"
#include "core/decode/decoder_core.h"

namespace {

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

void Split(benchmark::State& state, const norvala::bench::BenchLog& log) {
  SplitResult r;
  for (auto _ : state) {
    r = BareSplit(log.path);
    benchmark::DoNotOptimize(r.checksum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.bytes));
  state.counters["frames"] = static_cast<double>(r.frames);
}

// The console table, then the CPU ratio of the decode to the split.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      const double cpu = run.cpu_accumulated_time / static_cast<double>(run.iterations);
      (run.benchmark_name().rfind("BareSplit", 0) == 0 ? split_ : decode_) = cpu;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (split_ > 0 && decode_ > 0) std::printf("DecodeLogFile / bare split, CPU: %.2f (aim: at most 3)\n", decode_ / split_);
  }

 private:
  double split_ = 0;
  double decode_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  norvala::test::TempDir dir;
  const auto log = norvala::bench::MakeBenchLog(argc, argv, dir);
  norvala::bench::PrintBenchLog(log);
  for (const auto& [name, fn] : {std::pair{"BareSplit", &Split}, std::pair{"DecodeLogFile", &norvala::bench::DecodeWholeLog}}) {
    benchmark::RegisterBenchmark(name, fn, log)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
