// norvala-decode run on a log that is rewritten while the run still needs
// its frames' bytes: the run says so and fails, and writes no wrong byte.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "support/files.h"
#include "support/kiss_log_builder.h"

extern char** environ;

namespace norvala::test {
namespace {

// The JSON goes to a pipe that is not read until the log is changed: the
// run is then held in the Outputs lines, before it reads any payload again.
TEST(ChangedLogCli, ALogRewrittenBeforeItsPayloadsAreWrittenFailsTheRun) {
  TempDir dir;
  Bytes first(60);
  for (std::size_t i = 0; i < first.size(); ++i) first[i] = static_cast<std::uint8_t>(i + 1);
  KissLogBuilder log;
  log.Frame(first);
  // Far more Outputs lines than the pipe and the program's own buffer hold.
  for (std::uint32_t k = 0; k < 40000; ++k) log.Frame(CamFrame(0, k));
  const auto path = log.WriteTo(dir / "pass.kss");
  const auto err = dir / "stderr.txt";

  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string program = NORVALA_DECODE, json = "--json", dash = "-", log_path = path.string();
  char* argv[] = {program.data(), log_path.data(), json.data(), dash.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ASSERT_EQ(spawned, 0);

  std::string text;
  char buffer[65536];
  // The first bytes come only once the log is decoded and the JSON begun.
  ssize_t got = ::read(out[0], buffer, 1);
  ASSERT_EQ(got, 1);
  text.append(buffer, 1);
  {
    // The first frame's first payload byte: after its FEND and 17 bytes.
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(1 + 17);
    f.put('\x55');
  }
  while ((got = ::read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
  ::close(out[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);

  std::ifstream errIn(err);
  std::stringstream errText;
  errText << errIn.rdbuf();
  EXPECT_NE(errText.str().find("the log " + path.string() + " changed since it was decoded: its frames' bytes are gone"),
            std::string::npos)
      << errText.str();

  // Rows of the rewritten frame say the bytes are gone; no row shows the new byte.
  const auto doc = nlohmann::json::parse(text);
  ASSERT_EQ(doc["payloads"].size(), 40001u);
  EXPECT_EQ(doc["payloads"][0], "(log changed since it was decoded)");
  EXPECT_NE(doc["hexdump"][0].get<std::string>().find("(log changed since it was decoded)"), std::string::npos);
  EXPECT_EQ(text.find("55 13 14"), std::string::npos);
  EXPECT_EQ(doc["outputs"].size(), 40000u);
}

}  // namespace
}  // namespace norvala::test
