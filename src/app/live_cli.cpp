/*
 * Registers the live options and runs one live session over them. RunLive picks one byte source,
 * checks that it can start, opens the optional recorder and then runs RunLiveSession until a
 * limit, a stop signal or a broken output. Afterwards it enters the session as a single BatchFile
 * and reports counts and errors on stderr. Each of those errors sets the exit status to 1.
 */
#include "live_cli.h"

#include <csignal>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include "base/replacing_file.h"
#include "base/stop_request.h"
#include "base/path_text.h"
#include "core/live/live_loop.h"
#include "core/live/replay_source.h"
#include "option_checks.h"
#include "stop_signals.h"

namespace norvala {

namespace {

// The replay speeds a user may ask for, log seconds per second: slower
// than a thousandth a pass would take years; faster than a million the
// pace is no pace ("max" is for that).
constexpr double kSlowestSpeed = 0.001;
// Both bounds are inclusive: ParseSpeed refuses only values below the slowest or above the
// fastest.
constexpr double kFastestSpeed = 1e6;

// A speed within them, in decimal; nothing otherwise.
std::optional<double> ParseSpeed(std::string_view text) {
  // For example, "2.5" gives 2.5 and "0.0005" gives nothing, being under the slowest speed.
  const std::optional<double> v = ParseDecimal(text);
  if (!v || *v < kSlowestSpeed || *v > kFastestSpeed) return std::nullopt;
  return v;
}

}  // namespace

void AddLiveOptions(CLI::App& app, LiveArgs& args) {
  app.add_option("--connect", args.connect,
                                 "decode frames live from a KISS TCP server (direwolf: 8001, soundmodem: 8100)")
                      ->type_name("HOST:PORT");
  app.add_option("--follow", args.follow,
                                "decode a log, then what is appended to it (as tail -f), until stopped")
                     ->type_name("FILE");
  app.add_option("--replay", args.replay,
                                "feed a log through the live path at the pace of its time stamps, as if received "
                                "now (see --speed)")
                     ->type_name("LOG");
  app.add_option_function<std::string>(
         "--speed",
         [&args](const std::string& value) {
           // "max" maps to the source's as-fast-as-possible value; any text ParseSpeed refuses
           // falls back to the normal pace of 1.
           args.speed = value == "max" ? ReplaySource::kAsFastAsPossible : ParseSpeed(value).value_or(1);
         },
         "replay speed: log seconds per second (default 1; 0.001 to 1000000), or max for as fast as possible")
      ->type_name("X")
      ->check(CLI::Validator(
          [](const std::string& value) -> std::string {
            // An empty string accepts the value; any other text is the error shown for it.
            if (value == "max") return "";
            if (!ParseSpeed(value)) {
              return "not a decimal number from 0.001 to 1000000 or max: " + PrintablePath(value);
            }
            return "";
          },
          "X"));
  app.add_option("--record", args.record, "append the frames received, with their time stamps, to a KISS log")
      ->type_name("FILE");
  app.add_option("--stop-after-frames", args.stopAfterFrames, "stop a live session after N data frames (1 to 10^12)")
      ->type_name("N")
      ->transform(WholeIn(1, 1'000'000'000'000));
  app.add_option("--stop-after-seconds", args.stopAfterSeconds,
                 "stop a live session after S seconds (0.001 to 31536000, a year)")
      ->type_name("S")
      ->check(DecimalIn(0.001, 31'536'000));
}

int RunLive(const LiveArgs& args, DecoderCore& core, std::vector<BatchFile>& files,
            const std::function<bool()>& outputBroken, const std::function<void()>& tick) {
  std::unique_ptr<ByteSource> source;
  const ReplaySource* replay = nullptr;
  // --connect takes precedence over --replay, and --replay over --follow; the last branch serves
  // --follow.
  if (!args.connect.empty()) {
    Result<HostPort> split = SplitHostPort(args.connect);
    if (!split.ok()) {
      std::cerr << "norvala-decode: --connect needs HOST:PORT, not " << args.connect << "\n";
      return 1;
    }
    auto link = std::make_unique<TcpLink>(std::move(split->host), std::move(split->port));
    // Only name resolution happens here, so a bad host stops the run before the session starts.
    if (const Status resolved = link->Resolve(); !resolved.ok()) {
      std::cerr << "norvala-decode: " << resolved.error() << "\n";
      return 1;
    }
    source = std::move(link);
  } else if (!args.replay.empty()) {
    auto log = std::make_unique<ReplaySource>(args.replay, args.speed);
    if (const Status started = log->Start(); !started.ok()) {
      std::cerr << "norvala-decode: cannot read " << args.replay << ": " << started.error() << "\n";
      return 1;
    }
    // The pointer is owned by source and kept so the export's bad lines can be read after the
    // session.
    replay = log.get();
    source = std::move(log);
  } else {
    auto file = std::make_unique<FollowedFile>(args.follow);
    if (const Status opened = file->Open(); !opened.ok()) {
      std::cerr << "norvala-decode: cannot read " << args.follow << ": " << opened.error() << "\n";
      return 1;
    }
    source = std::move(file);
  }
  // Every link message goes to stderr; the link state is ignored here.
  source->SetReporter([](LinkState, const std::string& message) { std::cerr << "norvala-decode: " << message << "\n"; });

  FrameRecorder recorder;
  if (!args.record.empty()) {
    if (const Status opened = recorder.Open(args.record); !opened.ok()) {
      std::cerr << "norvala-decode: cannot record to " << PrintablePath(args.record) << ": " << opened.error() << "\n";
      return 1;
    }
  }
  // A cut tail is only a warning: the session still runs and records after it.
  if (recorder.TailCut() > 0) {
    std::cerr << "norvala-decode: " << PrintablePath(args.record) << " ended inside a frame: its last "
              << recorder.TailCut() << " bytes, never a whole frame, were cut off\n";
  }
  CatchStopSignals();
  const LiveLimits limits{args.stopAfterFrames, args.stopAfterSeconds};
  LiveOutcome outcome;
  bool outOfMemory = false;
  try {
    // The session stops on a signal, or when outputBroken is set and returns true; an empty
    // outputBroken is never called.
    outcome = RunLiveSession(core, *source, recorder.IsOpen() ? &recorder : nullptr, limits,
                             [&] { return StopRequested() || (outputBroken && outputBroken()); },
                             [](const std::string& message) { std::cerr << "norvala-decode: " << message << "\n"; },
                             tick);
  } catch (const std::bad_alloc&) {
    // The outputs of what was decoded are still written.
    outOfMemory = true;
    // After out of memory, the outcome keeps its defaults except dataFrames, taken from the core's
    // frame count with a negative count read as 0.
    outcome.dataFrames = core.FramesInFile() > 0 ? static_cast<std::uint64_t>(core.FramesInFile()) : 0;
  }

  BatchFile f;
  f.path = source->Name();
  f.result.bytes = outcome.bytes;
  f.frames = core.FramesInFile();
  // The session's ending status becomes the file's read result.
  f.result.read = outcome.ended;
  files.push_back(std::move(f));
  std::cerr << "norvala-decode: stopped after " << outcome.dataFrames << " data frames";
  if (outcome.cutFrames > 0) std::cerr << " (" << outcome.cutFrames << " cut frames left out)";
  if (recorder.BytesWritten() > 0) {
    std::cerr << "; " << recorder.BytesWritten() << " bytes recorded to " << PrintablePath(args.record);
  }
  std::cerr << "\n";
  int status = 0;
  // A recording failure sets status 1 without a further message here.
  if (!outcome.recording.ok()) status = 1;  // said when it happened
  if (outOfMemory) {
    std::cerr << "norvala-decode: out of memory: the session ended early\n";
    status = 1;
  }
  if (!outcome.ended.ok()) {
    std::cerr << "norvala-decode: " << outcome.ended.error() << "\n";
    status = 1;
  }
  // Bad lines in a SatNOGS export set status 1 even when the session itself ended well.
  if (replay != nullptr && replay->BadLines().count > 0) {
    std::cerr << "norvala-decode: " << PrintablePath(args.replay) << ": SatNOGS export, "
              << ExportBadLinesText(replay->BadLines()) << "\n";
    status = 1;
  }
  return status;
}

}  // namespace norvala
