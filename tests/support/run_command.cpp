/*
 * Runs a program in a forked child, with its standard output and error sent to files in scratch.
 * It waits up to a deadline, then returns the exit code and both captured texts.
 */
#include "support/run_command.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace norvala::test {

CommandOutcome RunCommand(const std::vector<std::string>& argv, const std::filesystem::path& scratch,
                          const std::filesystem::path& workdir, std::chrono::seconds timeout) {
  // execv needs mutable char pointers and a null-terminated array, so argv is copied first.
  std::vector<std::string> args = argv;
  std::vector<char*> cargv;
  for (auto& a : args) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  const auto outPath = scratch / "command-out.txt";
  const auto errPath = scratch / "command-err.txt";

  CommandOutcome r;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Exit code 127 means the files could not be opened, the folder could not be changed or the
    // program could not start; execv does not search PATH, so argv[0] must be a path.
    if (out < 0 || err < 0 || (!workdir.empty() && ::chdir(workdir.c_str()) != 0)) ::_exit(127);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execv(cargv[0], cargv.data());
    ::_exit(127);
  }
  int wstatus = 0;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  pid_t done = 0;
  // Polls every 2 ms. Past the deadline the child is killed and reaped, and status stays -1.
  while (pid > 0 && (done = ::waitpid(pid, &wstatus, WNOHANG)) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &wstatus, 0);
      r.timedOut = true;
      break;
    }
    ::usleep(2000);
  }
  if (done == pid && WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
  r.out = ReadFile(outPath);
  r.err = ReadFile(errPath);
  std::error_code ec;
  // The capture files are removed once their contents are read.
  std::filesystem::remove(outPath, ec);
  std::filesystem::remove(errPath, ec);
  return r;
}

}  // namespace norvala::test
