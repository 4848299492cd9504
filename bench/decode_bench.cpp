// DecodeLogFile on a generated log with every list kept, a new core per run
// as File > Open has it. Google Benchmark; the whole-process comparison with
// `xxd -p` is bench/ratio.sh.
// Usage: decode_bench [--benchmark_...] [MEGABYTES=64] [LOG]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "bench_log.h"
#include "core/decode/decoder_core.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  norvala::test::TempDir dir;
  const auto log = norvala::bench::MakeBenchLog(argc, argv, dir);
  norvala::bench::PrintBenchLog(log);
  benchmark::RegisterBenchmark("DecodeLogFile", norvala::bench::DecodeWholeLog, log)
      ->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime()
      ->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
