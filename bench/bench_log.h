#pragma once
// The generated log the micro benchmarks share: written once per process,
// its size in MiB the first argument left after Google Benchmark's flags.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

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

}  // namespace norvala::bench
