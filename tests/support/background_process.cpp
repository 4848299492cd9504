/*
 * Runs a program as a forked child with standard input from a file or /dev/null and standard
 * output and error in one file, and lets the test signal it, wait for it against a deadline, or
 * have it killed and reaped when the object goes. Wait and the destructor share pid_, reaped_ and
 * status_, so the child is reaped once and a later Wait returns the kept status. WaitForText polls
 * a file for text, and FreeLocalPort probes loopback ports by binding them.
 */
#include "support/background_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "support/run_command.h"

namespace norvala::test {

BackgroundProcess::BackgroundProcess(const std::string& program, const std::vector<std::string>& args,
                                     const std::filesystem::path& outPath, const std::filesystem::path& stdinPath) {
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  // Everything the child needs is made before the fork: the test has threads.
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const std::string inName = stdinPath.empty() ? "/dev/null" : stdinPath.string();
  const std::string outName = outPath.string();
  // The parent gets the child's pid, or -1 when fork fails, which leaves started() false; only the
  // child goes past the return.
  pid_ = ::fork();
  if (pid_ != 0) return;
  // The child: a FIFO given as input opens once the test holds its writing end.
  const int in = ::open(inName.c_str(), O_RDONLY);
  const int out = ::open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Exit status 127 when either file cannot be opened, and again below when execvp fails; _exit
  // skips the atexit handlers and stdio buffers copied from the parent.
  if (in < 0 || out < 0) ::_exit(127);
  ::dup2(in, 0);
  ::dup2(out, 1);
  ::dup2(out, 2);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

BackgroundProcess::~BackgroundProcess() {
  // Only a child not yet reaped is killed, and it is waited for so no zombie is left.
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

void BackgroundProcess::Signal(int signal) {
  if (pid_ > 0 && !reaped_) ::kill(pid_, signal);
}

int BackgroundProcess::Wait(double seconds) {
  if (pid_ <= 0) return -1;
  // A reaped child keeps its status, so repeated calls give the same answer.
  if (reaped_) return status_;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int raw = 0;
  for (;;) {
    // WNOHANG lets the loop check the deadline every 20 ms instead of blocking.
    const int got = ::waitpid(pid_, &raw, WNOHANG);
    if (got == pid_) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &raw, 0);
      reaped_ = true;
      status_ = -1;
      return status_;
    }
    ::poll(nullptr, 0, 20);
  }
  reaped_ = true;
  // A child ended by a signal also gives -1, as a killed one does.
  status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return status_;
}

bool WaitForText(const std::filesystem::path& path, const std::string& text, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (ReadFile(path).find(text) != std::string::npos) return true;
    ::poll(nullptr, 0, 50);
  }
  return false;
}

int FreeLocalPort() {
  // Below the ephemeral range, which some servers refuse (direwolf does).
  const int start = 20000 + static_cast<int>(::getpid() % 10000);
  for (int i = 0; i < 2000; ++i) {
    // Ports 20000..31999, stepped by 7, which shares no factor with 12000, so the 2000 tries are
    // distinct; for pid 12345 the start is 22345, then 22352, 22359 and on, wrapping past 31999.
    const int port = 20000 + (start - 20000 + i * 7) % 12000;
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    // A successful bind only shows the port is free at this moment; the socket is closed, so
    // another process can take it before the test uses it.
    const bool free = ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(s);
    if (free) return port;
  }
  return -1;
}

}  // namespace norvala::test
