// The one batch runner: files from an offset, and a cancel hook that stops
// the reading inside a file, not only between files.

#include <gtest/gtest.h>

#include <sstream>

#include "core/decode/batch_run.h"
#include "core/health/log_report.h"
#include "support/files.h"
#include "support/kiss_log_builder.h"

namespace norvala {
namespace {

using test::KissLogBuilder;

TEST(BatchRunTest, ReadsEachFileFromItsOffset) {
  test::TempDir dir;
  // An older session, then this one appended to the same recording.
  KissLogBuilder older;
  older.Utc("14-Mar-2024 09:41:07.00").Frame(test::EpsFrame()).Frame(test::EpsFrame());
  KissLogBuilder both = older;
  both.Utc("14-Mar-2024 10:00:00.00").Frame(test::CdhsFrame());
  const auto path = both.WriteTo(dir / "recording.kss");

  DecoderCore core;
  LogReportSink report;
  core.SetRecordSink(&report);
  core.BeginBatch();
  const BatchOutcome outcome = DecodeSources(core, {{path.string(), older.bytes().size()}});
  core.SetRecordSink(nullptr);
  ASSERT_EQ(outcome.files.size(), 1u);
  EXPECT_FALSE(outcome.cancelled);
  EXPECT_EQ(outcome.dataFrames, 1u);
  EXPECT_EQ(core.Records().EpsCount, 0);
  EXPECT_EQ(core.Records().CdhsCount, 1);
  EXPECT_EQ(outcome.files[0].result.bytes, both.bytes().size() - older.bytes().size());
  // The report counts and scans only the bytes read: no "bytes before the first frame".
  std::ostringstream text;
  WriteLogReport(report.Report(), text);
  EXPECT_NE(text.str().find("bytes before the first frame: 0"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("first time: 14-Mar-2024 10:00:00.00"), std::string::npos) << text.str();
}

TEST(BatchRunTest, CancelStopsInsideAFileAndBeforeTheNext) {
  test::TempDir dir;
  // Over three read blocks of frames.
  KissLogBuilder big;
  big.Utc("14-Mar-2024 09:41:07.00");
  while (big.bytes().size() < (std::size_t{3} << 20)) big.Frame(test::EpsFrame());
  const auto first = big.WriteTo(dir / "big.kss");
  const auto second = KissLogBuilder().Frame(test::CdhsFrame()).WriteTo(dir / "second.kss");

  DecoderCore core;
  core.BeginBatch();
  int asked = 0;
  int files = 0;
  BatchHooks hooks;
  hooks.beforeFile = [&files](std::size_t, const BatchSource&) { ++files; };
  // Yes from the second question on: before the first file and its first block, no.
  hooks.cancelled = [&asked] { return ++asked > 2; };
  const BatchOutcome outcome = DecodeSources(core, {{first.string(), 0}, {second.string(), 0}}, hooks);
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_EQ(files, 1);
  ASSERT_EQ(outcome.files.size(), 1u);
  EXPECT_TRUE(outcome.files[0].result.cancelled);
  EXPECT_EQ(outcome.files[0].result.bytes, std::uint64_t{1} << 20) << "one block read, not the file";
  EXPECT_GT(core.Records().EpsCount, 0) << "what was read stays decoded";
  EXPECT_EQ(core.Records().CdhsCount, 0);
  EXPECT_EQ(outcome.dataFrames, static_cast<std::uint64_t>(core.FramesInFile()));

  // What was read, read again (as Export CSV and the report do), decodes the same.
  const auto read = SourcesRead({{first.string(), 0}, {second.string(), 0}}, outcome);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].to, std::uint64_t{1} << 20);
  DecoderCore again;
  again.BeginBatch();
  const BatchOutcome reread = DecodeSources(again, read);
  EXPECT_FALSE(reread.cancelled);
  EXPECT_EQ(again.Records().EpsCount, core.Records().EpsCount);
  EXPECT_EQ(again.FrameCount(), core.FrameCount());

  // The hook is the batch's only: a later file decodes to its end.
  const FileResult whole = core.DecodeLogFile(first.string());
  EXPECT_FALSE(whole.cancelled);
  EXPECT_EQ(whole.bytes, big.bytes().size());
}

// A source is read from its start offset up to its end offset, and a batch
// not cancelled is read again whole.
TEST(BatchRunTest, ASourceIsReadBetweenItsOffsets) {
  test::TempDir dir;
  KissLogBuilder log;
  std::vector<std::size_t> ends;  // where each frame ends in the file
  for (int i = 0; i < 6; ++i) {
    log.Frame(test::EpsFrame());
    ends.push_back(log.bytes().size());
  }
  const auto path = log.WriteTo(dir / "six.kss").string();
  struct Case {
    const char* name;
    std::uint64_t from;
    std::uint64_t to;
    int records;
  };
  const Case cases[] = {
      {"whole", 0, UINT64_MAX, 6},
      {"up to the end of frame 2", 0, ends[1], 2},
      {"into frame 3: it is not whole", 0, ends[2] - 1, 2},
      {"frames 3 to 4", ends[1], ends[3], 2},
      {"past the file's end", ends[4], ends[5] + 1000, 1},
      {"nothing", ends[2], ends[2], 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DecoderCore core;
    core.BeginBatch();
    const BatchOutcome outcome = DecodeSources(core, {{path, c.from, c.to}});
    EXPECT_EQ(core.Records().EpsCount, c.records);
    EXPECT_EQ(outcome.files.at(0).result.bytes, std::min<std::uint64_t>(c.to, ends[5]) - c.from);
    EXPECT_EQ(SourcesRead({{path, c.from, c.to}}, outcome).at(0).to, c.to) << "not cancelled: as given";
  }
}

}  // namespace
}  // namespace norvala
