// A SatNOGS DB export decoded against KISS logs of the same frames: the data
// frames of a generated mixed log (those a SiDS upload can carry, 2 to 512
// bytes), four a second, written as an export (newest first, so read from
// its last line), as a KISS log with a text stamp before every frame (what
// the export reads as, and how gr-satellites records), and as a KISS log
// with a stamp only where the second changes (a station's log). Each is
// decoded by DecodeLogFile into a new core with every list kept, the three
// in turn RUNS times, so that all meet the same load; the medians of wall and
// CPU time and the ratios are printed. The goal: the export within 2 × the
// KISS decode of the same frames.
// Usage: export_bench [MEGABYTES=64] [RUNS=7] [DIR]   (MEGABYTES of the mixed
// log; the three logs are kept in DIR when it is given, for a measure of a
// whole run's memory such as /usr/bin/time -f %M norvala-decode DIR/pass.txt)

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/decode/decoder_core.h"
#include "kiss/kiss_framer.h"
#include "support/kiss_log_builder.h"
#include "support/mixed_log.h"
#include "support/satnogs_export_writer.h"

namespace {

using Clock = std::chrono::steady_clock;
using norvala::test::Bytes;

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Log {
  Log(const char* n, std::string p) : name(n), path(std::move(p)) {}
  const char* name;
  std::string path;
  std::vector<double> wall, cpu;
  std::size_t frames = 0;
};

void Decode(Log& log) {
  auto core = std::make_unique<norvala::DecoderCore>();
  core->BeginBatch();
  const double cpu = CpuSeconds();
  const auto start = Clock::now();
  const norvala::FileResult r = core->DecodeLogFile(log.path);
  log.frames = core->FrameCount();
  // Handing the lists back is part of a run, as in decode_bench.
  core.reset();
  log.wall.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  log.cpu.push_back(CpuSeconds() - cpu);
  if (!r.read.ok()) {
    std::fprintf(stderr, "export_bench: cannot read %s: %s\n", log.path.c_str(), r.read.error().c_str());
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 64;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  norvala::test::TempDir temp;
  const std::filesystem::path dir = argc > 3 ? std::filesystem::path(argv[3]) : temp.path();
  std::filesystem::create_directories(dir);
  const auto mixed = temp / "mixed.kss";
  norvala::test::WriteMixedLog(mixed, megabytes << 20);

  // The mixed log's data frames that a SiDS upload carries, four a second.
  norvala::test::ExportedPass pass;
  {
    std::ifstream in(mixed, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    norvala::BasicKissFramer<513> framer;
    std::time_t second = 1710374400;  // 2024-03-14 00:00:00 UTC
    framer.Feed(bytes.data(), bytes.size(), [&](const std::uint8_t* head, std::uint64_t length) {
      if (head[0] != 0 || length < 2 || length > 513) return;
      std::tm utc{};
      const std::time_t at = second + static_cast<std::time_t>(pass.frames.size() / 4);
      gmtime_r(&at, &utc);
      char t[32];
      std::strftime(t, sizeof t, "%Y-%m-%d %H:%M:%S", &utc);
      pass.Add(t, Bytes(head, head + length));
    });
  }
  Log exported{"SatNOGS export (newest first)", (dir / "pass.txt").string()};
  Log stamped{"KISS, a stamp before every frame", (dir / "stamped.kss").string()};
  Log seconds{"KISS, a stamp where the second changes", (dir / "seconds.kss").string()};
  {
    std::ofstream(exported.path, std::ios::binary) << pass.Export();
    pass.Kiss().WriteTo(stamped.path);
    norvala::test::KissLogBuilder log;
    std::string last;
    for (const auto& f : pass.frames) {
      if (f.time != last) log.Utc(norvala::test::StampOfExportTime(f.time));
      last = f.time;
      log.Frame(f.bytes);
    }
    log.WriteTo(seconds.path);
  }
  std::vector<Log*> logs{&exported, &stamped, &seconds};
  for (const Log* l : logs) {
    std::printf("%-40s %8.1f MB\n", l->name, static_cast<double>(std::filesystem::file_size(l->path)) / (1 << 20));
  }
  std::printf("%zu data frames, %d runs each, in turn\n", pass.frames.size(), runs);
  for (Log* l : logs) Decode(*l);  // the page cache warmed, not counted
  for (Log* l : logs) l->wall.clear(), l->cpu.clear();
  for (int r = 0; r < runs; ++r) {
    for (Log* l : logs) Decode(*l);
  }
  for (const Log* l : logs) {
    std::printf("%-40s median %.3f s wall, %.3f s CPU (%zu frames listed)\n", l->name, Median(l->wall), Median(l->cpu),
                l->frames);
  }
  for (const Log* k : {&stamped, &seconds}) {
    std::printf("export / %-31s %.2f wall, %.2f CPU\n", k->name, Median(exported.wall) / Median(k->wall),
                Median(exported.cpu) / Median(k->cpu));
  }
  return 0;
}
