// The files around the logs: the one replacing writer, the one way small
// files are read, the guards that keep an output from replacing the log,
// request lines that share their time, and a core put back to its start.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "base/path_clash.h"
#include "base/path_text.h"
#include "base/read_file.h"
#include "base/replacing_file.h"
#include "core/out/batch_json.h"
#include "core/view/conf_ini.h"
#include "core/decode/decoder_core.h"
#include "core/out/payload_export.h"
#include "core/view/snapshot.h"
#include "images/image_render.h"
#include "support/kiss_log_builder.h"
#include "support/run_command.h"

namespace norvala {
namespace {

namespace fs = std::filesystem;
using test::KissLogBuilder;
using test::ReadFile;
using test::TempDir;

std::size_t EntriesIn(const fs::path& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
  return n;
}

TEST(ReplacingFile, ReplacesWholeOrLeavesTheEarlierFile) {
  TempDir dir;
  test::WriteFile(dir / "out.txt", "earlier");
  {
    // Dropped before Commit: the earlier file stays, the temporary goes.
    ReplacingFile file((dir / "out.txt").string());
    ASSERT_TRUE(file.Open().ok());
    ASSERT_TRUE(file.Write("half", 4).ok());
    EXPECT_EQ(EntriesIn(dir.path()), 2u);
  }
  EXPECT_EQ(ReadFile(dir / "out.txt"), "earlier");
  EXPECT_EQ(EntriesIn(dir.path()), 1u);

  // A symlink in the target's place is replaced, its target left alone.
  test::WriteFile(dir / "victim.txt", "not ours");
  fs::create_symlink(dir / "victim.txt", dir / "link.txt");
  Status written = WriteWholeFile((dir / "link.txt").string(), "new", true);
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_FALSE(fs::is_symlink(dir / "link.txt"));
  EXPECT_EQ(ReadFile(dir / "link.txt"), "new");
  EXPECT_EQ(ReadFile(dir / "victim.txt"), "not ours");

  // Any legal name: the temporary name does not grow with it.
  const fs::path longName = dir / std::string(255, 'n');
  written = WriteWholeFile(longName.string(), "long", true);
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(ReadFile(longName), "long");

  // A folder in the target's place, and a folder that is not there.
  fs::create_directory(dir / "folder");
  written = WriteWholeFile((dir / "folder").string(), "x", false);
  EXPECT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "Is a directory");
  EXPECT_EQ(written.errnum(), EISDIR);
  written = WriteWholeFile((dir / "gone" / "x").string(), "x", false);
  EXPECT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "No such file or directory");
  EXPECT_EQ(written.errnum(), ENOENT);
}

TEST(ReplacingFile, DevicesAreWrittenToAndFailuresSaid) {
  Status written = WriteWholeFile("/dev/full", "bytes", true);
  EXPECT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "No space left on device");
  EXPECT_EQ(written.errnum(), ENOSPC);
  written = WriteWholeFile("/dev/null", "bytes", true);
  EXPECT_TRUE(written.ok()) << written.error();

  // After a failed step every later one fails the same way, so that a
  // caller may look at the last step only.
  ReplacingFile full("/dev/full");
  ASSERT_TRUE(full.Open().ok());
  EXPECT_EQ(full.Write("x", 1).error(), "No space left on device");
  const Status after = full.Commit(true);
  EXPECT_EQ(after.error(), "No space left on device");
  EXPECT_EQ(after.errnum(), ENOSPC);
}

// Stopped by SIGINT, SIGTERM or SIGHUP while writing: no temporary file is
// left, and the process ends by the signal, as it would have without us.
TEST(ReplacingFile, TemporaryRemovedWhenStoppedBySignal) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    TempDir dir;
    test::WriteFile(dir / "out.txt", "earlier");
    const pid_t pid = ::fork();
    if (pid == 0) {
      ReplacingFile file((dir / "out.txt").string());
      if (!file.Open().ok() || !file.Write("partial", 7).ok()) ::_exit(3);
      ::raise(sig);
      ::_exit(4);  // not reached: the signal ends the process
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(EntriesIn(dir.path()), 1u) << "a temporary file was left behind";
    EXPECT_EQ(ReadFile(dir / "out.txt"), "earlier");
  }
}

