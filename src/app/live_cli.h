#pragma once
// norvala-decode's live options: --connect, --follow, --replay, --record and the limits.

#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <vector>

#include "core/out/batch_json.h"

namespace norvala {

struct LiveArgs {
  std::string connect;  // HOST:PORT
  std::string follow;   // a log a recorder is writing
  std::string replay;   // a log fed through the live path at the pace of its stamps
  double speed = 1;     // of a replay; 0: as fast as possible
  std::string record;
  std::uint64_t stopAfterFrames = 0;
  double stopAfterSeconds = 0;
  bool Live() const { return !connect.empty() || !follow.empty() || !replay.empty(); }
};

void AddLiveOptions(CLI::App& app, LiveArgs& args);

// Runs the session until a limit, SIGINT, SIGTERM or SIGHUP, or until
// outputBroken() (a closed standard output) says so; the source becomes the
// batch's one file. Returns the exit status so far (0 or 1), messages on stderr.
// tick is called several times a second, for what goes by the clock.
int RunLive(const LiveArgs& args, DecoderCore& core, std::vector<BatchFile>& files,
            const std::function<bool()>& outputBroken, const std::function<void()>& tick = {});

}  // namespace norvala
