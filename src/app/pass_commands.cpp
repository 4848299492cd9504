/*
 * Runs the user's --on-aos and --on-los commands through /bin/sh. PassCommands owns one
 * HookCommand per option given and, for each pass event, builds the pass's environment variables
 * and starts the matching hook. A HookCommand runs at most one child at a time and reaps it with
 * non-blocking waitpid in Poll, reporting a failed or signalled exit through its say callback.
 * Poll must be called again and again, and each Start also calls it, or a finished child stays a
 * zombie and blocks the next start.
 */
#include "pass_commands.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/decode/export_names.h"
#include "orbit/utc_time.h"

// The process environment, copied into each child with the pass's variables in place of any of the
// same name.
extern char** environ;

namespace norvala {

HookCommand::~HookCommand() {
  // The command is the user's and may go on; only its zombie is ours.
  if (pid_ > 0) (void)::waitpid(pid_, nullptr, WNOHANG);
}

void HookCommand::Start(const std::vector<std::pair<std::string, std::string>>& env) {
  // Reaps a command that has already finished, so only one still running blocks this start.
  Poll();
  if (pid_ > 0) {
    say_(name_ + ": the command is still running from the last pass; not started again");
    return;
  }
  // The session's environment with the pass's variables in place of any of
  // the same name.
  std::vector<std::string> texts;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string entry(*e);
    bool replaced = false;
    // The match is on "KEY=" at the start, so NORVALA_AOS does not replace a variable such as
    // NORVALA_AOS_X.
    for (const auto& [key, value] : env) replaced = replaced || entry.rfind(key + "=", 0) == 0;
    if (!replaced) texts.push_back(entry);
  }
  for (const auto& [key, value] : env) texts.push_back(key + "=" + value);
  std::vector<char*> envp;
  // envp and argv point into texts and the local strings, which must stay alive until posix_spawn
  // returns.
  for (std::string& t : texts) envp.push_back(t.data());
  envp.push_back(nullptr);
  std::string shell = "/bin/sh", dashC = "-c", command = command_;
  char* argv[] = {shell.data(), dashC.data(), command.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Its output goes to stderr: standard output may carry the session's data.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  pid_t pid = -1;
  // posix_spawn returns its error number directly instead of setting errno, hence strerror(error).
  const int error = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // On failure pid_ is left unset, so the next pass tries again.
  if (error != 0) {
    say_(name_ + ": cannot start /bin/sh: " + std::strerror(error));
    return;
  }
  pid_ = pid;
}

void HookCommand::Poll() {
  if (pid_ <= 0) return;
  int status = 0;
  const pid_t done = ::waitpid(pid_, &status, WNOHANG);
  if (done == pid_) {
    pid_ = -1;
    Reaped(status);
  } else if (done < 0 && errno != EINTR) {
    pid_ = -1;  // not ours to wait for any more
  }
}

void HookCommand::Reaped(int status) {
  // A zero exit says nothing, and other statuses, such as a stop, say nothing either.
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    say_(name_ + ": the command failed with exit status " + std::to_string(WEXITSTATUS(status)));
  } else if (WIFSIGNALED(status)) {
    say_(name_ + ": the command was ended by signal " + std::to_string(WTERMSIG(status)));
  }
}

PassCommands::PassCommands(const std::string& onAos, const std::string& onLos, std::uint32_t norad, std::string file,
                           HookCommand::Say say)
    : norad_(norad), file_(std::move(file)) {
  if (!onAos.empty()) aos_ = std::make_unique<HookCommand>("--on-aos", onAos, say);
  if (!onLos.empty()) los_ = std::make_unique<HookCommand>("--on-los", onLos, say);
}

void PassCommands::Run(const PassEvent& event) {
  // An event whose option was not given has no hook and is ignored.
  HookCommand* hook = event.kind == PassEvent::Kind::Aos ? aos_.get() : los_.get();
  if (hook == nullptr) return;
  std::string elevation;
  AppendNumber(elevation, event.pass.max_elevation_deg);
  // Only our own numbers and times: no text from a frame reaches the shell.
  std::vector<std::pair<std::string, std::string>> env = {
      {"NORVALA_AOS", orbit::IsoUtcMillis(event.pass.aos)},
      {"NORVALA_LOS", orbit::IsoUtcMillis(event.pass.los)},
      {"NORVALA_MAX_ELEVATION", elevation},
      {"NORVALA_NORAD", std::to_string(norad_)},
  };
  // Only LOS carries the frame count and the recording path; file_ may be empty.
  if (event.kind == PassEvent::Kind::Los) {
    env.emplace_back("NORVALA_FRAMES", std::to_string(event.frames));
    env.emplace_back("NORVALA_FILE", file_);
  }
  hook->Start(env);
}

void PassCommands::Poll() {
  if (aos_) aos_->Poll();
  if (los_) los_->Poll();
}

}  // namespace norvala