// Every output goes through the replacing writer, which never replaces an
// input of the run, however its path is spelt.
TEST(ReplacingFile, NeverReplacesAnInputOfTheRun) {
  TempDir dir;
  fs::create_directory(dir / "sub");
  test::WriteFile(dir / "pass.kss", "the log");
  fs::create_hard_link(dir / "pass.kss", dir / "hard.kss");
  fs::create_symlink(dir / "pass.kss", dir / "link.kss");
  fs::create_directory_symlink(dir.path(), dir / "here");
  SetProtectedFiles({{"the log", (dir / "pass.kss").string()}, {"the recording", (dir / "rec.kss").string()}});
  struct Case {
    fs::path target;
    const char* said;
  };
  const Case cases[] = {
      {dir / "pass.kss", "the log"},
      {dir / "sub" / ".." / "pass.kss", "the log"},
      {dir / "hard.kss", "the log"},
      {dir / "here" / "pass.kss", "the log"},
      {dir / "sub" / ".." / "rec.kss", "the recording"},  // not there yet: by its resolved path
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target.string());
    const Status refused = WriteWholeFile(c.target.string(), "an output", false);
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().rfind(std::string("it is ") + c.said, 0), 0u) << refused.error();
  }
  EXPECT_EQ(ReadFile(dir / "pass.kss"), "the log");
  EXPECT_FALSE(fs::exists(dir / "rec.kss"));
  Status written = WriteWholeFile((dir / "other.json").string(), "x", false);
  EXPECT_TRUE(written.ok()) << written.error();
  // A symlink to the log in an output's place is replaced, not written through.
  written = WriteWholeFile((dir / "link.kss").string(), "x", false);
  EXPECT_TRUE(written.ok()) << written.error();
  EXPECT_FALSE(fs::is_symlink(dir / "link.kss"));
  written = WriteWholeFile("/dev/null", "x", false);
  EXPECT_TRUE(written.ok()) << written.error();
  SetProtectedFiles({});
  written = WriteWholeFile((dir / "rec.kss").string(), "x", false);
  EXPECT_TRUE(written.ok()) << written.error();
}

TEST(ReadSmallFile, OnlyRegularFilesWithinTheLimit) {
  TempDir dir;
  test::WriteFile(dir / "conf.ini", "IMAGE_PATH=/x/\n");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  fs::create_directory(dir / "folder");
  fs::create_symlink("/dev/zero", dir / "zero");
  {
    std::ofstream(dir / "sparse");
    fs::resize_file(dir / "sparse", kSmallFileLimit + 1);  // sparse: costs no disk
  }
  const Result<std::string> conf = ReadSmallFile((dir / "conf.ini").string());
  ASSERT_TRUE(conf.ok()) << conf.error();
  EXPECT_EQ(conf.value(), "IMAGE_PATH=/x/\n");
  struct Case {
    const char* name;
    std::string error;
    int errnum;  // what tells a missing file from one that cannot be read
  };
  const Case cases[] = {{"fifo", "not a regular file", 0},
                        {"folder", "is a folder", 0},
                        {"zero", "not a regular file", 0},
                        {"sparse", "larger than 16 MiB", 0},
                        {"missing", "No such file or directory", ENOENT}};
  for (const auto& c : cases) {
    const Result<std::string> f = ReadSmallFile((dir / c.name).string());
    ASSERT_FALSE(f.ok()) << c.name;
    EXPECT_EQ(f.error(), c.error) << c.name;
    EXPECT_EQ(f.errnum(), c.errnum) << c.name;
  }
}

