// Filters a HexDump list of a million lines (a generated mixed log) and
// compares the time with writing out every line and searching it, the way
// the list would be filtered if it were held as text. Google Benchmark; the
// list is decoded afresh outside the timing before each filter.
// Usage: filter_bench [--benchmark_...] [LINES=1000000]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/decode/decoder_core.h"
#include "support/kiss_log_builder.h"
#include "support/mixed_log.h"

namespace {

// The hex dump list afresh, as File > Open leaves it.
void Refill(norvala::DecoderCore& core, const std::string& log) {
  core.BeginBatch();
  core.DecodeLogFile(log);
}

// The old way, for comparison: every line written out and searched.
void WrittenOut(benchmark::State& state, norvala::DecoderCore* core) {
  std::size_t kept = 0;
  std::string line;
  for (auto _ : state) {
    kept = 0;
    for (std::size_t row = 0; row < core->HexDumpCount(); ++row) {
      line.clear();
      core->AppendHexDumpLine(row, line);
      kept += line.find("COM") != std::string::npos;
    }
    benchmark::DoNotOptimize(kept);
  }
  state.counters["kept"] = static_cast<double>(kept);
}

// Texts typed one after the other into the filter box.
void Filter(benchmark::State& state, norvala::DecoderCore* core, const std::string& log,
            const std::vector<std::string>& typed) {
  for (auto _ : state) {
    state.PauseTiming();
    Refill(*core, log);
    state.ResumeTiming();
    for (const auto& text : typed) core->FilterHexDump(text);
  }
  state.counters["kept"] = static_cast<double>(core->HexDumpCount());
}

std::string Shown(const std::string& text) {
  std::string out;
  for (const char c : text) out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
  return '"' + out + '"';
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const std::uint64_t lines = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  norvala::test::TempDir dir;
  const std::string log = (dir / "filter.kss").string();
  // The mix averages about 133 bytes a data frame, timestamps included.
  norvala::test::WriteMixedLog(log, lines * 133);

  auto core = std::make_unique<norvala::DecoderCore>();
  Refill(*core, log);
  std::printf("hex dump list: %zu lines from a %.0f MB log\n", core->HexDumpCount(),
              static_cast<double>(std::filesystem::file_size(log)) / (1 << 20));
  benchmark::RegisterBenchmark("\"COM\" written out and searched", WrittenOut, core.get())
      ->Unit(benchmark::kMillisecond);

  // Single texts on the full list: tags, dump pieces starting on any of a
  // byte's three characters, a text found nowhere, the CR LF in every line.
  const std::vector<std::vector<std::string>> cases{
      {"C"}, {"COM"}, {"00 06 00 7A"}, {"6 00 7"}, {"FF FE FD FC"}, {"com"}, {"\r\n"}, {"C", "CO", "COM", "CO", "C", ""},
  };
  for (const auto& typed : cases) {
    const std::string name = typed.size() > 1 ? "typing C,O,M, deleting" : Shown(typed[0]);
    benchmark::RegisterBenchmark(name.c_str(), Filter, core.get(), log, typed)->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
