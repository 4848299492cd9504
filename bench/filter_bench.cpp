// Filters a HexDump list of a million lines (a generated mixed log) and
// compares the time with writing out every line and searching it, the way
// the list would be filtered if it were held as text.
// Usage: filter_bench [LINES=1000000]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_logs.h"
#include "core/decoder_core.h"
#include "support/kiss_log_builder.h"

namespace {

double Millis(const std::chrono::steady_clock::time_point& since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// List6 afresh, as File > Open leaves it.
void Refill(norvala::DecoderCore& core, const std::string& log) {
  core.BeginBatch();
  core.DecodeLogFile(log);
}

std::string Shown(const std::string& text) {
  std::string out;
  for (const char c : text) out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
  return '"' + out + '"';
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t lines = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  norvala::test::TempDir dir;
  const std::string log = (dir / "filter.kss").string();
  // The mix averages about 133 bytes a data frame, timestamps included.
  norvala::bench::WriteMixedLog(log, lines * 133);

  auto core = std::make_unique<norvala::DecoderCore>();
  Refill(*core, log);
  std::printf("List6: %zu lines from a %.0f MB log\n", core->HexDumpCount(),
              static_cast<double>(std::filesystem::file_size(log)) / (1 << 20));

  // The old way, for comparison: every line written out and searched.
  {
    double best = 1e18;
    std::size_t kept = 0;
    for (int run = 0; run < 3; ++run) {
      const auto t0 = std::chrono::steady_clock::now();
      std::string line;
      kept = 0;
      for (std::size_t row = 0; row < core->HexDumpCount(); ++row) {
        line.clear();
        core->AppendHexDumpLine(row, line);
        kept += line.find("COM") != std::string::npos;
      }
      best = std::min(best, Millis(t0));
    }
    std::printf("%-24s %9.1f ms  %8zu kept  (lines written out and searched)\n", "\"COM\"", best, kept);
  }

  // Single texts on the full list: tags, dump pieces starting on any of a
  // byte's three characters, a text found nowhere, the CR LF in every line.
  const std::vector<std::vector<std::string>> cases{
      {"C"}, {"COM"}, {"00 06 00 7A"}, {"6 00 7"}, {"FF FE FD FC"}, {"com"}, {"\r\n"}, {"C", "CO", "COM", "CO", "C", ""},
  };
  for (const auto& typed : cases) {
    double best = 1e18;
    std::size_t kept = 0;
    for (int run = 0; run < 3; ++run) {
      Refill(*core, log);
      const auto t0 = std::chrono::steady_clock::now();
      for (const auto& text : typed) core->FilterHexDump(text);
      best = std::min(best, Millis(t0));
      kept = core->HexDumpCount();
    }
    std::string name = Shown(typed[0]);
    if (typed.size() > 1) name = "typing C,O,M, deleting";
    std::printf("%-24s %9.1f ms  %8zu kept\n", name.c_str(), best, kept);
  }
  return 0;
}