TEST(ConfIni, SpecialFilesGiveTheDefaultsAndSayWhy) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::string problem;
  };
  std::vector<Case> cases{{"missing", [](const fs::path&) {}, ""}};
  for (const auto& f : test::SpecialFiles()) cases.push_back({f.name, f.make, f.reason});
  for (const auto& c : cases) {
    TempDir dir;
    c.make(dir / "conf.ini");
    ConfSettings defaults = DefaultConfSettings(dir.path().string());
    defaults.screenshotVisible = false;
    const LoadedConf loaded = LoadConfIni(dir.path().string(), defaults);
    const ConfSettings& s = loaded.settings;
    const std::string& problem = loaded.status.error();
    EXPECT_EQ(s.imagePath, defaults.imagePath) << c.name;
    EXPECT_FALSE(s.screenshotVisible) << c.name;
    EXPECT_EQ(problem, c.problem.empty() ? "" : (dir / "conf.ini").string() + ": " + c.problem) << c.name;
  }
}

TEST(PrintablePath, ControlBytesAndBrokenUtf8AreEscaped) {
  EXPECT_EQ(PrintablePath("/logs/pass 12.kss"), "/logs/pass 12.kss");
  EXPECT_EQ(PrintablePath("/logs/p\xC3\xA4ss.kss"), "/logs/p\xC3\xA4ss.kss");  // UTF-8 stays
  EXPECT_EQ(PrintablePath("a\x1B[31mred\nfile: 3 data frames\r\x7F"),
            "a\\x1B[31mred\\x0Afile: 3 data frames\\x0D\\x7F");
  EXPECT_EQ(PrintablePath("\x9B" "2J \xC2\x9B" "2J \xE9 a\\b"), "\\x9B2J \\xC2\\x9B2J \\xE9 a\\x5Cb");
}

// A log that leaves the request test's bytes in the buffer, then many
// one-byte frames behind a long time text: each is a request line.
TEST(RequestLines, ShareTheirTimeText) {
  const std::string time(400, 'T');
  KissLogBuilder log;
  log.Timestamp(time);
  test::FrameBytes stale(30);
  stale.Put(18, {0x02, 0x06, 0x11, 0x22, 0x02, 0x21});
  log.Frame(stale);
  for (int i = 0; i < 3; ++i) log.Frame(test::FrameBytes(1).Set(1, 7));
  DecoderCore core;
  const auto& bytes = log.bytes();
  core.DecodeLogBytes(bytes.data(), bytes.size());
  ASSERT_EQ(core.Outputs().size(), 4u);
  ASSERT_NE(core.TimeText().find(time), std::string::npos);
  EXPECT_EQ(core.Outputs()[0], core.TimeText() + " | tlm on request | frame: 02 06 11 22 | cmd: 02 21 00 00");
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(core.Outputs()[i], core.TimeText() + " | tlm on request | frame:  | cmd: ");
}

// Lines kept as values read back as the text they stand for, after the
// oldest are dropped too; a request line names the time it was listed with.
TEST(OutputList, LinesReadAsTheirTextAfterDrops) {
  TextList times;
  times.Append("");
  times.Append("12:00");
  times.Append("12:01");
  OutputList lines(times);
  const std::uint8_t payload[] = {0x02, 0x06, 0x11, 0x22, 0x02, 0x21, 0x00, 0x00, 0xAB};
  lines.AddCamChunk(1, 2, 1280, 200);
  lines.AddRequest(1, {payload, 9});
  lines.AddRequest(2, {payload, 5});
  lines.AddRequest(0, {payload, 0});
  lines.AddCamChunk((std::int64_t{1} << 55) - 1, 255, 0xFFFFFFFF, 0xFFFFFFFF);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "cam #0001 | id: 002 | addr: 001280 | 500 | len: 0200 | ");
  EXPECT_EQ(lines[1], "12:00 | tlm on request | frame: 02 06 11 22 | cmd: 02 21 00 00");
  EXPECT_EQ(lines[2], "12:01 | tlm on request | frame: 02 06 11 22 | cmd: 02 ");
  EXPECT_EQ(lines[3], " | tlm on request | frame:  | cmd: ");
  EXPECT_EQ(lines[4], "cam #36028797018963967 | id: 255 | addr: 4294967295 | FFFFFFFF | len: 4294967295 | ");
  EXPECT_EQ(lines.LowestTime(99), 1u);
  lines.DropFront(2);
  EXPECT_EQ(lines[0], "12:01 | tlm on request | frame: 02 06 11 22 | cmd: 02 ");
  EXPECT_EQ(lines.LowestTime(99), 2u);
  lines.DropFront(3);
  EXPECT_EQ(lines.LowestTime(99), 99u);
}

