// Logs as radios and file systems deliver them, through norvala-decode: paths
// that cannot be read, files of noise, frames longer than any field can
// count. Every run must end with a clear status, name each unreadable file on
// standard error, and leave every file that existed before exactly as it was.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kiss_reference.h"
#include "support/kiss_log_builder.h"
#include "support/run_command.h"

namespace norvala {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::FrameBytes;
using test::KissLogBuilder;
using test::TempDir;

using RunResult = test::CommandOutcome;

// Whether this process may drop to the unprivileged `nobody` for a run:
// only root ignores file permissions, and only root can leave them behind.
bool CanRunAsNobody() { return ::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) == 0; }

class HostileInputs : public ::testing::Test {
 protected:
  void SetUp() override {
    // Open to all, so that a run as `nobody` reaches the files it may read.
    fs::permissions(work.path(), fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
    std::ofstream(work / "notes.txt") << "a file of the user's that no run may touch\n";
  }

  fs::path Log(const std::string& name, const Bytes& bytes) {
    const fs::path p = work / name;
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  fs::path Log(const std::string& name, const KissLogBuilder& log) { return Log(name, log.bytes()); }

  // Runs norvala-decode in the work folder and checks that no file that
  // existed before changed or vanished.
  RunResult Run(const std::vector<std::string>& args, bool asNobody = false) {
    const auto before = test::FileStates(work.path());
    RunResult r = Exec(args, asNobody);
    const auto after = test::FileStates(work.path());
    for (const auto& [path, was] : before) {
      const auto now = after.find(path);
      if (now == after.end()) {
        ADD_FAILURE() << path << " was removed";
        continue;
      }
      EXPECT_EQ(now->second.size, was.size) << path;
      EXPECT_EQ(now->second.mtimeNs, was.mtimeNs) << path << " was written";
      EXPECT_EQ(now->second.perms, was.perms) << path;
      if (was.bytes) {
        EXPECT_TRUE(now->second.bytes == was.bytes) << path << " changed";
      }
    }
    return r;
  }

  // The batch state of a run with --json to standard output.
  nlohmann::json RunJson(const std::vector<std::string>& logs, int expectedStatus, RunResult* result = nullptr) {
    std::vector<std::string> args{"--json", "-"};
    args.insert(args.end(), logs.begin(), logs.end());
    RunResult r = Run(args);
    EXPECT_EQ(r.status, expectedStatus) << r.err;
    if (result) *result = r;
    auto doc = nlohmann::json::parse(r.out, nullptr, false);
    EXPECT_FALSE(doc.is_discarded()) << "not JSON: " << r.out.substr(0, 200);
    return doc;
  }

  TempDir work;
  TempDir capture;  // standard output and error of the runs, outside the work folder

 private:
  RunResult Exec(const std::vector<std::string>& args, bool asNobody) {
    std::vector<std::string> argv;
    if (asNobody) argv = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
    argv.push_back(NORVALA_DECODE);
    argv.insert(argv.end(), args.begin(), args.end());
    RunResult r = test::RunCommand(argv, capture.path(), work.path());
    if (r.timedOut) ADD_FAILURE() << "norvala-decode still running after 60 s: killed";
    return r;
  }
};

KissLogBuilder GoodLog() {
  return std::move(KissLogBuilder().Utc("15-Nov-2014 10:23:45.67").Frame(test::EpsFrame()).Frame(test::CdhsFrame()));
}

TEST_F(HostileInputs, UsageErrorsExitTwo) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--no-such-option", "a.kss"}}) {
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_FALSE(r.err.empty());
  }
}

