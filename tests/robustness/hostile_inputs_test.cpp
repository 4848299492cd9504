// Logs as radios and file systems deliver them, through norvala-decode: paths
// that cannot be read, files of noise, frames longer than any field can
// count. Every run must end with a clear status, name each unreadable file on
// standard error, and leave every file that existed before exactly as it was.

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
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
  // For the next runs: standard output to this file instead of the capture,
  // and a limit on the size of any file written (a disk that is full).
  std::string stdoutTo;
  rlim_t fileSizeLimit = RLIM_INFINITY;

 protected:
  // A run whose outputs may replace files: nothing is compared.
  RunResult Exec(const std::vector<std::string>& args, bool asNobody) {
    std::vector<std::string> argv;
    if (asNobody) argv = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
    argv.push_back(NORVALA_DECODE);
    argv.insert(argv.end(), args.begin(), args.end());
    if (!stdoutTo.empty() || fileSizeLimit != RLIM_INFINITY) {
      // Through a shell that ignores SIGXFSZ, so that past the limit a write
      // fails with EFBIG as on a full disk (ulimit counts 512-byte blocks).
      std::string script = "trap '' XFSZ; ";
      if (fileSizeLimit != RLIM_INFINITY) script += "ulimit -f " + std::to_string(fileSizeLimit / 512) + "; ";
      script += "exec \"$@\"";
      if (!stdoutTo.empty()) script += " >" + stdoutTo;
      argv.insert(argv.begin(), {"/bin/sh", "-c", script, "sh"});
    }
    RunResult r = test::RunCommand(argv, capture.path(), work.path());
    if (r.timedOut) ADD_FAILURE() << "norvala-decode still running after 60 s: killed";
    return r;
  }
};

KissLogBuilder GoodLog() {
  return std::move(KissLogBuilder().Utc("15-Nov-2014 10:23:45.67").Frame(test::EpsFrame()).Frame(test::CdhsFrame()));
}

TEST_F(HostileInputs, UsageErrorsExitTwo) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"--no-such-option", "a.kss"}, {"--connect", "127.0.0.1:9", "a.kss"},
        {"--connect", "127.0.0.1:9", "--stop-after-seconds", "nan"},
        {"--connect", "127.0.0.1:9", "--stop-after-seconds", "inf"},
        {"--connect", "127.0.0.1:9", "--stop-after-seconds", "-1"}}) {
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_FALSE(r.err.empty());
  }
}

TEST_F(HostileInputs, EmptyOptionValuesAreUsageErrors) {
  // An empty value is a slip (an unset variable), not a request. Written as
  // "--json=" it must not take the next argument, a log, as its value: Run
  // fails when a.kss or b.kss is touched.
  const std::string a = Log("a.kss", GoodLog()).string();
  const std::string b = Log("b.kss", GoodLog()).string();
  for (const std::string name : {"--json", "--png", "--csv", "--jsonl", "--fits", "--follow", "--connect", "--record",
                                 "--stop-after-frames", "--stop-after-seconds"}) {
    // --record needs --connect; with an address no one answers, only a refusal ends the run at once.
    const std::vector<std::string> live = name == "--record" ? std::vector<std::string>{"--connect", "127.0.0.1:9"}
                                                             : std::vector<std::string>{};
    for (std::vector<std::string> args : {std::vector<std::string>{name, ""}, {name + "="}}) {
      args.insert(args.end(), live.begin(), live.end());
      args.insert(args.end(), {a, b});
      const RunResult r = Run(args);
      EXPECT_EQ(r.status, 2) << args[0] << ": " << r.err;
      EXPECT_NE(r.err.find(name), std::string::npos) << "the option is not named: " << r.err;
      EXPECT_TRUE(r.out.empty()) << args[0] << ": " << r.out;
    }
  }
  const RunResult r = Run({"", a});
  EXPECT_EQ(r.status, 2) << "an empty log name: " << r.err;
  // A value that itself ends in "=" is a name like any other.
  const RunResult named = Run({"--json=" + (work / "out=").string(), a});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_GT(test::ReadFile(work / "out=").size(), 0u);
}

