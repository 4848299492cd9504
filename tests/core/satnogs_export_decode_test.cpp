// SatNOGS DB's frame exports through the core: an export decodes as the
// KISS log of a text stamp and a data frame per line would, its rows are
// read again from its lines' digits, and a cancelled batch reads it again as
// far as it was decoded.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/decode/batch_run.h"
#include "core/decode/decoder_core.h"
#include "core/health/log_report.h"
#include "core/out/batch_json.h"
#include "support/files.h"
#include "support/kiss_log_builder.h"
#include "support/satnogs_export_writer.h"

namespace norvala {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::ExportedPass;
using test::TempDir;

// Every frame the core hands a sink, stamps included, as text.
class FrameTrace : public RecordSink {
 public:
  std::vector<std::string> lines;
  void OnFrame(const RecordPlace& at, const FrameSeen& f) override {
    std::ostringstream line;
    line << (f.timestamp ? "stamp " : "data ") << at.frame << ' ' << at.timeText << ' ' << f.length << ' ' << f.tests
         << ' ' << static_cast<int>(f.tag) << ' ';
    for (std::uint64_t i = 0; i < std::min<std::uint64_t>(f.length, 512); ++i) line << static_cast<int>(f.head[i]) << ',';
    lines.push_back(line.str());
  }
  void OnCamChunk(const RecordPlace& at, const CamChunkSeen& c) override {
    lines.push_back("chunk " + std::to_string(at.frame) + " " + std::string(c.line));
  }
  void OnRequest(const RecordPlace& at, const RequestSeen& r) override {
    lines.push_back("request " + std::to_string(at.frame) + " " + std::string(r.line));
  }
};

struct Decoded {
  std::string json;
  std::vector<std::string> trace;
  ReportCounts counts;
  std::vector<std::int16_t> cells;
  FileResult result;
};

Decoded DecodeFile(const fs::path& path) {
  DecoderCore core;
  FrameTrace trace;
  LogReportSink report;
  RecordSinks sinks;
  sinks.Add(&trace);
  sinks.Add(&report);
  core.SetRecordSink(&sinks);
  core.BeginBatch();
  core.SetCurrentLogPath(path.string());
  Decoded d;
  d.result = core.DecodeLogFile(path.string());
  EXPECT_TRUE(d.result.read.ok()) << d.result.read.error();
  // The same name for both files: the JSON shows only what was decoded.
  BatchFile file{"pass", d.result, core.FramesInFile()};
  std::ostringstream json;
  WriteBatchJson(core, {file}, json);
  d.json = json.str();
  d.trace = std::move(trace.lines);
  d.counts = report.Report().files.at(0).counts;
  d.cells.assign(core.Images().Cells().begin(), core.Images().Cells().end());
  EXPECT_EQ(core.TakeChangedLog(), "");
  return d;
}

Bytes Counting(std::size_t n, std::uint8_t from) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(from + 7 * i);
  return b;
}

// A pass with every kind of frame: several a second, seconds without one,
// a gap of minutes, a new month, FEND and FESC bytes, frames too short for
// the tests, a frame of 512 bytes after its command byte, a chunk twice,
// and more frames than one run of the frame list holds.
ExportedPass MixedPass() {
  ExportedPass pass;
  std::array<std::uint16_t, 160> pixels{};
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint16_t>(i * 5 % 1024);
  int second = 0;
  const auto at = [&second](int minute = 0) {
    char t[32];
    std::snprintf(t, sizeof t, "2024-03-31 23:%02d:%02d", 50 + minute + second / 60, second % 60);
    return std::string(t);
  };
  for (int k = 0; k < 40; ++k, second += k % 3 == 0 ? 0 : 2) {
    pass.Add(at(), test::EpsFrame().S16LE(26, static_cast<std::int16_t>(k * 31)).bytes());
    pass.Add(at(), test::ComFrame().Set(30, static_cast<std::uint8_t>(k)).bytes());
    pass.Add(at(), test::CamFrameOfPixels(static_cast<std::uint8_t>(1 + k % 3), 160u * static_cast<unsigned>(k), pixels).bytes());
  }
  pass.Add(at(), test::CamFrameOfPixels(1, 0, pixels).bytes());  // again
  pass.Add(at(5), test::CdhsFrame().bytes()).Add(at(5), test::Com2Frame().bytes());
  pass.Add(at(5), test::AdcsAFrame().bytes()).Add(at(5), test::AdcsBFrame().bytes()).Add(at(5), test::TlmFrame().bytes());
  pass.Add(at(5), Bytes{0x00, 0xC0, 0xDB, 0xDB, 0xDC, 0xC0});
  pass.Add(at(5), Bytes{0x00, 0x01});
  Bytes longest = Counting(513, 3);
  longest[0] = 0;
  pass.Add(at(5), longest);
  pass.Add("2024-04-01 00:00:01", test::EpsFrame().bytes());
  return pass;
}

