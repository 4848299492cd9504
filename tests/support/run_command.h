#pragma once
// Running our own command-line programs from tests, as a user would, and
// reading back the files they write.

#include <filesystem>
#include <string>
#include <vector>

namespace norvala::test {

// A file's bytes ("" when it cannot be read).
std::string ReadFile(const std::filesystem::path& path);

struct CommandOutcome {
  int status = -1;  // exit code, -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Runs program with args (each handed over as one word) in workdir (the
// test's working directory when empty). Standard output and error are caught
// in files in scratch.
CommandOutcome RunCommand(const std::string& program, const std::vector<std::string>& args,
                          const std::filesystem::path& scratch, const std::filesystem::path& workdir = {});

}  // namespace norvala::test
