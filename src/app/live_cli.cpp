#include "live_cli.h"

#include <cmath>
#include <csignal>
#include <iostream>
#include <memory>

#include "core/live_session.h"
#include "core/replay_source.h"

namespace norvala {

namespace {

volatile std::sig_atomic_t stopSignal = 0;

void OnStopSignal(int) { stopSignal = 1; }

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait on the link ends at once.
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace

void AddLiveOptions(CLI::App& app, LiveArgs& args) {
  auto* connect = app.add_option("--connect", args.connect,
                                 "decode frames live from a KISS TCP server (direwolf: 8001, soundmodem: 8100)")
                      ->type_name("HOST:PORT");
  auto* follow = app.add_option("--follow", args.follow,
                                "decode a log, then what is appended to it (as tail -f), until stopped")
                     ->type_name("FILE");
  auto* replay = app.add_option("--replay", args.replay,
                                "feed a log through the live path at the pace of its time stamps, as if received "
                                "now (see --speed)")
                     ->type_name("LOG");
  connect->excludes(follow);
  replay->excludes(connect, follow);
  app.add_option_function<std::string>(
         "--speed",
         [&args](const std::string& value) {
           args.speed = value == "max" ? ReplaySource::kAsFastAsPossible : std::stod(value);
         },
         "replay speed: log seconds per second (default 1), or max for as fast as possible")
      ->type_name("X")
      ->needs(replay)
      ->check(CLI::Validator(
          [](const std::string& value) -> std::string {
            if (value == "max") return "";
            std::size_t used = 0;
            double v = 0;
            try {
              v = std::stod(value, &used);
            } catch (const std::exception&) {  // std::stod's way of saying "not a number"
              used = 0;
            }
            if (used != value.size() || !std::isfinite(v) || v <= 0) {
              return "--speed needs a positive number or max, not " + value;
            }
            return "";
          },
          "X"));
  app.add_option("--record", args.record, "append the frames received, with their time stamps, to a KISS log")
      ->type_name("FILE")
      ->needs(connect);
  app.add_option("--stop-after-frames", args.stopAfterFrames, "stop a live session after N data frames")
      ->type_name("N")
      ->check(CLI::PositiveNumber);
  app.add_option("--stop-after-seconds", args.stopAfterSeconds, "stop a live session after S seconds")
      ->type_name("S")
      ->check(CLI::PositiveNumber);
}

int RunLive(const LiveArgs& args, DecoderCore& core, std::vector<BatchFile>& files) {
  std::unique_ptr<ByteSource> source;
  if (!args.connect.empty()) {
    std::string host;
    std::string port;
    if (!SplitHostPort(args.connect, host, port)) {
      std::cerr << "norvala-decode: --connect needs HOST:PORT, not " << args.connect << "\n";
      return 1;
    }
    auto link = std::make_unique<TcpLink>(host, port);
    if (!link->Resolve()) {
      std::cerr << "norvala-decode: " << link->Error() << "\n";
      return 1;
    }
    source = std::move(link);
  } else if (!args.replay.empty()) {
    auto log = std::make_unique<ReplaySource>(args.replay, args.speed);
    if (!log->Start()) {
      std::cerr << "norvala-decode: cannot read " << args.replay << ": " << log->Error() << "\n";
      return 1;
    }
    source = std::move(log);
  } else {
    auto file = std::make_unique<FollowedFile>(args.follow);
    if (!file->Open()) {
      std::cerr << "norvala-decode: cannot read " << args.follow << ": " << file->Error() << "\n";
      return 1;
    }
    source = std::move(file);
  }
  source->SetReporter([](LinkState, const std::string& message) { std::cerr << "norvala-decode: " << message << "\n"; });

  FrameRecorder recorder;
  if (!args.record.empty() && !recorder.Open(args.record)) {
    std::cerr << "norvala-decode: cannot record to " << args.record << ": " << recorder.Error() << "\n";
    return 1;
  }
  CatchStopSignals();
  const LiveLimits limits{args.stopAfterFrames, args.stopAfterSeconds};
  const LiveOutcome outcome = RunLiveSession(core, *source, recorder.IsOpen() ? &recorder : nullptr, limits,
                                             [] { return stopSignal != 0; });

  BatchFile f;
  f.path = source->Name();
  f.result.bytes = outcome.bytes;
  f.frames = core.FramesInFile();
  if (!outcome.ok) {
    f.result.readable = false;
    f.result.error = outcome.error;
  }
  files.push_back(std::move(f));
  std::cerr << "norvala-decode: stopped after " << outcome.dataFrames << " data frames";
  if (outcome.cutFrames > 0) std::cerr << " (" << outcome.cutFrames << " cut frames left out)";
  if (recorder.BytesWritten() > 0) std::cerr << "; " << recorder.BytesWritten() << " bytes recorded to " << args.record;
  std::cerr << "\n";
  if (!outcome.ok) {
    std::cerr << "norvala-decode: " << outcome.error << "\n";
    return 1;
  }
  return 0;
}

}  // namespace norvala