TEST(SatnogsExportDecode, AnExportDecodesAsTheKissLogOfItsLines) {
  TempDir dir;
  const ExportedPass pass = MixedPass();
  const Decoded want = DecodeFile(pass.Kiss().WriteTo(dir / "pass.kss"));
  ASSERT_GT(want.trace.size(), 250u);
  for (const bool newestFirst : {true, false}) {
    for (const std::string end : {"\n", "\r\n"}) {
      SCOPED_TRACE(::testing::Message() << "newest first " << newestFirst << ", CR " << (end.size() == 2));
      const fs::path path = dir / "pass.txt";
      test::WriteFile(path, pass.Export(newestFirst, end));
      const Decoded got = DecodeFile(path);
      EXPECT_EQ(got.result.form, LogForm::SatnogsExport);
      EXPECT_EQ(got.result.badLines.count, 0u);
      EXPECT_EQ(got.result.bytes, fs::file_size(path));
      EXPECT_EQ(got.trace, want.trace);
      // The lists' payloads were read again from the lines' digits.
      EXPECT_EQ(got.json, want.json);
      EXPECT_TRUE(got.cells == want.cells);
      // The report counts what the decoder saw: the same, but the bytes.
      EXPECT_EQ(got.counts.frames, want.counts.frames);
      EXPECT_EQ(got.counts.textStamps, want.counts.textStamps);
      EXPECT_EQ(got.counts.kinds, want.counts.kinds);
      EXPECT_EQ(got.counts.repeats, want.counts.repeats);
      EXPECT_EQ(got.counts.over512, 1u);
      EXPECT_EQ(got.counts.firstTime, "31-Mar-2024 23:50:00.00 UTC");
      EXPECT_EQ(got.counts.lastTime, "01-Apr-2024 00:00:01.00 UTC");
    }
  }
}

TEST(SatnogsExportDecode, ItsRowsAreReadAgainFromTheLinesAndAChangeShowsNoWrongByte) {
  struct Change {
    const char* name;
    void (*apply)(const fs::path& file);
    bool changed;
  };
  // Line 1 of a file newest first is the last frame listed; the 33rd
  // character of a line is the first of its payload.
  const Change changes[] = {
      {"lines appended", [](const fs::path& f) { std::ofstream(f, std::ios::app) << "2020-01-01 00:00:00|00FF\n"; }, false},
      {"a digit rewritten", [](const fs::path& f) {
         std::fstream s(f, std::ios::in | std::ios::out);
         s.seekp(20 + 32);
         s.put(test::ReadFile(f)[20 + 32] == '0' ? '1' : '0');
       }, true},
      {"a digit made a letter past F", [](const fs::path& f) {
         std::fstream s(f, std::ios::in | std::ios::out);
         s.seekp(20 + 33);
         s.put('G');
       }, true},
      {"cut short", [](const fs::path& f) { fs::resize_file(f, 30); }, true},
  };
  TempDir dir;
  const ExportedPass pass = MixedPass();
  for (const bool newestFirst : {true, false}) {
    for (const Change& c : changes) {
      SCOPED_TRACE(::testing::Message() << c.name << ", newest first " << newestFirst);
      const fs::path path = dir / "pass.txt";
      test::WriteFile(path, pass.Export(newestFirst));
      DecoderCore core;
      core.BeginBatch();
      ASSERT_TRUE(core.DecodeLogFile(path.string()).read.ok());
      std::vector<std::string> before;
      for (std::size_t i = 0; i < core.FrameCount(); ++i) before.push_back(core.PayloadDumpOf(i));
      c.apply(path);
      std::size_t gone = 0;
      for (std::size_t i = 0; i < core.FrameCount(); ++i) {
        const std::string now = core.PayloadDumpOf(i);
        if (now == before[i]) continue;
        EXPECT_EQ(now, DecoderCore::kLogChanged) << i;
        ++gone;
      }
      EXPECT_EQ(gone > 0, c.changed);
      EXPECT_EQ(core.TakeChangedLog(), c.changed ? path.string() : "");
      if (c.changed) {
        // The changed line is the first listed read from the top, the last read from the end.
        EXPECT_EQ(core.PayloadDumpOf(newestFirst ? core.FrameCount() - 1 : 0), DecoderCore::kLogChanged);
      }
    }
  }
}

TEST(SatnogsExportDecode, ACancelledExportIsReadAgainAsFarAsItWasDecoded) {
  // Over 2 MiB of lines newest first: the reading is asked to stop after its first MiB.
  ExportedPass pass;
  for (int k = 0; k < 6000; ++k) {
    char t[32];
    std::snprintf(t, sizeof t, "2024-03-14 %02d:%02d:%02d", k / 3600, k / 60 % 60, k % 60);
    pass.Add(t, test::EpsFrame().S16LE(26, static_cast<std::int16_t>(k)).bytes());
    pass.Add(t, test::CamFrame(2, 160u * static_cast<unsigned>(k % 1900)).bytes());
  }
  TempDir dir;
  const fs::path path = dir / "pass.txt";
  test::WriteFile(path, pass.Export());
  ASSERT_GT(fs::file_size(path), 2u << 20);
  DecoderCore core;
  core.BeginBatch();
  const std::vector<BatchSource> sources{{path.string()}};
  int asked = 0;
  BatchHooks hooks;
  hooks.cancelled = [&asked] { return ++asked > 2; };  // once before the file, once as it begins
  const BatchOutcome outcome = DecodeSources(core, sources, hooks);
  ASSERT_TRUE(outcome.cancelled);
  const std::int64_t frames = core.FramesInFile();
  ASSERT_GT(frames, 1000);
  ASSERT_LT(frames, 12000);
  const std::string lastTime(core.TimeOf(core.FrameCount() - 1));
  EXPECT_EQ(lastTime.substr(0, 12), "14-Mar-2024 ");

  // Read again as Export CSV and the report do: the same frames, no more.
  const auto read = SourcesRead(sources, outcome);
  ASSERT_EQ(read.size(), 1u);
  DecoderCore again;
  again.BeginBatch();
  const BatchOutcome second = DecodeSources(again, read);
  EXPECT_FALSE(second.cancelled);
  EXPECT_EQ(again.FramesInFile(), frames);
  EXPECT_EQ(again.TimeOf(again.FrameCount() - 1), lastTime);
  EXPECT_EQ(again.PayloadDumpOf(again.FrameCount() - 1), core.PayloadDumpOf(core.FrameCount() - 1));
}

}  // namespace
}  // namespace norvala
