// norvala-decode live: against a fake TNC on 127.0.0.1 (pieces, pauses,
// dropped links), following a growing file, and stopping on a signal.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "support/background_process.h"
#include "support/fake_tnc.h"
#include "support/kiss_log_builder.h"
#include "support/run_decode.h"

namespace norvala {
namespace {

using nlohmann::json;
using test::Bytes;
using test::KissLogBuilder;

using test::Decode;

// The batch state with the source's name left out.
json StateOf(const std::string& text) {
  // Parses the JSON state and drops each file entry's "path", so that states decoded from
  // different source files can be compared whole.
  json j = json::parse(text);
  for (auto& f : j["files"]) f.erase("path");
  return j;
}

// Decodes a log file the batch way and returns its state; this is the reference that each live run
// must match.
json DecodeLog(const test::TempDir& dir, const std::filesystem::path& log) {
  // The "-" after --json sends the JSON to standard output, which is why r.out is parsed.
  const auto r = Decode(dir, {"--json", "-", log.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  return StateOf(r.out);
}

// Every kind of packet, stamped as a station's log is, with bytes that need
// escaping in the frames and in the stamps.
KissLogBuilder StampedPass() {
  KissLogBuilder log;
  log.Utc("03-May-2023 07:38:56.07")
      .Frame(test::EpsFrame().S16LE(26, 430).Set(40, 0xC0).Set(41, 0xDB))
      .Frame(test::ComFrame().U16LE(26, 1234))
      .Utc("03-May-2023 07:38:57.12")
      .Frame(test::CdhsFrame().U32LE(26, 0xC0DBC0DB))
      .Frame(test::AdcsAFrame().S16LE(30, -3))
      .Frame(test::TlmFrame())
      .Frame(test::CamFrame(2, 1280));
  // A nine-byte binary time stamp frame holding 0xC0 and 0xDB, which must be escaped when written.
  const Bytes binaryStamp{9, 0, 0, 0x01, 0x87, 0xE0, 0xC0, 0xCA, 0xDB};
  log.Frame(binaryStamp).Frame(test::AdcsBFrame().S16LE(78, 21)).Frame(test::Com2Frame());
  // Six more EPS packets, each behind its own text stamp, bring the EPS records to 7.
  for (int i = 0; i < 6; ++i) {
    log.Utc("03-May-2023 07:39:0" + std::to_string(i) + ".00").Frame(test::EpsFrame().S16LE(26, static_cast<std::int16_t>(100 * i)));
  }
  return log;
}

// Counts the frames that are not stamps: SplitFrames keeps the opening FEND, so f[1] is the type
// byte, and 9 marks a stamp. For StampedPass this gives 8 packets plus 6 EPS, which is 14.
std::size_t DataFrames(const std::vector<Bytes>& frames) {
  std::size_t n = 0;
  for (const auto& f : frames) n += f[1] != 9 ? 1 : 0;
  return n;
}

TEST(LiveFromTnc, ByteByByteThroughDroppedLinksDecodesAndRecordsAsTheLog) {
  test::TempDir dir;
  const auto logPath = StampedPass().WriteTo(dir / "pass.kss");
  const json expected = DecodeLog(dir, logPath);

  test::FakeTncPlan plan;
  plan.frames = test::SplitFrames(StampedPass().bytes());
  // Frame indexes into plan.frames: 0 is the first stamp, 2 is COM and 9 is ADCS-B. Each drop
  // costs one connection, so three are expected.
  plan.dropInside = {2, 9};  // inside the COM frame and inside the ADCS-B frame
  // The frames are sent one byte per piece, so every frame and every escape sequence spans many
  // reads.
  plan.maxPiece = 1;
  // --stop-after-frames counts only data frames, so the stamps are left out of the number passed
  // to it.
  const std::size_t dataFrames = DataFrames(plan.frames);
  test::FakeTnc tnc(plan);

  // A recording that exists already is appended to, never truncated.
  const auto record = dir / "live.kss";
  // Bytes already in the recording. Raw writes them unchanged, so the prefix check below can
  // compare them exactly.
  const Bytes earlier = KissLogBuilder().Utc("01-Jan-2020 00:00:00.00").Frame(test::TlmFrame()).bytes();
  KissLogBuilder().Raw(earlier).WriteTo(record);

  const auto r = Decode(dir, {"--connect", "127.0.0.1:" + std::to_string(tnc.port()), "--record", record.string(),
                              "--stop-after-frames", std::to_string(dataFrames), "--stop-after-seconds", "60",
                              "--json", (dir / "live.json").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(tnc.connections(), 3);
  EXPECT_TRUE(tnc.allSent());
  // After a dropped link, the first wait before reconnecting is 1 s.
  EXPECT_NE(r.err.find("trying again in 1 s"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("(2 cut frames left out)"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("records: EPS 7, COM 9, CDHS 1, ADCS 2, camera chunks 1"), std::string::npos) << r.out;

  // Even after cuts and reconnects, the live state must equal the batch decode of the whole log,
  // so every data frame arrived whole exactly once.
  EXPECT_EQ(StateOf(test::ReadFile(dir / "live.json")), expected);

  const std::string recorded = test::ReadFile(record);
  ASSERT_EQ(recorded.substr(0, earlier.size()), std::string(earlier.begin(), earlier.end()));
  // The bytes after the earlier prefix are this session's own. Decoded alone they must give the
  // same state, so the recording holds whole frames and their stamps and none of the cut pieces.
  std::ofstream(dir / "session.kss", std::ios::binary) << recorded.substr(earlier.size());
  EXPECT_EQ(DecodeLog(dir, dir / "session.kss"), expected);
}

TEST(LiveFromTnc, FramesWithoutStampsGetTheClocksUtcTime) {
  test::TempDir dir;
  KissLogBuilder log;
  log.Frame(test::EpsFrame().S16LE(26, 430)).Frame(test::CdhsFrame()).Frame(test::EpsFrame().S16LE(26, 431));
  const json fromLog = DecodeLog(dir, log.WriteTo(dir / "plain.kss"));

  test::FakeTncPlan plan;
  // The log has no stamps, so any time the live run reports has to come from the local clock.
  plan.frames = test::SplitFrames(log.bytes());
  plan.maxPiece = 40;
  test::FakeTnc tnc(plan);
  const auto r = Decode(dir, {"--connect", "127.0.0.1:" + std::to_string(tnc.port()), "--record",
                              (dir / "rec.kss").string(), "--stop-after-frames", "3", "--stop-after-seconds", "60",
                              "--json", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  const json live = StateOf(r.out);
  // The station's stamp text: day, month name, year, time to hundredths, then "UTC".
  const std::regex form(R"(\d\d-(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)-20\d\d \d\d:\d\d:\d\d\.\d\d UTC)");
  ASSERT_EQ(live["times"].size(), 3u);
  for (const auto& t : live["times"]) EXPECT_TRUE(std::regex_match(t.get<std::string>(), form)) << t;
  // The EPS records are frames 0 and 2, so the second EPS record takes the third time.
  EXPECT_EQ(live["eps"][1]["utc"], live["times"][2]);
  for (const char* kind : {"eps", "cdhs"}) {
    // Only "values" are compared, because the batch decode of an unstamped log has no clock times
    // to match.
    ASSERT_EQ(live[kind].size(), fromLog[kind].size());
    for (std::size_t i = 0; i < live[kind].size(); ++i) EXPECT_EQ(live[kind][i]["values"], fromLog[kind][i]["values"]);
  }
  EXPECT_EQ(live["payloads"], fromLog["payloads"]);
  // The recording holds our stamps: decoded later it reads the same times.
  EXPECT_EQ(DecodeLog(dir, dir / "rec.kss"), live);
}

TEST(LiveFromTnc, RefusedLinkIsRetriedWithGrowingWaitsAndAnUnknownHostEndsAtOnce) {
  test::TempDir dir;
  // Nothing listens on a free port, so every connect is refused.
  const int port = test::FreeLocalPort();
  ASSERT_GT(port, 0) << "no free port";
  // Tries at 0, 1 and 3 s.
  const auto refused = Decode(dir, {"--connect", "127.0.0.1:" + std::to_string(port), "--stop-after-seconds", "3.5"});
  // A session ended by its time limit exits 0 even when it never connected.
  EXPECT_EQ(refused.status, 0) << refused.err;
  EXPECT_NE(refused.err.find("trying again in 1 s"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("trying again in 2 s"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("trying again in 4 s"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.err.find("trying again in 8 s"), std::string::npos) << refused.err;
  EXPECT_NE(refused.out.find("records: EPS 0"), std::string::npos) << refused.out;

  // Names under ".invalid" never resolve. A failed lookup ends the run at once with status 1,
  // before any JSON is written.
  const auto unknown = Decode(dir, {"--connect", "no-such-host.invalid:8001", "--json", (dir / "x.json").string()});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("cannot resolve no-such-host.invalid:8001"), std::string::npos) << unknown.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "x.json"));

  // A target without a port is rejected as a usage error.
  const auto noPort = Decode(dir, {"--connect", "localhost"});
  EXPECT_EQ(noPort.status, 1);
  EXPECT_NE(noPort.err.find("HOST:PORT"), std::string::npos) << noPort.err;
}

TEST(LiveFromTnc, TermSignalStopsWithTheSummaryAndTheJson) {
  test::TempDir dir;
  KissLogBuilder log;
  log.Utc("03-May-2023 07:38:56.07").Frame(test::EpsFrame()).Frame(test::TlmFrame());
  test::FakeTncPlan plan;
  plan.frames = test::SplitFrames(log.bytes());
  test::FakeTnc tnc(plan);
  test::BackgroundProcess run(NORVALA_DECODE,
                              {"--connect", "127.0.0.1:" + std::to_string(tnc.port()), "--record",
                               (dir / "rec.kss").string(), "--json", (dir / "live.json").string()},
                              dir / "out.txt");
  // The process writes "connected to" to out.txt once its link is up. The test waits up to 10 for
  // it.
  ASSERT_TRUE(test::WaitForText(dir / "out.txt", "connected to", 10));
  // Polls every 10 ms, up to 200 times, which is 2 s in all.
  for (int i = 0; i < 200 && !tnc.allSent(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(tnc.allSent()) << "the TNC had not sent every frame in 2 s";
  // Leaves the decoder time to read what the TNC sent before the signal arrives.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Wait(10), 0) << test::ReadFile(dir / "out.txt");
  const std::string out = test::ReadFile(dir / "out.txt");
  // The EPS and TLM frames count as data frames; the stamp does not.
  EXPECT_NE(out.find("stopped after 2 data frames"), std::string::npos) << out;
  EXPECT_NE(out.find("records: EPS 1"), std::string::npos) << out;
  const json j = StateOf(test::ReadFile(dir / "live.json"));
  EXPECT_EQ(j["files"][0]["frames"], 2);
  // The recording is byte for byte what the TNC sent. The link's own stamp came first, so no clock
  // stamp was inserted.
  EXPECT_EQ(test::ReadFile(dir / "rec.kss"), std::string(log.bytes().begin(), log.bytes().end()));
}

// Each call opens, writes and closes its own stream, so each piece is flushed to the file before
// the writer pauses.
void Append(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app).write(reinterpret_cast<const char*>(bytes.data()),
                                                              static_cast<std::streamsize>(bytes.size()));
}

TEST(FollowLog, ReadsWhatIsAppendedAndStartsOverOnATruncatedOrReplacedFile) {
  test::TempDir dir;
  const auto path = dir / "growing.kss";
  const Bytes first = KissLogBuilder().Utc("03-May-2023 07:38:56.07").Frame(test::EpsFrame()).Frame(test::TlmFrame()).bytes();
  const Bytes more = KissLogBuilder().Utc("03-May-2023 07:40:00.00").Frame(test::CdhsFrame()).Frame(test::ComFrame()).bytes();
  const Bytes after = KissLogBuilder().Utc("04-May-2023 08:00:00.00").Frame(test::AdcsAFrame()).bytes();
  const Bytes replaced = KissLogBuilder().Utc("05-May-2023 09:00:00.00").Frame(test::Com2Frame()).bytes();
  Append(path, first);

  // The writer works while the decoder follows the file, pausing 400 ms between steps so that each
  // change is seen on its own.
  std::thread writer([&] {
    const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(400)); };
    pause();
    // A frame written in two pieces is decoded once, whole.
    const std::size_t half = more.size() / 2;
    // This split falls mid-stream, so the follower must hold the first half until the rest is
    // appended.
    Append(path, Bytes(more.begin(), more.begin() + static_cast<std::ptrdiff_t>(half)));
    pause();
    Append(path, Bytes(more.begin() + static_cast<std::ptrdiff_t>(half), more.end()));
    pause();
    // Cutting the file to zero bytes must be reported as a truncation, and reading starts over
    // from the beginning.
    std::filesystem::resize_file(path, 0);
    pause();
    Append(path, after);
    pause();
    // The new file is written beside the old one and renamed over it, so the path names a
    // different file; this must be reported as a replacement.
    KissLogBuilder().Raw(replaced).WriteTo(dir / "new.kss");
    std::filesystem::rename(dir / "new.kss", path);
  });
  // The data frames are 2 in first, 2 in more, 1 in after and 1 in replaced, which is 6.
  const auto r = Decode(dir, {"--follow", path.string(), "--stop-after-frames", "6", "--stop-after-seconds", "30",
                              "--json", "-"});
  writer.join();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("was truncated"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("was replaced"), std::string::npos) << r.err;

  Bytes all = first;
  for (const Bytes* b : {&more, &after, &replaced}) all.insert(all.end(), b->begin(), b->end());
  // The followed result must equal one decode of all four parts joined, so nothing was read twice
  // and nothing was lost.
  EXPECT_EQ(StateOf(r.out), DecodeLog(dir, KissLogBuilder().Raw(all).WriteTo(dir / "all.kss")));
}

TEST(FollowLog, AMissingFileIsAnError) {
  test::TempDir dir;
  // Following a file that does not exist fails with status 1 instead of waiting for the file to
  // appear.
  const auto r = Decode(dir, {"--follow", (dir / "none.kss").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot read"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace norvala