// A line's length is counted without writing it: every width a number can
// take, on both sides of each padding, and every number of request bytes.
TEST(OutputList, LineLengthIsTheLengthOfItsText) {
  TextList times;
  times.Append("");
  times.Append("15-Nov-2014 10:00:00.00 UTC");
  times.Append(std::string(511, 'x'));
  OutputList lines(times);
  const std::uint64_t numbers[] = {0, 1, 9, 10, 15, 16, 99, 100, 255, 256, 999, 1000, 4095, 4096, 9999, 10000,
                                   99999, 100000, 999999, 1000000, 0xFFFFFF, 0x1000000, 0xFFFFFFFF};
  for (const std::uint64_t n : numbers) {
    const auto word = static_cast<std::uint32_t>(n);
    lines.AddCamChunk(static_cast<std::int64_t>(n), static_cast<unsigned>(n & 0xFF), word, 200);
    lines.AddCamChunk(1, 1, 0, word);
    lines.AddCamChunk(static_cast<std::int64_t>(n) * 1000003, 3, word, word);
  }
  lines.AddCamChunk((std::int64_t{1} << 55) - 1, 255, 0xFFFFFFFF, 0xFFFFFFFF);
  const std::uint8_t payload[] = {0x02, 0x06, 0x11, 0x22, 0x02, 0x21, 0x00, 0x00, 0xAB};
  for (std::uint32_t time = 0; time < 3; ++time) {
    for (std::size_t kept = 0; kept <= 9; ++kept) lines.AddRequest(time, {payload, kept});
  }
  for (std::size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines.LineLength(i), lines[i].size()) << i << ": " << lines[i];
  lines.DropFront(5);
  for (std::size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines.LineLength(i), lines[i].size()) << i << ": " << lines[i];
}

// Runs of equal lines are kept once: through appends in runs and alone,
// drops from the front and clears, every line reads as a plain list of the
// same texts holds it.
TEST(OutputList, RunsOfEqualLinesReadAsAPlainListThroughDrops) {
  TextList times;
  for (int t = 0; t < 4; ++t) times.Append("t" + std::to_string(t));
  OutputList lines(times);
  std::vector<std::string> plain;
  std::mt19937 random(5);
  const std::uint8_t payload[] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (int step = 0; step < 4000; ++step) {
    const unsigned what = random() % 100;
    if (what < 3) {
      const std::size_t n = random() % (plain.size() + 1);
      lines.DropFront(n);
      plain.erase(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(n));
    } else if (what < 4) {
      lines.Clear();
      plain.clear();
    } else {
      // Few distinct lines, so that runs of equal ones come often.
      const unsigned run = 1 + random() % 5;
      const unsigned kind = random() % 4;
      for (unsigned k = 0; k < run; ++k) {
        if (kind == 0) {
          lines.AddCamChunk(step, 1, 2, 3);
        } else {
          lines.AddRequest(kind, {payload, kind * 2});
        }
        plain.push_back(lines[lines.size() - 1]);
      }
    }
    ASSERT_EQ(lines.size(), plain.size());
    if (step % 50 == 0 || lines.size() < 3) {
      std::size_t lowest = 99;
      for (std::size_t i = 0; i < plain.size(); ++i) {
        ASSERT_EQ(lines[i], plain[i]) << "step " << step << ", line " << i;
        ASSERT_EQ(lines.LineLength(i), plain[i].size()) << "step " << step << ", line " << i;
        if (lowest == 99 && plain[i][0] == 't') lowest = static_cast<std::size_t>(plain[i][1] - '0');
      }
      ASSERT_EQ(lines.LowestTime(99), lowest) << step;
    }
  }
  // The lines themselves, not only their agreement with each other.
  lines.Clear();
  lines.AddRequest(2, {payload, 1});
  lines.AddRequest(2, {payload, 1});
  lines.AddRequest(2, {payload, 2});
  EXPECT_EQ(lines[1], "t2 | tlm on request | frame: 01  | cmd: ");
  EXPECT_EQ(lines[2], "t2 | tlm on request | frame: 01 02  | cmd: ");
}

