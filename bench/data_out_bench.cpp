// norvala-decode's outputs against `xxd -p` on the same generated log, in
// one run: --json, --csv, --jsonl and a plain decode, each writing into the
// same temporary folder as xxd's output. Best of three wall-clock times, and
// the CPU time (user + system) of that run.
// Usage: data_out_bench NORVALA_DECODE [MEGABYTES=64]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/mixed_log.h"
#include "support/kiss_log_builder.h"

namespace {

struct Timing {
  double wall = 1e9;
  double cpu = 0;
};

double Cpu(const rusage& u) {
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs a shell command once; false when it failed.
bool RunOnce(const std::string& command, Timing& best) {
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return false;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  if (wall < best.wall) {
    best.wall = wall;
    best.cpu = Cpu(usage);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: data_out_bench NORVALA_DECODE [MEGABYTES=64]\n");
    return 2;
  }
  const std::string decode = argv[1];
  const std::uint64_t megabytes = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 64;
  norvala::test::TempDir dir;
  const std::string d = dir.path().string();
  const std::string log = d + "/bench.kss";
  const auto size = norvala::test::WriteMixedLog(log, megabytes << 20);
  std::printf("log: %.1f MB\n", static_cast<double>(size) / (1 << 20));

  struct Case {
    const char* name;
    std::string command;
    Timing t;
  };
  std::vector<Case> cases{
      {"xxd -p", "xxd -p '" + log + "' > '" + d + "/out.hex'", {}},
      {"--json", "'" + decode + "' --json - '" + log + "' > '" + d + "/out.json'", {}},
      {"--csv", "'" + decode + "' --csv '" + d + "/csv' '" + log + "' > /dev/null", {}},
      {"--jsonl", "'" + decode + "' --jsonl '" + d + "/out.jsonl' '" + log + "' > /dev/null", {}},
      {"plain decode", "'" + decode + "' '" + log + "' > /dev/null", {}},
  };
  // Rounds over all cases, so that each meets the same load on a shared machine.
  for (int round = 0; round < 3; ++round) {
    for (auto& c : cases) {
      if (!RunOnce(c.command, c.t)) {
        std::printf("%s: failed (%s)\n", c.name, c.command.c_str());
        return 1;
      }
    }
  }
  const Timing& xxd = cases[0].t;
  std::printf("%-14s %8s %8s %12s %11s\n", "", "wall s", "cpu s", "wall / xxd", "cpu / xxd");
  for (const auto& c : cases) {
    std::printf("%-14s %8.3f %8.3f %12.2f %11.2f\n", c.name, c.t.wall, c.t.cpu, c.t.wall / xxd.wall, c.t.cpu / xxd.cpu);
  }
  std::printf("aims: --json, --csv and --jsonl at most 1.0 x xxd -p\n");
  return 0;
}