TEST_F(HostileInputs, UnreadablePathsAreNamedAndTheBatchGoesOn) {
  fs::create_directory(work / "folder.kss");
  ASSERT_EQ(::mkfifo((work / "fifo.kss").c_str(), 0644), 0);
  struct Case {
    const char* name;
    std::string path;
  };
  const Case cases[] = {
      {"a path that does not exist", (work / "missing.kss").string()},
      {"a folder", (work / "folder.kss").string()},
      // Opens, but every read fails: the first page of memory is never mapped.
      {"a file whose reads fail", "/proc/self/mem"},
      // Neither has an end: a FIFO no one writes to, a device of endless zeros.
      {"a FIFO", (work / "fifo.kss").string()},
      {"a device", "/dev/zero"},
  };
  const std::string good = Log("good.kss", GoodLog()).string();
  for (const auto& c : cases) {
    RunResult r;
    const auto doc = RunJson({c.path, good}, 1, &r);
    EXPECT_NE(r.err.find("cannot read " + c.path + ":"), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(r.err.find(good), std::string::npos) << c.name << ": the readable log was reported";
    EXPECT_EQ(doc["files"][0]["frames"], 0) << c.name;
    EXPECT_EQ(doc["files"][1]["frames"], 2) << c.name << ": the log after it was not decoded";
    EXPECT_EQ(doc["counts"]["eps"], 1) << c.name;
    EXPECT_EQ(doc["counts"]["cdhs"], 1) << c.name;
  }

  // All of them in one batch: each one named, the good logs between them decoded.
  std::vector<std::string> batch;
  for (const auto& c : cases) {
    batch.push_back(c.path);
    batch.push_back(good);
  }
  RunResult r;
  const auto doc = RunJson(batch, 1, &r);
  for (const auto& c : cases) EXPECT_NE(r.err.find("cannot read " + c.path + ":"), std::string::npos) << c.name;
  EXPECT_EQ(doc["counts"]["eps"], std::size(cases));
}

TEST_F(HostileInputs, FileWithoutReadPermissionIsNamed) {
  const bool dropped = CanRunAsNobody();
  if (::geteuid() == 0 && !dropped) GTEST_SKIP() << "running as root without /usr/bin/setpriv: permissions cannot deny a read";
  const fs::path locked = Log("locked.kss", GoodLog());
  fs::permissions(locked, fs::perms::none);
  const fs::path good = Log("good.kss", GoodLog());

  const RunResult r = Run({"--json", "-", locked.string(), good.string()}, dropped);
  EXPECT_EQ(r.status, 1) << r.err;
  // Permission denied, not some other reason: the run really could not read it.
  EXPECT_NE(r.err.find("cannot read " + locked.string() + ": Permission denied"), std::string::npos) << r.err;
  const auto doc = nlohmann::json::parse(r.out, nullptr, false);
  ASSERT_FALSE(doc.is_discarded()) << r.out;
  EXPECT_EQ(doc["files"][0]["frames"], 0);
  EXPECT_EQ(doc["files"][1]["frames"], 2);
}

// The export and the pictures go to places that refuse them. A header.txt
// that cannot be read gives the header of the previous render (none, in a
// fresh run); a folder that cannot be written leaves every earlier file as it
// was, with no temporary file left behind, and the run says so.
TEST_F(HostileInputs, ExportTargetsThatCannotBeWritten) {
  const bool dropped = CanRunAsNobody();
  if (::geteuid() == 0 && !dropped) GTEST_SKIP() << "running as root without /usr/bin/setpriv: permissions cannot deny a write";
  const std::string log = Log("pictures.kss", KissLogBuilder().Frame(test::CamFrame(2, 0))).string();
  const std::string header(2880, 'H');

  {
    SCOPED_TRACE("header.txt unreadable");
    fs::permissions(work.path(), fs::perms::all);  // the run may write here
    std::ofstream(work / "header.txt") << header;
    fs::permissions(work / "header.txt", fs::perms::none);
    const RunResult r = Run({"--export", log}, dropped);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fs::file_size(work / "new_image.fits"), 2457600u);
    fs::remove(work / "new_image.fits");
    fs::remove(work / "header.txt");
  }
  {
    SCOPED_TRACE("working folder without write permission");
    fs::permissions(work.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    std::ofstream(work / "header.txt") << header;
    std::ofstream(work / "new_image.fits") << "an earlier export";
    const auto before = test::FileStates(work.path());
    const RunResult r = Run({"--export", log}, dropped);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("export not written"), std::string::npos) << r.err;
    EXPECT_EQ(test::FileStates(work.path()).size(), before.size()) << "a file was left behind";
  }
  {
    SCOPED_TRACE("--png into a folder that cannot be written");
    const RunResult r = Run({"--png", (work / "pictures").string(), log}, dropped);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write " + (work / "pictures" / "slot1.png").string()), std::string::npos) << r.err;
  }
}