// A core put back to its start decodes a log exactly as a new core does,
// whatever the log before it left behind.
TEST(DecoderCore, ResetToStartIsANewCore) {
  KissLogBuilder first;
  first.Utc("15-Nov-2014 10:23:45.67").Frame(test::EpsFrame()).Frame(test::CamFrame(2, 5)).Frame(test::TlmFrame());
  first.Frame(test::AdcsAFrame()).Frame(test::CdhsFrame()).Frame(test::ComFrame());
  KissLogBuilder second;
  second.Frame(test::FrameBytes(3)).Frame(test::CamFrame(3, 0)).Frame(test::Com2Frame());
  const auto json = [](DecoderCore& core, const KissLogBuilder& log) {
    core.BeginBatch();
    core.DecodeLogBytes(log.bytes().data(), log.bytes().size());
    std::ostringstream out;
    WriteBatchJson(core, {{"log.kss", {{}, log.bytes().size()}, core.FramesInFile()}}, out);
    std::string cells(reinterpret_cast<const char*>(core.Images().Cells().data()), kExportCellBytes);
    return out.str() + cells;
  };
  DecoderCore fresh;
  const std::string want = json(fresh, second);
  DecoderCore reused;
  json(reused, first);
  reused.ResetToStart();
  EXPECT_TRUE(json(reused, second) == want);
}

TEST(PayloadFile, NeverTheLogThroughASymlinkedFolder) {
  TempDir dir;
  fs::create_directory(dir / "kss");
  fs::create_directory_symlink(dir / "kss", dir / "hex");
  const fs::path log = dir / "kss" / "pass.KSS";
  const KissLogBuilder builder = std::move(KissLogBuilder().Frame(test::EpsFrame()));
  builder.WriteTo(log);
  const std::string logBytes = ReadFile(log);
  DecoderCore core;
  core.SetCurrentLogPath(log.string());
  ASSERT_TRUE(core.DecodeLogFile(log.string()).read.ok());
  const PayloadFileResult r = WritePayloadFile(core, PayloadForm::Plain);
  EXPECT_TRUE(r.written.ok()) << r.written.error();
  EXPECT_EQ(r.path, (dir / "hex" / "pass.KSS.hex").string());
  EXPECT_EQ(ReadFile(log), logBytes);
  EXPECT_FALSE(ReadFile(dir / "kss" / "pass.KSS.hex").empty());
}

TEST(Snapshot, NeverTheLogThatLivesInImagePath) {
  TempDir dir;
  // IMAGE_PATH "…/kss-shots/" turns into "…/bmp-shots/", a symlink to it.
  fs::create_directory(dir / "kss-shots");
  fs::create_directory_symlink(dir / "kss-shots", dir / "bmp-shots");
  const std::string imagePath = (dir / "kss-shots").string() + "/";
  for (const std::string name : {"norvala_pass.KSS", "norvala_pass"}) {
    const fs::path log = dir / "kss-shots" / name;
    test::WriteFile(log, "the log");
    std::string written;
    const auto writer = [&](const std::string& path) {
      written = path;
      return WriteWholeFile(path, "BM picture", true);
    };
    const SnapshotResult r = SaveSnapshot(imagePath, log.string(), writer, {});
    EXPECT_TRUE(r.saved.ok()) << r.status;
    EXPECT_EQ(written, (dir / "bmp-shots" / name).string() + ".bmp");
    EXPECT_EQ(ReadFile(log), "the log") << name;
  }
}

}  // namespace
}  // namespace norvala
