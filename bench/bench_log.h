#pragma once
// The generated log the micro benchmarks share: written once per process,
// its size in MiB the first argument left after Google Benchmark's flags.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/decode/decoder_core.h"
#include "support/kiss_log_builder.h"
#include "support/mixed_log.h"

namespace norvala::bench {

struct BenchLog {
  std::string path;
  std::uint64_t bytes = 0;
};

// argv[1] (MiB, default 64) and argv[2] (an existing log to use instead).
inline BenchLog MakeBenchLog(int argc, char** argv, const test::TempDir& dir, std::uint64_t defaultMegabytes = 64) {
  const std::uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : defaultMegabytes;
  if (argc > 2) return {argv[2], std::filesystem::file_size(argv[2])};
  const std::string path = (dir / "bench.kss").string();
  return {path, test::WriteMixedLog(path, megabytes << 20)};
}

inline void PrintBenchLog(const BenchLog& log) {
  std::printf("log: %s, %.1f MB\n", log.path.c_str(), static_cast<double>(log.bytes) / (1 << 20));
}

// DecodeLogFile of the whole log into a fresh core per iteration; handing
// the lists back is part of a run too.
inline void DecodeWholeLog(benchmark::State& state, const BenchLog& log) {
  std::size_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto core = std::make_unique<DecoderCore>();
    core->BeginBatch();
    state.ResumeTiming();
    core->DecodeLogFile(log.path);
    frames = core->FrameCount();
    benchmark::DoNotOptimize(frames);
    core.reset();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.bytes));
  state.counters["frames"] = static_cast<double>(frames);
}

}  // namespace norvala::bench
