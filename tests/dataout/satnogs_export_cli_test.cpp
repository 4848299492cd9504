// norvala-decode on SatNOGS DB's frame exports, run as a user would: bad
// lines named, the rest decoded and every output written (exit status 1),
// and the log report naming the format for an export only.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/kiss_log_builder.h"
#include "support/run_decode.h"
#include "support/satnogs_export_writer.h"

namespace norvala {
namespace {

namespace fs = std::filesystem;
using test::ExportedPass;
using Outcome = test::CommandOutcome;

// Runs in `dir`, so that the logs are named alike in every run's outputs.
Outcome DecodeIn(const test::TempDir& dir, const std::vector<std::string>& args) {
  return test::RunCommand(NORVALA_DECODE, args, dir.path(), dir.path());
}

ExportedPass SmallPass() {
  ExportedPass pass;
  for (int k = 0; k < 30; ++k) {
    char t[32];
    std::snprintf(t, sizeof t, "2024-03-14 09:%02d:%02d", 41 + k / 20, k * 3 % 60);
    pass.Add(t, test::EpsFrame().S16LE(26, static_cast<std::int16_t>(100 * k)).bytes());
    pass.Add(t, test::CamFrame(static_cast<std::uint8_t>(1 + k % 3), 160u * static_cast<unsigned>(k)).bytes());
    if (k % 7 == 0) pass.Add(t, test::CdhsFrame().bytes());
  }
  return pass;
}

// The section of a report that begins with `first` and ends before the next
// "file " or "batch of " line.
std::string Section(const std::string& report, const std::string& first) {
  const std::size_t from = report.find(first);
  if (from == std::string::npos) return "";
  std::size_t to = from + first.size();
  for (;;) {
    const std::size_t nl = report.find('\n', to);
    if (nl == std::string::npos || report.compare(nl + 1, 5, "file ") == 0 || report.compare(nl + 1, 9, "batch of ") == 0) {
      return report.substr(from, nl == std::string::npos ? std::string::npos : nl + 1 - from);
    }
    to = nl + 1;
  }
}

TEST(SatnogsExportCli, BadLinesAreNamedAndTheRestDecodedWithEveryOutputWritten) {
  const std::string clean = SmallPass().Export();
  // Bad lines at 2, 5 and 9 (line 4 is empty): the rest is the clean export.
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < clean.size();) {
    const std::size_t nl = clean.find('\n', at);
    lines.push_back(clean.substr(at, nl - at));
    at = nl + 1;
  }
  lines.insert(lines.begin() + 1, "2024-03-14 09:50:00|0");
  lines.insert(lines.begin() + 3, "");
  lines.insert(lines.begin() + 4, "2024-02-30 09:41:00|00");
  lines.insert(lines.begin() + 8, "2024-03-14 09:41:00|0Z");
  std::string bad;
  for (const auto& l : lines) bad += l + "\n";

  test::TempDir good, faulty;
  test::WriteFile(good / "pass.txt", clean);
  test::WriteFile(faulty / "pass.txt", bad);
  const std::vector<std::string> outputs{"--json", "out.json", "--csv", "csv", "--jsonl", "out.jsonl", "--png", "png"};
  std::vector<std::string> args = outputs;
  args.push_back("pass.txt");
  const Outcome want = DecodeIn(good, args);
  ASSERT_EQ(want.status, 0) << want.err;
  EXPECT_EQ(want.err, "");
  const Outcome got = DecodeIn(faulty, args);
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.err,
            "norvala-decode: pass.txt: SatNOGS export, 3 bad lines left out: line 2 (odd length), line 5 (bad time), "
            "line 9 (bad hex digit)\n");
  // The summary as the clean export's, but for the file's bytes.
  std::string summary = want.out;
  const std::string cleanBytes = std::to_string(clean.size()) + " bytes";
  ASSERT_NE(summary.find(cleanBytes), std::string::npos) << summary;
  summary.replace(summary.find(cleanBytes), cleanBytes.size(), std::to_string(bad.size()) + " bytes");
  EXPECT_EQ(got.out, summary);
  for (const char* file : {"out.json", "out.jsonl", "csv/eps.csv", "csv/cdhs.csv", "png/slot1.png", "png/slot3.png"}) {
    const std::string wanted = test::ReadFile(good / file);
    EXPECT_FALSE(wanted.empty()) << file;
    EXPECT_TRUE(test::ReadFile(faulty / file) == wanted) << file << " differs";
  }

