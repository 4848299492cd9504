// DecodeLogFile on a generated log with every list kept, a new core per run
// as File > Open has it. Google Benchmark; the whole-process comparison with
// `xxd -p` is bench/ratio.sh.
// Usage: decode_bench [--benchmark_...] [MEGABYTES=64] [LOG]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "bench_log.h"
#include "core/decoder_core.h"

namespace {

void DecodeLogFile(benchmark::State& state, const norvala::bench::BenchLog& log) {
  std::size_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto core = std::make_unique<norvala::DecoderCore>();
    core->BeginBatch();
    state.ResumeTiming();
    core->DecodeLogFile(log.path);
    frames = core->FrameCount();
    benchmark::DoNotOptimize(frames);
    // Handing the lists back is part of a run too.
    core.reset();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.bytes));
  state.counters["frames"] = static_cast<double>(frames);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  norvala::test::TempDir dir;
  const auto log = norvala::bench::MakeBenchLog(argc, argv, dir);
  std::printf("log: %s, %.1f MB\n", log.path.c_str(), static_cast<double>(log.bytes) / (1 << 20));
  benchmark::RegisterBenchmark("DecodeLogFile", DecodeLogFile, log)
      ->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime()
      ->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
