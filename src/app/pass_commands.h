#pragma once
// --on-aos and --on-los: a command of the user's run at each AOS and LOS of
// a live session, through /bin/sh -c, never waited for by the decoding.

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/live/pass_events.h"

namespace norvala {

// One hook's command: at most one run at a time.
class HookCommand {
 public:
  using Say = std::function<void(const std::string&)>;
  HookCommand(std::string name, std::string command, Say say)
      : name_(std::move(name)), command_(std::move(command)), say_(std::move(say)) {}
  ~HookCommand();
  HookCommand(const HookCommand&) = delete;
  HookCommand& operator=(const HookCommand&) = delete;

  // Starts the command with these variables added to the environment. A
  // run still going is not started twice: the start is skipped and said.
  void Start(const std::vector<std::pair<std::string, std::string>>& env);
  // Reaps a finished run; a failure is said with its exit status.
  void Poll();
  bool Running() const { return pid_ > 0; }

 private:
  void Reaped(int status);

  std::string name_;
  std::string command_;
  Say say_;
  pid_t pid_ = -1;
};

// The two hooks fed by the session's pass events.
class PassCommands {
 public:
  // file: what NORVALA_FILE names at LOS (the recording), or "".
  PassCommands(const std::string& onAos, const std::string& onLos, std::uint32_t norad, std::string file,
               HookCommand::Say say);
  void Run(const PassEvent& event);
  void Poll();

 private:
  std::unique_ptr<HookCommand> aos_;
  std::unique_ptr<HookCommand> los_;
  std::uint32_t norad_;
  std::string file_;
};

}  // namespace norvala
