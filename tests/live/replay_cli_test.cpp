// norvala-decode --replay run as a user would: the live path decodes a
// replayed log to exactly what a plain decode gives, alarms included, and
// the replay's options refuse what they cannot do.

#include <gtest/gtest.h>

#include "support/kiss_log_builder.h"
#include "support/mixed_log.h"
#include "support/run_decode.h"
#include "support/satnogs_export_writer.h"

namespace norvala {
namespace {

using Outcome = test::CommandOutcome;
using test::Decode;
using test::ReadFile;

TEST(ReplayCli, AsFastAsPossibleGivesThePlainDecodesRecordsAndAlarms) {
  test::TempDir dir;
  const auto log = (dir / "pass.kss").string();
  // The second argument is 2 << 20, that is 2097152, so the log is large enough for the replay to
  // handle many frames.
  test::WriteMixedLog(log, 2 << 20);
  // Channel 1 gets warning limits of -5 and 5; channel 59's warning_low field is empty and its
  // high is 100.
  test::WriteFile(dir / "limits.csv", "channel,warning_low,warning_high\n1,-5,5\n59,,100\n");
  const std::string limits = (dir / "limits.csv").string();
  const Outcome plain = Decode(dir, {"--limits", limits, "--jsonl", (dir / "plain.jsonl").string(), log});
  ASSERT_EQ(plain.status, 0) << plain.err;
  const Outcome replay = Decode(dir, {"--replay", log, "--speed", "max", "--limits", limits, "--jsonl",
                                      (dir / "replay.jsonl").string()});
  ASSERT_EQ(replay.status, 0) << replay.err;
  const std::string lines = ReadFile(dir / "plain.jsonl");
  // This guards the comparison: if the plain decode raised no alarm, equal outputs would prove
  // nothing about alarms under replay.
  EXPECT_NE(lines.find("\"kind\":\"alarm\""), std::string::npos) << "the comparison holds no alarm line";
  EXPECT_EQ(ReadFile(dir / "replay.jsonl"), lines);
}

// Each of the 40 rounds adds an EPS frame with the value i at offset 30 and a CAM frame, so the
// export holds 80 frame lines before the bad one.
TEST(ReplayCli, AnExportReplaysToWhatItsPlainDecodeGivesAndNamesItsBadLines) {
  test::TempDir dir;
  test::ExportedPass pass;
  for (int i = 0; i < 40; ++i) {
    char t[32];
    // The seconds field runs from 00 to 39, so every stamp falls within the same minute.
    std::snprintf(t, sizeof t, "2024-03-14 09:41:%02d", i);
    pass.Add(t, test::EpsFrame().S16LE(30, static_cast<std::int16_t>(i)).bytes());
    pass.Add(t, test::CamFrame(2, 160u * static_cast<unsigned>(i)).bytes());
  }
  const std::string log = (dir / "pass.txt").string();
  test::WriteFile(log, pass.Export() + "2024-03-14 09:40:00|\n");
  const Outcome plain = Decode(dir, {"--jsonl", (dir / "plain.jsonl").string(), log});
  const Outcome replay = Decode(dir, {"--replay", log, "--speed", "max", "--jsonl", (dir / "replay.jsonl").string()});
  const std::string said = "pass.txt: SatNOGS export, 1 bad line left out: line 81 (no frame)\n";
  // Both runs end with status 1 because of the bad line, yet both still write their JSONL files
  // for the comparison.
  EXPECT_EQ(plain.status, 1);
  EXPECT_NE(plain.err.find(said), std::string::npos) << plain.err;
  EXPECT_EQ(replay.status, 1);
  EXPECT_NE(replay.err.find(said), std::string::npos) << replay.err;
  const std::string lines = ReadFile(dir / "plain.jsonl");
  EXPECT_NE(lines.find("\"kind\":\"cam\""), std::string::npos);
  EXPECT_EQ(ReadFile(dir / "replay.jsonl"), lines);
}

TEST(ReplayCli, OptionsThatCannotGoTogetherAreUsageErrors) {
  test::TempDir dir;
  const auto log = test::KissLogBuilder().Utc("14-Mar-2024 09:41:00.00").Frame(test::TlmFrame()).WriteTo(dir / "a.kss");
  const std::string path = log.string();
  // The cases are --speed without --replay, --replay with a live source, zero, negative,
  // non-finite or non-numeric speeds, and a second input file.
  const std::vector<std::vector<std::string>> cases{
      {"--speed", "2", path},
      {"--replay", path, "--connect", "127.0.0.1:9"},
      {"--replay", path, "--follow", path},
      {"--replay", path, "--speed", "0"},
      {"--replay", path, "--speed", "-1"},
      {"--replay", path, "--speed", "nan"},
      {"--replay", path, "--speed", "inf"},
      {"--replay", path, "--speed", "fast"},
      {"--replay", path, path},
  };
  for (const auto& args : cases) {
    const Outcome r = Decode(dir, args);
    std::string said;
    // The joined arguments go into the failure message to show which case did not give status 2.
    for (const auto& a : args) said += a + " ";
    EXPECT_EQ(r.status, 2) << said << r.err;
  }
  // A missing replay file is not a usage error: it gives status 1, and the message names the file.
  const Outcome missing = Decode(dir, {"--replay", (dir / "none.kss").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("none.kss"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace norvala
