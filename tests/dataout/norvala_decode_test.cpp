/*
 * Runs norvala-decode on KISS logs built in temporary folders and checks what it writes: the JSON
 * state field by field, the empty state of a log with no packets, the exit codes, the numbers
 * options accept, and its handling of stop signals. Each test builds its logs with KissLogBuilder,
 * runs the program through Decode in the folder, and reads stdout or the written file back with
 * nlohmann::json. Exit status 2 marks a usage error that prints nothing to stdout. Status 1 marks
 * a run that went on but reports a failure.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "decoders/box_format.h"
#include "support/background_process.h"
#include "support/kiss_log_builder.h"
#include "support/run_decode.h"

namespace norvala {
namespace {

using nlohmann::json;
using test::FrameBytes;
using test::KissLogBuilder;

using Outcome = test::CommandOutcome;
using test::ReadFile;

using test::Decode;

TEST(NorvalaDecode, JsonHoldsTheWholeBatchFieldByField) {
  test::TempDir dir;
  // The EPS frame is patched at offsets 26, 128 and 138 so the checks below can trace those
  // values.
  const auto first = KissLogBuilder()
                         .Utc("15-Nov-2014 10:23:45.67")
                         .Frame(test::EpsFrame().S16LE(26, 430).S16LE(128, 100).Put(138, {5, 4, 3, 2, 1, 14}))
                         .Frame(test::TlmFrame())
                         .Frame(FrameBytes(19).Set(18, 0xE9))  // a byte above 127 in a dump
                         .WriteTo(dir / "first.kss");
  // The second log's time text has a byte that is not valid UTF-8 on its own, which checks how the
  // JSON text escapes it.
  const auto second = KissLogBuilder()
                          .Timestamp(std::string("caf\xE9", 4))  // a time text byte above 127
                          .Frame(test::CdhsFrame().U32LE(26, 4000000000u))
                          .Frame(test::AdcsBFrame().U32BE(26, 70000).S16LE(30, -3).S16LE(78, 21))
                          .Frame(test::CamFrame(2, 1280))
                          .WriteTo(dir / "second.kss");
  const Outcome r = Decode(dir, {"--json", "-", first.string(), second.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const json j = json::parse(r.out);

  ASSERT_EQ(j["files"].size(), 2u);
  EXPECT_EQ(j["files"][0]["path"], first.string());
  EXPECT_EQ(j["files"][0]["frames"], 3);
  EXPECT_EQ(j["files"][1]["frames"], 3);
  // The time text is taken from the second log. The byte 0xE9 comes out as U+00E9, after a leading
  // tab.
  EXPECT_EQ(j["time_text"], "\tcaf\u00e9");
  EXPECT_EQ(j["counts"], (json{{"eps", 1}, {"com", 1}, {"cdhs", 1}, {"adcs", 1}, {"cam", 1}}));

  ASSERT_EQ(j["eps"].size(), 1u);
  EXPECT_EQ(j["eps"][0]["utc"], "15-Nov-2014 10:23:45.67 UTC");
  // The six bytes put at offset 138 are read in reverse: 14, 1, 2, 3, 4, 5 give 2014/01/02
  // 03:04:05.
  EXPECT_EQ(j["eps"][0]["obc_time"], "2014/01/02 03:04:05");
  ASSERT_EQ(j["eps"][0]["values"].size(), 50u);
  // The raw 430 at offset 26 is scaled linearly: 0.017661126672891 × 430 + 0.01227675070028 ≈
  // 7.6066. The test uses exact double equality, so the decoder must compute it in this same
  // order.
  EXPECT_EQ(j["eps"][0]["values"][0].get<double>(), 0.017661126672891 * 430 + 0.01227675070028);
  EXPECT_EQ(j["eps"][0]["values"][18].get<double>(), -61.1111);
  EXPECT_EQ(j["com"][0]["values"], (json{322.265625, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_EQ(j["cdhs"][0]["values"].size(), 19u);
  EXPECT_TRUE(j["cdhs"][0]["values"][0].is_number_integer());
  // 4,000,000,000 does not fit a signed 32-bit integer, yet it must stay an integer in the JSON,
  // not a double.
  EXPECT_EQ(j["cdhs"][0]["values"][0], 4000000000u);
  EXPECT_EQ(j["cdhs"][0]["utc"], "\tcaf\u00e9");
  EXPECT_EQ(j["adcs"][0]["sun"].size(), 24u);
  // The value −3 written at offset 30 becomes sun[0], and 21 at offset 78 becomes values[0]. The
  // big-endian 70000 at offset 26 ends up last, at values[20].
  EXPECT_EQ(j["adcs"][0]["sun"][0], -3);
  EXPECT_EQ(j["adcs"][0]["values"].size(), 21u);
  EXPECT_EQ(j["adcs"][0]["values"][0], 21);
  EXPECT_EQ(j["adcs"][0]["values"][20], 70000);
  EXPECT_EQ(j["adcs_selector_max"], 1);

  ASSERT_EQ(j["outputs"].size(), 2u);
  // Only the TLM and camera frames produce output lines, and they appear in frame order.
  EXPECT_EQ(j["outputs"][0], "15-Nov-2014 10:23:45.67 UTC | tlm on request | frame: 02 06 00 00 | cmd: 02 21 00 00");
  EXPECT_EQ(j["outputs"][1], "cam #0001 | id: 002 | addr: 001280 | 500 | len: 0200 | ");
  ASSERT_EQ(j["times"].size(), 6u);
  EXPECT_EQ(j["times"][0], "15-Nov-2014 10:23:45.67 UTC");
  EXPECT_EQ(j["times"][3], "\tcaf\u00e9");
  ASSERT_EQ(j["payloads"].size(), 6u);
  // Frame 2 is the 19-byte frame. Its payload is hex with a trailing space. Its hexdump line
  // carries a "UNK|003: " prefix and ends in CR LF.
  EXPECT_EQ(j["payloads"][2], "E9 ");
  ASSERT_EQ(j["hexdump"].size(), 6u);
  EXPECT_EQ(j["hexdump"][2], "UNK|003: E9 \r\n");
  EXPECT_EQ(j["hexdump"][3].get<std::string>().substr(0, 9), "CDH|001: ");
  EXPECT_EQ(j["hexdump"][5].get<std::string>().substr(0, 9), "CAM|003: ");

  // Box 0 is empty. Box 1 is the EPS value above as FormatFixed2 prints it. Box 51 is the COM
  // value 322.265625 shown as "322".
  ASSERT_EQ(j["boxes"].size(), 99u);
  EXPECT_EQ(j["boxes"][0], "");
  EXPECT_EQ(j["boxes"][1], FormatFixed2(0.017661126672891 * 430 + 0.01227675070028));
  EXPECT_EQ(j["boxes"][51], "322");
  EXPECT_EQ(j["boxes"][59], "4000000000");
  EXPECT_EQ(j["boxes"][98], "70000");
  EXPECT_EQ(j["obc_label"], "2014/01/02 03:04:05");
}

TEST(NorvalaDecode, NullSelectorAndEmptyListsWithoutPackets) {
  test::TempDir dir;
  // Three raw bytes with no frame, so the state holds no packets at all.
  const auto log = KissLogBuilder().Raw({1, 2, 3}).WriteTo(dir / "noise.kss");
  // With the JSON sent to a file, stdout is left for the summary line checked next.
  const Outcome r = Decode(dir, {"--json", (dir / "state.json").string(), log.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("records: EPS 0"), std::string::npos) << r.out;
  const json j = json::parse(ReadFile(dir / "state.json"));
  EXPECT_TRUE(j["adcs_selector_max"].is_null());
  EXPECT_TRUE(j["eps"].empty());
  EXPECT_TRUE(j["hexdump"].empty());
  // The box list keeps its 99 entries even when no packet filled any of them.
  EXPECT_EQ(j["boxes"].size(), 99u);
}

TEST(NorvalaDecode, ExitCodesForUsageAndUnreadableLogs) {
  test::TempDir dir;
  const auto good = KissLogBuilder().Frame(test::ComFrame()).WriteTo(dir / "good.kss");
  // These three calls are usage errors: no arguments, an unknown option, and --json with no value.
  EXPECT_EQ(Decode(dir, {}).status, 2);
  EXPECT_EQ(Decode(dir, {"--no-such-option", good.string()}).status, 2);
  EXPECT_EQ(Decode(dir, {"--json"}).status, 2);

  // An unreadable log gives exit 1, yet the good log after it is still decoded and reported.
  const Outcome missing = Decode(dir, {(dir / "missing.kss").string(), good.string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("missing.kss"), std::string::npos) << missing.err;
  EXPECT_NE(missing.out.find("good.kss: 1 data frames"), std::string::npos) << missing.out;
}

// Every option that takes a number, with a command line around it that runs
// (exit 0) with a good value, so that the refusals below are the number's.
TEST(NorvalaDecode, EveryNumberAnOptionTakesIsDecimalFiniteAndInRange) {
  test::TempDir dir;
  const std::string log =
      KissLogBuilder().Utc("15-Nov-2014 10:23:45.67").Frame(test::EpsFrame()).WriteTo(dir / "pass.kss").string();
  const std::string outbox = (dir / "outbox").string();
  const std::string merged = (dir / "merged.kss").string();
  const std::string sets = (dir / "sets.tle").string();
  test::WriteFile(sets, std::string("1 99901U 14001A   14319.00000000  .00001000  00000-0  50000-4 0  9992\n"
                                    "2 99901  97.5000 120.0000 0010000  90.0000 270.0000 15.20000000    12\n"));
  struct Row {
    std::string option;
    std::vector<std::string> good;  // values that run
    std::vector<std::string> bad;   // refused besides the ones every option refuses
    std::vector<std::string> around;
  };
  // Each row pairs an option with the arguments it needs to run. --speed takes "max" but not
  // "MAX", and accepts 1e3. --stop-after-frames is whole numbers only: it takes "+2" and "010" but
  // refuses "1e3" and "1.5".
  const std::vector<Row> rows = {
      {"--sids-wait", {"0", "30.5", "86400"}, {"86400.5"}, {"--outbox", outbox, "--influx", "http://127.0.0.1:9/write?db=x"}},
      {"--speed", {"0.001", "1000000", "max", "+2.5", "1e3"}, {"0", "0.0009", "1000001", "1e-12", "1e7", "MAX"},
       {"--replay", log}},
      {"--merge-window", {"0", "20", "86400"}, {"86401"}, {"--merge", merged, log}},
      {"--stop-after-frames", {"1", "+2", "010", "1000000000000"}, {"0", "1.5", "1e3", "+-1", "1000000000001"},
       {"--replay", log, "--speed", "max"}},
      {"--stop-after-seconds", {"0.001", "2.5", "31536000"}, {"0", "31536001"}, {"--replay", log, "--speed", "max"}},
      {"--outbox-max-bytes", {"1048576", "+268435456", "1099511627776"}, {"1048575", "1099511627777", "1e6", "2.5"},
       {"--outbox", outbox, "--influx", "http://127.0.0.1:9/write?db=x"}},
      {"--pass-margin", {"0", "120.5", "3600"}, {"3600.5"}, {"--tle", sets, log}},
  };
  // These values are refused for every option: non-finite, negative, hex, and words or units mixed
  // with digits.
  const std::vector<std::string> everyOption = {"nan", "inf", "-inf", "-1", "1e308", "0x10", "0x1p3", "soon", "1,5",
                                                "5s", "NaN", "infinity", "--1"};

  for (const Row& row : rows) {
    for (const std::string& value : row.good) {
      std::vector<std::string> args = row.around;
      args.insert(args.end(), {row.option, value});
      const Outcome r = Decode(dir, args);
      EXPECT_EQ(r.status, 0) << row.option << " " << value << ": " << r.err;
    }
    std::vector<std::string> bad = everyOption;
    bad.insert(bad.end(), row.bad.begin(), row.bad.end());
    for (const std::string& value : bad) {
      // The good --merge-window runs create merged.kss, so it is removed first. The check below
      // then sees only what this bad run wrote.
      std::filesystem::remove(merged);
      std::vector<std::string> args = row.around;
      // Bad values are given as option=value, so values such as "-1" and "--1" reach the parser as
      // values and are not read as options.
      args.insert(args.end(), {row.option + "=" + value});
      const Outcome r = Decode(dir, args);
      EXPECT_EQ(r.status, 2) << row.option << " " << value << ": " << r.err;
      EXPECT_NE(r.err.find(row.option), std::string::npos) << "the option is not named: " << r.err;
      EXPECT_NE(r.err.find(value), std::string::npos) << "the value is not named: " << r.err;
      EXPECT_EQ(r.out, "") << row.option << " " << value;
      EXPECT_FALSE(std::filesystem::exists(merged)) << row.option << " " << value;
    }
  }

  // Every option --help shows with a number (N, S, X) has its row.
  const Outcome help = Decode(dir, {"--help"});
  ASSERT_EQ(help.status, 0) << help.err;
  std::set<std::string> listed;
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string option;
    std::string value;
    words >> option >> value;
    // The word after an option may end in a colon. "N:" becomes "N" before the comparison.
    value = value.substr(0, value.find(':'));
    if (option.starts_with("--") && (value == "N" || value == "S" || value == "X" || value == "BYTES")) {
      listed.insert(option);
    }
  }
  std::set<std::string> covered;
  for (const Row& row : rows) covered.insert(row.option);
  // Comparing the sets checks both ways: no number option shown by --help lacks a row, and no row
  // names an option --help does not show.
  EXPECT_EQ(listed, covered);
}

// A stop during a long decode lets it go on for a moment, then writes what
// was decoded and says the decode was cut: exit 1 within the stop's 4 s.
TEST(NorvalaDecode, AStopCutsALongDecodeAndKeepsTheOutputs) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    test::TempDir dir;
    KissLogBuilder log;
    log.Utc("15-Nov-2014 10:23:45.67");
    // Each frame carries a different raw value, i at offset 26, giving 30 distinct EPS records.
    for (int i = 0; i < 30; ++i) log.Frame(test::EpsFrame().S16LE(26, static_cast<std::int16_t>(i)));
    const auto path = log.WriteTo(dir / "long.kss");
    // A hole of zeros after the frames: minutes of reading, nothing on disk.
    std::error_code ec;
    // 256 << 30 bytes is 256 GiB. The failure is checked through ec, so a filesystem that cannot
    // make such a file fails the test with its message.
    std::filesystem::resize_file(path, std::uintmax_t{256} << 30, ec);
    ASSERT_FALSE(ec) << ec.message();
    const auto jsonPath = dir / "out.json";
    test::BackgroundProcess run(NORVALA_DECODE, {"--json", jsonPath.string(), path.string()}, dir / "run.out");
    ASSERT_TRUE(run.started());
    // The 300 ms wait lets the program start reading before the signal is sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto stopped = std::chrono::steady_clock::now();
    run.Signal(sig);
    const int status = run.Wait(10);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped).count();
    EXPECT_EQ(status, 1) << "signal " << sig;
    // 5 s leaves one second of slack over the stop's window.
    EXPECT_LT(took, 5.0) << "signal " << sig;
    EXPECT_NE(ReadFile(dir / "run.out").find("stopped: decoding ended early"), std::string::npos)
        << ReadFile(dir / "run.out");
    // Parsing without exceptions turns a missing or truncated file into a discarded value, which
    // the next line reports.
    const json j = json::parse(ReadFile(jsonPath), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << "signal " << sig;
    // All 30 frames ahead of the zero hole must be in the JSON written after the stop.
    EXPECT_EQ(j["eps"].size(), 30u) << "signal " << sig;
  }
}

}  // namespace
}  // namespace norvala
