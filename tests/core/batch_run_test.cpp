// The one batch runner: files from an offset, and a cancel hook that stops
// the reading inside a file, not only between files.

#include <gtest/gtest.h>

#include <sstream>

#include "core/batch_run.h"
#include "core/log_report.h"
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

  // The hook is the batch's only: a later file decodes to its end.
  const FileResult whole = core.DecodeLogFile(first.string());
  EXPECT_FALSE(whole.cancelled);
  EXPECT_EQ(whole.bytes, big.bytes().size());
}

}  // namespace
}  // namespace norvala
