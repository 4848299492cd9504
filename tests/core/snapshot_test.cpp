// The snapshot's picture name, its status text and the converter launch.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/view/snapshot.h"
#include "support/kiss_log_builder.h"

namespace norvala {
namespace {

namespace fs = std::filesystem;

TEST(Snapshot, PictureNameFollowsTheLogName) {
  struct Case {
    std::string imagePath;
    std::string log;
    std::string picture;
  };
  const Case cases[] = {
      {"/home/op/shots/", "/logs/pass12.kss", "/home/op/shots/norvala_pass12.bmp"},
      // The prefix is never doubled.
      {"/home/op/shots/", "/logs/norvala_pass12.kss", "/home/op/shots/norvala_pass12.bmp"},
      {"/home/op/shots/", "/logs/norvala_pass_norvala_12.kss", "/home/op/shots/norvala_pass_12.bmp"},
      // No log decoded yet: the bare prefix, without an extension.
      {"/home/op/shots/", "", "/home/op/shots/norvala_"},
      // Without "kss" anywhere the name could be a log's own: ".bmp" is appended.
      {"/home/op/shots/", "/logs/pass12", "/home/op/shots/norvala_pass12.bmp"},
      {"/home/op/shots/", "/logs/pass12.KSS", "/home/op/shots/norvala_pass12.KSS.bmp"},
      // The log's folders do not count, ImagePath's do.
      {"/home/op/shots/", "/kss/pass12.kss", "/home/op/shots/norvala_pass12.bmp"},
      {"/opt/kss-tools/", "/logs/pass12.kss", "/opt/bmp-tools/norvala_pass12.bmp"},
      {"", "pass12.kss", "norvala_pass12.bmp"},
      {"/home/op/shots", "/logs/pass12.kss", "/home/op/shotsnorvala_pass12.bmp"},  // taken unchanged
  };
  for (const auto& c : cases) EXPECT_EQ(SnapshotPath(c.imagePath, c.log), c.picture) << c.imagePath << " + " << c.log;
}

struct Recorder {
  std::vector<std::vector<std::string>> calls;
  ProgramStarter starter() {
    return [this](const std::vector<std::string>& argv) {
      calls.push_back(argv);
      return true;
    };
  }
};

TEST(Snapshot, SavesThenStartsTheConverterWithThePathAsOneArgument) {
  Recorder recorder;
  std::vector<std::string> written;
  const PictureWriter writer = [&](const std::string& path) {
    written.push_back(path);
    return Status();
  };
  const std::string picture = "/home/op/my shots/norvala_pass 12 -o x.bmp";

  const SnapshotResult first = SaveSnapshot("/home/op/my shots/", "/logs/pass 12 -o x.kss", writer, recorder.starter());
  EXPECT_TRUE(first.saved.ok());
  EXPECT_EQ(first.path, picture);
  EXPECT_EQ(first.status, picture + " saved");
  const std::vector<std::string> expected{"nconvert", "-out", "png", "-transpcolor", "240", "240", "240",
                                          "-colors",  "256",  "-quiet", "-D", picture};
  ASSERT_EQ(recorder.calls.size(), 1u);
  EXPECT_EQ(recorder.calls[0], expected);

  // A second snapshot of the same log takes the same name.
  const SnapshotResult second = SaveSnapshot("/home/op/my shots/", "/logs/pass 12 -o x.kss", writer, recorder.starter());
  EXPECT_EQ(second.path, picture);
  EXPECT_EQ(written, (std::vector<std::string>{picture, picture}));
  ASSERT_EQ(recorder.calls.size(), 2u);
  EXPECT_EQ(recorder.calls[1], expected);

  // A relative picture path that begins with a dash is not read as an option.
  const SnapshotResult dashed = SaveSnapshot("-shots/", "pass.kss", writer, recorder.starter());
  EXPECT_TRUE(dashed.saved.ok());
  EXPECT_EQ(dashed.path, "-shots/norvala_pass.bmp");
  ASSERT_EQ(recorder.calls.size(), 3u);
  EXPECT_EQ(recorder.calls[2].back(), "./-shots/norvala_pass.bmp");
}

TEST(Snapshot, UnwrittenPictureIsReportedAndNotConverted) {
  Recorder recorder;
  const PictureWriter failing = [](const std::string&) { return Status(Failure{"No such file or directory", ENOENT}); };
  const SnapshotResult r = SaveSnapshot("/gone/", "/logs/pass12.kss", failing, recorder.starter());
  EXPECT_FALSE(r.saved.ok());
  EXPECT_EQ(r.status, "Snapshot not saved: cannot write /gone/norvala_pass12.bmp: No such file or directory");
  EXPECT_TRUE(recorder.calls.empty());

  const PictureWriter silent = [](const std::string&) { return Status(Failure{}); };
  EXPECT_EQ(SaveSnapshot("/gone/", "", silent, recorder.starter()).status,
            "Snapshot not saved: cannot write /gone/norvala_");
}

TEST(Snapshot, MissingConverterIsIgnored) {
  EXPECT_FALSE(StartProgramDetached({"norvala-test-no-such-program"}));
  EXPECT_FALSE(StartProgramDetached({}));
  const PictureWriter writer = [](const std::string&) { return Status(); };
  const SnapshotResult r = SaveSnapshot("/tmp/", "pass.kss", writer, [](const std::vector<std::string>& argv) {
    return StartProgramDetached({"norvala-test-no-such-program", argv.back()});
  });
  EXPECT_TRUE(r.saved.ok());
  EXPECT_EQ(r.status, "/tmp/norvala_pass.bmp saved");
}

// Child processes of this one, running or ended but not yet reaped.
int ChildProcesses() {
  int children = 0;
  const std::string self = std::to_string(::getpid());
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::ifstream status(e.path() / "status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("PPid:", 0) == 0) children += line.substr(line.find_first_not_of(" \t", 5)) == self;
    }
  }
  return children;
}

// A real program, arguments with blanks, no shell: cp gets exactly two paths.
TEST(Snapshot, StartedProgramGetsWholeArgumentsAndIsReaped) {
  test::TempDir dir;
  const fs::path from = dir / "a picture.bmp";
  const fs::path to = dir / "a copy; touch injected.bmp";
  std::ofstream(from) << "pixels";
  ASSERT_TRUE(StartProgramDetached({"cp", from.string(), to.string()}));

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(to) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(fs::exists(to));
  EXPECT_FALSE(fs::exists(dir / "injected.bmp"));
  // An unreaped child would stay listed as a zombie until the deadline.
  while (ChildProcesses() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(ChildProcesses(), 0);
}

}  // namespace
}  // namespace norvala