// No output may land on a log, on the recording or on another output,
// however its path is spelt: a usage error naming both, and nothing written
// (Run checks that no file changed).
TEST_F(HostileInputs, AnOutputOverAnInputOrAnotherOutputIsAUsageError) {
  const std::string log = Log("pass.kss", GoodLog()).string();
  Log("new_image.fits", GoodLog());
  fs::create_directory(work / "out");
  Log("out/eps.csv", GoodLog());
  Log("out/slot2.png", GoodLog());
  Log("out/slot3.fits", GoodLog());
  fs::create_directory_symlink(work.path(), work / "here");
  struct Case {
    std::vector<std::string> args;
    const char* said;
  };
  const std::string other = "sub/../pass.kss";
  fs::create_directory(work / "sub");
  const Case cases[] = {
      {{"--json", log, log}, "--json"},
      {{"--jsonl", log, log}, "--jsonl"},
      {{"--json", other, log}, "--json"},
      {{"--json", "here/pass.kss", log}, "--json"},
      {{"--csv", "out", "out/eps.csv"}, "--csv"},
      {{"--png", "out", "out/slot2.png"}, "--png"},
      {{"--fits", "out", "out/slot3.fits"}, "--fits"},
      {{"--export", "new_image.fits"}, "--export"},
      {{"--json", "a.json", "--jsonl", "./a.json", log}, "--jsonl"},
      {{"--json", "x/../b.json", "--jsonl", "b.json", log}, "--jsonl"},
      {{"--connect", "127.0.0.1:9", "--record", "rec.kss", "--json", "rec.kss"}, "--json"},
      {{"--follow", log, "--jsonl", "pass.kss"}, "--jsonl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const RunResult r = Run(c.args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(std::string(c.said) + " "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("are the same file"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(work / "a.json"));
    EXPECT_FALSE(fs::exists(work / "rec.kss"));
  }
  // Character devices never clash: /dev/null may take two outputs.
  const RunResult nulls = Run({"--json", "/dev/null", "--jsonl", "/dev/null", log});
  EXPECT_EQ(nulls.status, 0) << nulls.err;
}

// Memory that runs out (here an address-space limit below what a log of
// one-byte frames needs): the outputs that can be written are written, no
// temporary file stays, and the run ends with exit 1 and a message.
TEST_F(HostileInputs, RunningOutOfMemoryStillWritesTheOutputs) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit does not work under AddressSanitizer";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "an address-space limit does not work under AddressSanitizer";
#endif
#endif
  Bytes bytes = GoodLog().bytes();
  const std::size_t good = bytes.size();
  // One-byte frames cost the lists about 5 bytes each: 24 Mi of them outgrow
  // the 100 MB of address space that the program is given below.
  bytes.reserve(good + (std::size_t{48} << 20));
  for (std::size_t i = 0; i < (std::size_t{24} << 20); ++i) bytes.insert(bytes.end(), {0xC0, 0x00});
  bytes.push_back(0xC0);
  const std::string log = Log("ones.kss", bytes).string();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<const char*> written;
  };
  const Case cases[] = {
      {"CSV and JSON Lines", {"--csv", "csv", "--jsonl", "out.jsonl", log}, {"csv/eps.csv", "csv/cdhs.csv", "out.jsonl"}},
      {"the report", {"--report", log}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> argv{"/bin/sh", "-c", "ulimit -v 100000; exec \"$@\"", "sh", NORVALA_DECODE};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const RunResult r = test::RunCommand(argv, capture.path(), work.path());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("out of memory"), std::string::npos) << r.err;
    for (const char* name : c.written) {
      EXPECT_TRUE(fs::exists(work / name)) << name;
    }
    if (!c.written.empty()) {
      // The records decoded before memory ran out: the EPS one.
      EXPECT_NE(test::ReadFile(work / "csv" / "eps.csv").find("\r\n15-Nov-2014 10:23:45.67 UTC,"), std::string::npos);
    }
    for (const auto& e : fs::recursive_directory_iterator(work.path())) {
      EXPECT_EQ(e.path().filename().string().find(".norvala-"), std::string::npos) << e.path();
    }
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

// header.txt that is no regular file, or larger than any header: the export
// goes on without it and says so; nothing hangs or aborts.
TEST_F(HostileInputs, SpecialHeaderGivesAnExportWithoutHeader) {
  const std::string log = Log("pictures.kss", KissLogBuilder().Frame(test::CamFrame(2, 0))).string();
  for (const auto& c : test::SpecialFiles()) {
    c.make(work / "header.txt");
    const RunResult r = Run({"--export", log});
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
    EXPECT_EQ(r.err, std::string("norvala-decode: header.txt not read (") + c.reason + "): export without header\n")
        << c.name;
    EXPECT_EQ(fs::file_size(work / "new_image.fits"), 2457600u) << c.name;
    fs::remove(work / "new_image.fits");
    fs::remove_all(work / "header.txt");
  }
}

// A target the user may not write is refused, even where the folder would
// let a rename replace it; the other outputs are still written.
TEST_F(HostileInputs, ReadOnlyTargetsAreRefused) {
  if (!CanRunAsNobody()) GTEST_SKIP() << "needs root and /usr/bin/setpriv to run as nobody";
  const std::string log = Log("pictures.kss", KissLogBuilder().Frame(test::CamFrame(2, 0))).string();
  fs::permissions(work.path(), fs::perms::all);  // anyone may create and rename here
  fs::create_directory(work / "pngs");
  fs::permissions(work / "pngs", fs::perms::all);
  std::ofstream(work / "header.txt").close();
  for (const fs::path& p : {work / "new_image.fits", work / "out.json", work / "pngs" / "slot1.png"}) {
    std::ofstream(p) << "an earlier file, read-only";
    ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
    fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
  const RunResult r = Run({"--export", "--json", "out.json", "--png", "pngs", log}, /*asNobody=*/true);
  EXPECT_EQ(r.status, 1);
  for (const std::string line : {"norvala-decode: export not written: cannot write new_image.fits: Permission denied\n",
                                 "norvala-decode: cannot write pngs/slot1.png: Permission denied\n",
                                 "norvala-decode: cannot write out.json: Permission denied\n"}) {
    EXPECT_NE(r.err.find(line), std::string::npos) << line << " in " << r.err;
  }
  EXPECT_TRUE(fs::exists(work / "pngs" / "slot2.png"));
}

// A folder that takes no new file, holding targets the user may write: no
// output is written in place, where a misspelt log, a stop or a full disk
// would leave it cut or empty. Each is refused before anything is touched.
TEST_F(HostileInputs, FolderThatTakesNoNewFileIsRefusedAndItsFilesKept) {
  if (!CanRunAsNobody()) GTEST_SKIP() << "needs root and /usr/bin/setpriv to run as nobody";
  const std::string log = Log("pictures.kss", KissLogBuilder().Frame(test::CamFrame(2, 0)).Frame(test::EpsFrame())).string();
  std::ofstream(work / "header.txt") << "HEADER";
  fs::create_directory(work / "csv");
  std::vector<fs::path> targets{work / "new_image.fits", work / "out.json", work / "out.jsonl"};
  for (const char* name : {"eps.csv", "com.csv", "cdhs.csv", "adcs.csv"}) targets.push_back(work / "csv" / name);
  for (const fs::path& p : targets) {
    std::ofstream(p) << "an earlier file of the user's";
    ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
  }
  struct Case {
    std::vector<std::string> args;
    const char* said;
  };
  const Case cases[] = {
      {{"--export", log}, "export not written: cannot write new_image.fits: Permission denied"},
      {{"--json", "out.json", log}, "cannot write out.json: Permission denied"},
      {{"--jsonl", "out.jsonl", log}, "cannot write out.jsonl: Permission denied"},
      {{"--csv", "csv", log}, "cannot write CSV: "},
      {{"--csv", "csv", "misspelt.kss"}, "cannot write CSV: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const RunResult r = Run(c.args, /*asNobody=*/true);  // checks that no file changed
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
}

// A symlink planted in an output's place is replaced; what it pointed to
// stays as it was. Names of any legal length work.
TEST_F(HostileInputs, PlantedSymlinksAreReplacedAndLongNamesWork) {
  const std::string log = Log(std::string(247, 'n') + ".kss", KissLogBuilder().Frame(test::CamFrame(2, 0))).string();
  const std::string victim = test::ReadFile(work / "notes.txt");
  fs::create_directory(work / "pngs");
  const fs::path links[] = {work / "out.json", work / "new_image.fits", work / "pngs" / "slot1.png", work / "header.txt"};
  for (const auto& link : links) fs::create_symlink(work / "notes.txt", link);
  fs::remove(work / "header.txt");
  fs::create_symlink(work / "missing-header", work / "header.txt");  // a dangling one is not followed either

  const std::string longJson = std::string(250, 'j') + ".json";
  const RunResult r = Exec({"--export", "--json", "out.json", "--png", "pngs", log}, false);
  EXPECT_EQ(r.status, 0) << r.err;
  const RunResult l = Exec({"--json", longJson, log}, false);
  EXPECT_EQ(l.status, 0) << l.err;
  EXPECT_FALSE(nlohmann::json::parse(test::ReadFile(work / longJson), nullptr, false).is_discarded());

  EXPECT_EQ(test::ReadFile(work / "notes.txt"), victim);
  EXPECT_FALSE(fs::exists(work / "missing-header"));
  for (const auto& p : {links[0], links[1], links[2]}) EXPECT_FALSE(fs::is_symlink(p)) << p;
  EXPECT_FALSE(nlohmann::json::parse(test::ReadFile(work / "out.json"), nullptr, false).is_discarded());
  EXPECT_EQ(fs::file_size(work / "new_image.fits"), 2457600u);
  EXPECT_EQ(test::ReadFile(work / "pngs" / "slot1.png").substr(1, 3), "PNG");
}

// Every failed write ends the run with status 1 and one line that names the
// file and the reason; an earlier file stays as it was, and no temporary
// file is left. A full disk is a limit on the size of written files.
TEST_F(HostileInputs, FailedWritesAreSaid) {
  const std::string log = Log("pass.kss", GoodLog()).string();
  const std::string cam = Log("pictures.kss", KissLogBuilder().Frame(test::CamFrame(2, 0))).string();
  std::ofstream(work / "out.json") << "an earlier JSON file";
  fs::create_directory(work / "pngs");
  std::ofstream(work / "pngs" / "slot1.png") << "an earlier picture";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string stdoutTo;
    rlim_t limit;
    std::string err;
  };
  const Case cases[] = {
      {"--json /dev/full", {"--json", "/dev/full", log}, "", RLIM_INFINITY,
       "norvala-decode: cannot write /dev/full: No space left on device\n"},
      {"the summary to a full output", {log}, "/dev/full", RLIM_INFINITY,
       "norvala-decode: cannot write standard output: No space left on device\n"},
      {"--json - to a full output", {"--json", "-", log}, "/dev/full", RLIM_INFINITY,
       "norvala-decode: cannot write standard output: No space left on device\n"},
      {"--json into a full disk", {"--json", "out.json", log}, "", 2048,
       "norvala-decode: cannot write out.json: File too large\n"},
      {"--png into a full disk", {"--png", "pngs", cam}, "", 512,
       "norvala-decode: cannot write pngs/slot1.png: File too large\n"},
  };
  for (const auto& c : cases) {
    stdoutTo = c.stdoutTo;
    fileSizeLimit = c.limit;
    const RunResult r = Run(c.args);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << c.name;
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::recursive_directory_iterator(work.path())) ++entries;
    EXPECT_EQ(entries, 6u) << c.name << ": a file was left behind";
  }
}

// Names are bytes: control bytes reach neither the summary nor stderr raw,
// so a name can neither set colours nor forge a line.
TEST_F(HostileInputs, ControlBytesOfNamesAreEscaped) {
  const std::string name = "a\x1B]0;owned\x07\nfile b.kss: 99 data frames";
  const std::string log = Log(name, GoodLog()).string();
  const std::string missing = (work / "gone\x1B[2J.kss").string();
  const RunResult r = Run({log, missing});
  EXPECT_EQ(r.status, 1);
  for (const std::string& text : {r.out, r.err}) {
    for (const char ch : text) EXPECT_TRUE(static_cast<unsigned char>(ch) >= 0x20 || ch == '\n') << int(ch);
  }
  const std::string w = work.path().string();
  EXPECT_NE(r.out.find("file " + w + "/a\\x1B]0;owned\\x07\\x0Afile b.kss: 99 data frames: 2 data frames"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.err, "norvala-decode: cannot read " + w + "/gone\\x1B[2J.kss: No such file or directory\n");
}

}  // namespace
}  // namespace norvala