  // The report names them too.
  const Outcome report = DecodeIn(faulty, {"--report", "pass.txt"});
  EXPECT_EQ(report.status, 1);
  EXPECT_NE(report.out.find("file pass.txt\n  format: SatNOGS export\n  bad lines left out: 3 (line 2: odd length, "
                            "line 5: bad time, line 9: bad hex digit)\n"),
            std::string::npos)
      << report.out;
}

TEST(SatnogsExportCli, AMergeWithAnExportNamesItsBadLinesAndWritesTheMergedLog) {
  test::TempDir dir;
  const ExportedPass pass = SmallPass();
  pass.Kiss().WriteTo(dir / "station.kss");
  test::WriteFile(dir / "pass.txt", pass.Export() + "2024-03-14 09:40:00|00 \n");
  const Outcome merged = DecodeIn(dir, {"--merge", "merged.kss", "station.kss", "pass.txt"});
  EXPECT_EQ(merged.status, 1);
  const std::string said = "SatNOGS export, 1 bad line left out: line " + std::to_string(pass.frames.size() + 1) +
                           " (bad hex digit)";
  EXPECT_EQ(merged.err, "norvala-decode: pass.txt: " + said + "\n");
  EXPECT_NE(merged.out.find("pass: " + said + "\n"), std::string::npos) << merged.out;
  // Every frame of the pass once: the export's matched the station's.
  EXPECT_NE(merged.out.find("total: " + std::to_string(pass.frames.size()) + " transmissions, " +
                            std::to_string(pass.frames.size()) + " duplicates removed"),
            std::string::npos)
      << merged.out;
  EXPECT_TRUE(fs::exists(dir / "merged.kss"));
}

TEST(SatnogsExportCli, TheReportNamesTheFormatOnlyForAnExport) {
  test::TempDir dir;
  const ExportedPass pass = SmallPass();
  pass.Kiss().WriteTo(dir / "twin.kss");
  test::WriteFile(dir / "pass.txt", pass.Export());
  test::KissLogBuilder station;
  station.Utc("14-Mar-2024 09:41:00.25").Frame(test::EpsFrame()).Frame(test::ComFrame());
  station.Utc("14-Mar-2024 09:43:30.50").Frame(test::TlmFrame());
  station.WriteTo(dir / "station.kss");

  const Outcome alone = DecodeIn(dir, {"--report", "station.kss", "twin.kss"});
  const Outcome mixed = DecodeIn(dir, {"--report", "station.kss", "pass.txt"});
  ASSERT_EQ(alone.status, 0) << alone.err;
  ASSERT_EQ(mixed.status, 0) << mixed.err;
  EXPECT_EQ(alone.out.find("SatNOGS"), std::string::npos) << alone.out;
  EXPECT_EQ(alone.out.find("format"), std::string::npos) << alone.out;
  // A KISS log's section is the same beside an export.
  const std::string stationSection = Section(alone.out, "file station.kss\n");
  ASSERT_FALSE(stationSection.empty());
  EXPECT_EQ(Section(mixed.out, "file station.kss\n"), stationSection);

  // The export's section is its KISS twin's, named, but for its bytes.
  const auto withoutBytes = [](std::string s) {
    const std::size_t at = s.find("  bytes: ");
    return at == std::string::npos ? s : s.erase(at, s.find('\n', at) + 1 - at);
  };
  const std::string exportSection = Section(mixed.out, "file pass.txt\n");
  const std::string named = "file pass.txt\n  format: SatNOGS export\n  bad lines left out: 0\n";
  ASSERT_EQ(exportSection.substr(0, named.size()), named) << mixed.out;
  EXPECT_EQ(withoutBytes("file twin.kss\n" + exportSection.substr(named.size())),
            withoutBytes(Section(alone.out, "file twin.kss\n")));
  EXPECT_NE(exportSection.find("  bytes: " + std::to_string(fs::file_size(dir / "pass.txt")) + "\n"), std::string::npos);
  // The batch says how many exports it held; the rest is as the twin's batch.
  const std::string exportsLine = "  SatNOGS exports: 1, bad lines left out: 0\n";
  std::string batch = Section(mixed.out, "batch of 2 files\n");
  ASSERT_EQ(batch.find(exportsLine), std::string("batch of 2 files\n").size()) << mixed.out;
  batch.erase(batch.find(exportsLine), exportsLine.size());
  std::string twinBatch = Section(alone.out, "batch of 2 files\n");
  for (std::size_t at; (at = twinBatch.find("twin.kss")) != std::string::npos;) twinBatch.replace(at, 8, "pass.txt");
  EXPECT_EQ(withoutBytes(batch), withoutBytes(twinBatch));
}

}  // namespace
}  // namespace norvala
