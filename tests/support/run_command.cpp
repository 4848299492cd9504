#include "support/run_command.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace norvala::test {

namespace {

// One shell word, whatever the text holds.
std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (const char c : s) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

}  // namespace

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

CommandOutcome RunCommand(const std::string& program, const std::vector<std::string>& args,
                          const std::filesystem::path& scratch, const std::filesystem::path& workdir) {
  const auto outPath = scratch / "command-out.txt";
  const auto errPath = scratch / "command-err.txt";
  std::string cmd;
  if (!workdir.empty()) cmd = "cd " + Quoted(workdir.string()) + " && ";
  cmd += Quoted(program);
  for (const auto& a : args) cmd += " " + Quoted(a);
  cmd += " >" + Quoted(outPath.string()) + " 2>" + Quoted(errPath.string());
  CommandOutcome r;
  const int raw = std::system(cmd.c_str());
  r.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = ReadFile(outPath);
  r.err = ReadFile(errPath);
  std::error_code ec;
  std::filesystem::remove(outPath, ec);
  std::filesystem::remove(errPath, ec);
  return r;
}

}  // namespace norvala::test