// The number of data frames the plain reading finds in a log.
std::size_t ReferenceFrames(const Bytes& log) {
  std::array<std::uint8_t, 512> buffer{};
  return reference::Decode(log.data(), log.size(), "", buffer).frames.size();
}

TEST_F(HostileInputs, OddButReadableFilesDecodeWithoutComplaint) {
  Bytes noise(1 << 20);
  std::mt19937 rng(6);
  for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
  Bytes truncated = KissLogBuilder().Frame(test::EpsFrame()).bytes();
  const Bytes second = KissLogBuilder().Frame(test::EpsFrame()).bytes();
  truncated.insert(truncated.end(), second.begin(), second.begin() + 60);  // ends inside a frame

  struct Case {
    const char* name;
    Bytes log;
    std::int64_t frames;
    std::int64_t eps;
  };
  const Case cases[] = {
      {"an empty file", {}, 0, 0},
      {"a file of only FEND bytes", Bytes(4096, 0xC0), 0, 0},
      {"a file truncated inside a frame", truncated, 1, 1},
      {"a megabyte of random bytes", noise, static_cast<std::int64_t>(ReferenceFrames(noise)), -1},
  };
  ASSERT_GT(cases[3].frames, 1000);  // noise holds a FEND about every 256 bytes
  for (const auto& c : cases) {
    const fs::path p = Log("case.kss", c.log);
    RunResult r;
    const auto doc = RunJson({p.string()}, 0, &r);
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(doc["files"][0]["frames"], c.frames) << c.name;
    EXPECT_EQ(doc["hexdump"].size(), static_cast<std::size_t>(c.frames)) << c.name;
    if (c.eps >= 0) {
      EXPECT_EQ(doc["counts"]["eps"], c.eps) << c.name;
    }
  }
}

// A frame longer than a 16-bit count can hold keeps its own first 512 bytes
// and is decoded from them as any long frame is; the 512-byte frame before it
// must not show through, however its length would wrap.
TEST_F(HostileInputs, FramesPastTheSixteenBitLengthKeepOnlyTheirOwnBytes) {
  FrameBytes earlier = FrameBytes::Packet(test::kEpsIds, 512);
  for (int p = 26; p <= 512; ++p) earlier.Set(p, 0xEE);
  const auto longEps = [](std::size_t length) {
    FrameBytes f = FrameBytes::Packet(test::kEpsIds, length);
    for (int p = 26; p <= 512; ++p) f.Set(p, static_cast<std::uint8_t>(p * 7));
    for (std::size_t p = 513; p <= length; ++p) f.Set(static_cast<int>(p), 0x11);
    return f;
  };
  // The same frame cut to 513 bytes: positions 1..512 count, as in any long frame.
  const auto want = RunJson({Log("short.kss", KissLogBuilder().Frame(longEps(513))).string()}, 0);
  ASSERT_EQ(want["eps"].size(), 1u);

  for (const std::size_t length : {32767u, 32768u, 40000u, 65536u + 20u, 100000u}) {
    const fs::path p = Log("long.kss", KissLogBuilder().Frame(earlier).Frame(longEps(length)));
    const auto doc = RunJson({p.string()}, 0);
    ASSERT_EQ(doc["payloads"].size(), 2u) << length;
    EXPECT_EQ(doc["payloads"][1], want["payloads"][0]) << length;
    EXPECT_EQ(doc["eps"][1]["values"], want["eps"][0]["values"]) << length;
    EXPECT_EQ(doc["com"][1]["values"], want["com"][0]["values"]) << length;
    EXPECT_EQ(doc["hexdump"][1], "COM|002: " + want["payloads"][0].get<std::string>() + "\r\n") << length;
  }

  // A timestamp frame of 40,000 bytes takes its time from its own text.
  Bytes stamp(40000, 'x');
  stamp[0] = 9;
  const std::string time = "15-Nov-2014 10:23:45.67 UTC";
  std::copy(time.begin(), time.end(), stamp.begin() + 3);
  const fs::path p = Log("stamp.kss", KissLogBuilder().Timestamp(std::string(600, 'U') + "UTC").Frame(stamp).Frame(test::TlmFrame()));
  const auto doc = RunJson({p.string()}, 0);
  EXPECT_EQ(doc["time_text"], time);
  EXPECT_EQ(doc["times"][0], time);
}

}  // namespace
}  // namespace norvala
