// norvala-decode live, where a session used to lose or hang: a stop while a
// write blocks, a closed standard output, recording targets that are not
// regular files, a recording that fills the disk or ends inside a frame, a
// followed file rewritten in place.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "kiss/kiss_framer.h"
#include "support/background_process.h"
#include "support/fake_tnc.h"
#include "support/kiss_log_builder.h"
#include "support/run_decode.h"

namespace norvala {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::Bytes;
using test::KissLogBuilder;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// A TNC that goes on sending EPS packets, a few every millisecond, for a minute.
test::FakeTncPlan Flood(int frames) {
  test::FakeTncPlan plan;
  KissLogBuilder log;
  for (int i = 0; i < frames; ++i) log.Frame(test::EpsFrame().S16LE(26, static_cast<std::int16_t>(i)));
  plan.frames = test::SplitFrames(log.bytes());
  plan.maxPiece = 4096;
  plan.maxPauseMs = 2;
  return plan;
}

// norvala-decode with standard output into `stdoutTo` and standard error into `errTo`.
std::unique_ptr<test::BackgroundProcess> StartDecode(const std::vector<std::string>& args, const fs::path& stdoutTo,
                                                     const fs::path& errTo) {
  std::string script = "exec \"$@\" >'" + stdoutTo.string() + "' 2>'" + errTo.string() + "'";
  std::vector<std::string> words{"-c", script, "sh", NORVALA_DECODE};
  words.insert(words.end(), args.begin(), args.end());
  return std::make_unique<test::BackgroundProcess>("/bin/sh", words, errTo.string() + ".sh");
}

// A stop request ends a session whose standard output is a pipe nobody
// reads, however many signals it takes: the first within 5 s, saying what it
// could not write; a second at once.
TEST(StopRequest, EndsASessionBlockedOnAPipeNobodyReads) {
  struct Case {
    const char* name;
    std::vector<int> signals;
    double within;  // seconds, from the last signal
    bool exits;     // with status 1 and the summary (not killed by the second signal)
  };
  const Case cases[] = {
      {"SIGINT", {SIGINT}, 5, true},
      {"SIGTERM", {SIGTERM}, 5, true},
      {"SIGHUP", {SIGHUP}, 5, true},
      {"SIGINT twice", {SIGINT, SIGINT}, 1.5, false},
      {"SIGINT then SIGTERM", {SIGINT, SIGTERM}, 1.5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Held open, never read: writes fill the pipe and block.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // not held by the child
    ASSERT_GE(reader, 0);
    test::FakeTnc tnc(Flood(3000));
    auto run = StartDecode({"--connect", "127.0.0.1:" + std::to_string(tnc.port()), "--jsonl", "-", "--csv",
                            (dir / "csv").string()},
                           fifo, dir / "err.txt");
    ASSERT_TRUE(test::WaitForText(dir / "err.txt", "connected to", 10));
    // Until the pipe is full: it takes 64 KiB, each EPS line is about 3 KB.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    for (const int sig : c.signals) {
      run->Signal(sig);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const auto since = Clock::now();
    const int status = run->Wait(10);
    EXPECT_LT(SecondsSince(since), c.within);
    const std::string err = test::ReadFile(dir / "err.txt");
    if (c.exits) {
      EXPECT_EQ(status, 1) << err;
      EXPECT_NE(err.find("stopped after"), std::string::npos) << err;
      EXPECT_NE(err.find("cannot write standard output"), std::string::npos) << err;
      // The CSV files were written whole.
      EXPECT_TRUE(fs::exists(dir / "csv" / "eps.csv"));
    }
    for (const auto& e : fs::directory_iterator(dir.path())) {
      EXPECT_EQ(e.path().filename().string().find(".norvala-"), std::string::npos) << e.path();
    }
    if (fs::exists(dir / "csv")) {
      for (const auto& e : fs::directory_iterator(dir / "csv")) {
        EXPECT_EQ(e.path().filename().string().find(".norvala-"), std::string::npos) << e.path();
      }
    }
    ::close(reader);
  }
}

// A reader that goes away (`| head -c 100`) ends the session with exit 1 and the reason.
TEST(StopRequest, AClosedStandardOutputEndsTheSession) {
  test::TempDir dir;
  const fs::path fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // not held by the child
  ASSERT_GE(reader, 0);
  test::FakeTnc tnc(Flood(20000));
  auto run = StartDecode({"--connect", "127.0.0.1:" + std::to_string(tnc.port()), "--jsonl", "-"}, fifo,
                         dir / "err.txt");
  ASSERT_TRUE(test::WaitForText(dir / "err.txt", "connected to", 10));
  char head[100];
  std::size_t got = 0;
  for (int i = 0; i < 500 && got < sizeof head; ++i) {
    const ssize_t n = ::read(reader, head + got, sizeof head - got);
    if (n > 0) got += static_cast<std::size_t>(n);
    if (n <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(got, sizeof head);
  ::close(reader);
  const auto since = Clock::now();
  EXPECT_EQ(run->Wait(10), 1) << test::ReadFile(dir / "err.txt");
  EXPECT_LT(SecondsSince(since), 5);
  EXPECT_NE(test::ReadFile(dir / "err.txt").find("cannot write standard output: Broken pipe"), std::string::npos)
      << test::ReadFile(dir / "err.txt");
  EXPECT_FALSE(tnc.allSent()) << "the session ran to the TNC's end";
}

// Only a regular file is a recording: anything else is refused at once, and
// what stands at the path stays as it was.
TEST(RecordTarget, OnlyARegularFileIsRecordedTo) {
  test::TempDir dir;
  std::ofstream(dir / "victim.txt") << "a file of the user's";
  const std::string victim = test::ReadFile(dir / "victim.txt");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink(dir / "victim.txt", dir / "link.kss");
  fs::create_symlink(dir / "elsewhere.kss", dir / "dangling.kss");
  fs::create_directory(dir / "folder");
  std::ofstream(dir / "text.kss") << "not a KISS log";
  struct Case {
    std::string target;
    const char* said;
  };
  const Case cases[] = {
      {(dir / "fifo").string(), "not a regular file"},
      {"/dev/null", "not a regular file"},
      {(dir / "folder").string(), "Is a directory"},
      {(dir / "link.kss").string(), "a symbolic link: not followed"},
      {(dir / "dangling.kss").string(), "a symbolic link: not followed"},
      {(dir / "text.kss").string(), "not a KISS log"},
  };
  const int port = test::FreeLocalPort();
  ASSERT_GT(port, 0) << "no free port";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const auto since = Clock::now();
    const auto r = test::Decode(dir, {"--connect", "127.0.0.1:" + std::to_string(port), "--record", c.target,
                                      "--stop-after-seconds", "30"});
    EXPECT_LT(SecondsSince(since), 5);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot record to"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
  EXPECT_EQ(test::ReadFile(dir / "victim.txt"), victim);
  EXPECT_FALSE(fs::exists(dir / "elsewhere.kss"));
  EXPECT_EQ(test::ReadFile(dir / "text.kss"), "not a KISS log");
}

// The recording's frames, read back as a plain framer reads them.
std::vector<Bytes> FramesOf(const std::string& bytes) {
  std::vector<Bytes> frames;
  KissFramer framer;
  framer.Feed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
              [&](const std::uint8_t* head, std::uint64_t length) {
                frames.emplace_back(head, head + std::min<std::uint64_t>(length, 512));
              });
  return frames;
}

// A disk that fills: the recording keeps whole frames only, its count is
// the file's size, and the session goes on unrecorded to its end (exit 1).
TEST(RecordTarget, AFullDiskLeavesWholeFramesAndTheTrueCount) {
  test::TempDir dir;
  test::FakeTncPlan plan;
  KissLogBuilder log;
  for (int i = 0; i < 60; ++i) log.Frame(test::EpsFrame().S16LE(26, static_cast<std::int16_t>(i)));
  plan.frames = test::SplitFrames(log.bytes());
  plan.maxPiece = 97;  // frames arrive in pieces, so writes end anywhere
  test::FakeTnc tnc(plan);
  // Past 4 KiB a write fails with EFBIG, as on a full disk.
  const std::string script = "trap '' XFSZ; ulimit -f 8; exec \"$@\"";
  const auto r = test::RunCommand(
      "/bin/sh", {"-c", script, "sh", NORVALA_DECODE, "--connect", "127.0.0.1:" + std::to_string(tnc.port()),
                  "--record", (dir / "rec.kss").string(), "--stop-after-frames", "60"},
      dir.path());
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("recording stopped: cannot write"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("cannot read"), std::string::npos) << r.err;
  const std::string rec = test::ReadFile(dir / "rec.kss");
  ASSERT_FALSE(rec.empty());
  EXPECT_LE(rec.size(), 4096u);
  EXPECT_EQ(static_cast<std::uint8_t>(rec.back()), FEND);
  EXPECT_NE(r.err.find("; " + std::to_string(rec.size()) + " bytes recorded"), std::string::npos) << r.err;
  // The recording is the session's first frames, each whole; the session decoded all 60.
  const auto recorded = FramesOf(rec);
  ASSERT_GT(recorded.size(), 0u);
  std::size_t data = 0;
  for (const auto& f : recorded) {
    if (f[0] == 9) continue;
    const Bytes want = test::EpsFrame().S16LE(26, static_cast<std::int16_t>(data)).bytes();
    EXPECT_EQ(f, Bytes(want.begin(), want.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(want.size(), 512))));
    ++data;
  }
  EXPECT_NE(r.err.find("stopped after 60 data frames"), std::string::npos) << r.err;
}

// A recording that ended inside a frame (a recorder killed in the middle of
// one) loses that dead tail, said on stderr; the frames recorded after it
// decode as they came.
TEST(RecordTarget, ACutTailIsCutOffBeforeAppending) {
  test::TempDir dir;
  const Bytes old = KissLogBuilder().Utc("03-May-2023 07:38:56.07").Frame(test::EpsFrame()).bytes();
  const Bytes cut = KissLogBuilder().Frame(test::CdhsFrame()).bytes();
  Bytes file = old;
  file.insert(file.end(), cut.begin(), cut.begin() + 40);
  KissLogBuilder().Raw(file).WriteTo(dir / "rec.kss");
  test::FakeTncPlan plan;
  plan.frames = test::SplitFrames(KissLogBuilder().Frame(test::TlmFrame()).bytes());
  test::FakeTnc tnc(plan);
  const auto r = test::Decode(dir, {"--connect", "127.0.0.1:" + std::to_string(tnc.port()), "--record",
                                    (dir / "rec.kss").string(), "--stop-after-frames", "1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("ended inside a frame: its last 39 bytes, never a whole frame, were cut off"), std::string::npos)
      << r.err;
  const auto frames = FramesOf(test::ReadFile(dir / "rec.kss"));
  ASSERT_EQ(frames.size(), 4u);  // the old stamp and EPS, our stamp, the TLM frame
  EXPECT_EQ(frames[1], test::EpsFrame().bytes());
  EXPECT_EQ(frames[3], test::TlmFrame().bytes());
}

void Append(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app).write(reinterpret_cast<const char*>(bytes.data()),
                                                              static_cast<std::streamsize>(bytes.size()));
}

// A followed log rewritten in place by a longer one (`cp bigger.kss
// followed.kss`) is read again from its start: no byte of the new log is
// skipped and no phantom frame appears.
TEST(FollowLog, ARewriteInPlaceIsReadFromItsStart) {
  const Bytes first =
      KissLogBuilder().Utc("03-May-2023 07:38:56.07").Frame(test::EpsFrame()).Frame(test::TlmFrame()).bytes();
  struct Case {
    const char* name;
    Bytes bigger;
  };
  KissLogBuilder other;
  other.Utc("05-May-2023 09:00:00.00");
  for (int i = 0; i < 40; ++i) other.Frame(test::CdhsFrame().U32LE(26, static_cast<std::uint32_t>(i)));
  Bytes samePrefix = first;  // the first bytes equal, then a different ending before the old offset
  samePrefix.resize(first.size() - 30);
  const Bytes tail = KissLogBuilder().Frame(test::ComFrame()).Frame(test::AdcsAFrame()).bytes();
  samePrefix.push_back(FEND);
  samePrefix.insert(samePrefix.end(), tail.begin(), tail.end());
  const Case cases[] = {
      {"another, longer log", other.bytes()},
      {"the same start, then other frames", samePrefix},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const auto path = dir / "followed.kss";
    Append(path, first);
    std::thread writer([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(600));
      // As cp does: the same file, truncated and written anew.
      std::ofstream(path, std::ios::binary | std::ios::trunc)
          .write(reinterpret_cast<const char*>(c.bigger.data()), static_cast<std::streamsize>(c.bigger.size()));
    });
    const std::size_t dataFrames = test::SplitFrames(c.bigger).size();
    const auto r = test::Decode(dir, {"--follow", path.string(), "--stop-after-seconds", "2.5", "--json", "-"});
    writer.join();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.find("was rewritten in place") != std::string::npos ||
                r.err.find("was truncated") != std::string::npos)
        << r.err;
    Bytes all = first;
    all.insert(all.end(), c.bigger.begin(), c.bigger.end());
    KissLogBuilder().Raw(all).WriteTo(dir / "all.kss");
    const auto want = test::Decode(dir, {"--json", "-", (dir / "all.kss").string()});
    ASSERT_EQ(want.status, 0) << want.err;
    json got = json::parse(r.out);
    json expected = json::parse(want.out);
    for (auto* j : {&got, &expected}) (*j)["files"][0].erase("path");
    EXPECT_EQ(got["payloads"], expected["payloads"]);
    EXPECT_EQ(got["times"], expected["times"]);
    EXPECT_GE(dataFrames, 1u);
  }
}

// --report of a live session: the batch counts what the session decoded,
// as the file section does, bytes included.
TEST(LiveReport, TheBatchCountsWhatTheSessionDecoded) {
  test::TempDir dir;
  const Bytes log = KissLogBuilder()
                        .Utc("03-May-2023 07:38:56.07")
                        .Frame(test::EpsFrame())
                        .Frame(test::TlmFrame())
                        .Utc("03-May-2023 07:42:00.00")
                        .Frame(test::CdhsFrame())
                        .bytes();
  KissLogBuilder().Raw(log).WriteTo(dir / "followed.kss");
  const auto r = test::Decode(dir, {"--follow", (dir / "followed.kss").string(), "--stop-after-frames", "3", "--report"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::size_t batch = r.out.find("batch of 1 file\n");
  ASSERT_NE(batch, std::string::npos) << r.out;
  const std::string file = r.out.substr(r.out.find('\n') + 1, batch - r.out.find('\n') - 1);
  const std::string counts = r.out.substr(batch + 16, file.size());
  EXPECT_EQ(counts, file) << r.out;
  EXPECT_NE(counts.find("  bytes: " + std::to_string(log.size()) + "\n"), std::string::npos) << r.out;
  EXPECT_NE(counts.find("(data 3, timestamp 2"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("time gaps over a minute: 1"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace norvala
