#pragma once
// Running our own command-line programs from tests, as a user would.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"

namespace norvala::test {

// A run whose outcome is dropped checks nothing: the compiler says so.
struct [[nodiscard]] CommandOutcome {
  int status = -1;  // exit code, -1 when the program did not exit normally
  bool timedOut = false;  // still running at the deadline, and killed
  std::string out;
  std::string err;
};

// Runs argv[0] with the rest of argv as its arguments (each one word,
// whatever it holds) in workdir (the test's working directory when empty).
// Standard output and error are caught in files in scratch. A run that
// outlasts the timeout is killed: a hang is a failure of its own, not a
// test that never ends.
CommandOutcome RunCommand(const std::vector<std::string>& argv, const std::filesystem::path& scratch,
                          const std::filesystem::path& workdir = {},
                          std::chrono::seconds timeout = std::chrono::seconds(60));
inline CommandOutcome RunCommand(const std::string& program, const std::vector<std::string>& args,
                                 const std::filesystem::path& scratch, const std::filesystem::path& workdir = {}) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCommand(argv, scratch, workdir);
}

}  // namespace norvala::test
