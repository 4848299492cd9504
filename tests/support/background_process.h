#pragma once
// A program run beside the test (a TNC, norvala-decode), its output in files,
// stopped by the object at the latest.

#include <filesystem>
#include <string>
#include <vector>

namespace norvala::test {

class BackgroundProcess {
 public:
  // Starts program with args; standard input from stdinPath (empty: /dev/null),
  // standard output and error into outPath.
  BackgroundProcess(const std::string& program, const std::vector<std::string>& args,
                    const std::filesystem::path& outPath, const std::filesystem::path& stdinPath = {});
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // Waits at most seconds for the exit; its status, or -1 when it had to be killed.
  int Wait(double seconds);
  void Signal(int signal);

 private:
  int pid_ = -1;
  bool reaped_ = false;
  int status_ = -1;
};

// Waits at most seconds for a file to contain text; false when it never does.
[[nodiscard]] bool WaitForText(const std::filesystem::path& path, const std::string& text, double seconds);

// A TCP port on 127.0.0.1 below 32000 that nothing listens on just now (-1 if none).
[[nodiscard]] int FreeLocalPort();

}  // namespace norvala::test
