// norvala-decode: decodes KISS logs as one batch, without a window, and
// prints a summary or the batch state as JSON; streams every record into
// CSV or JSON Lines, writes FITS pictures and a log report.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <new>

#include "live_cli.h"
#include "merge_cli.h"
#include "base/path_clash.h"
#include "base/path_text.h"
#include "base/buffered_writer.h"
#include "base/stop_request.h"
#include "core/out/batch_json.h"
#include "core/decode/batch_run.h"
#include "core/decode/export_names.h"
#include "images/image_render.h"
#include "images/png_file.h"
#include "data_out_options.h"
#include "net_cli.h"
#include "orbit_cli.h"
#include "pass_commands.h"
#include "kiss/time_stamp.h"
#include "option_checks.h"
#include "option_table.h"
#include "stop_signals.h"
#include "norvala_version.h"  // made by CMake from the project's version

namespace {

std::string LogChanged(const std::string& log) {
  return "the log " + norvala::PrintablePath(log) + " changed since it was decoded: its frames' bytes are gone";
}

// After a stop request a batch decodes on for at most this long, so that its
// outputs still have the rest of the writes' few seconds.
constexpr std::int64_t kDecodingAfterStopMs = 2000;

bool DecodingCutByStop() {
  return norvala::StopRequested() &&
         norvala::MonotonicMs() >= norvala::StopWriteDeadlineMs() - (norvala::kWritesAfterStopMs - kDecodingAfterStopMs);
}

void SayCannotWrite(const std::string& what, const std::string& reason) {
  std::cerr << "norvala-decode: cannot write " << what << ": " << reason << "\n";
}

// Every file the run may write, with the option that names it (standard output excluded).
std::vector<norvala::NamedPath> OutputFiles(const std::string& jsonPath, bool exportImages, const std::string& pngDir,
                                            const norvala::DataOutOptions& dataOut, const norvala::LiveArgs& live,
                                            const norvala::MergeArgs& merge) {
  namespace fs = std::filesystem;
  std::vector<norvala::NamedPath> out;
  if (!live.record.empty()) out.push_back({"--record", live.record});
  if (!jsonPath.empty() && jsonPath != "-") out.push_back({"--json", jsonPath});
  if (!dataOut.jsonlPath.empty() && dataOut.jsonlPath != "-") out.push_back({"--jsonl", dataOut.jsonlPath});
  if (!dataOut.csvDir.empty()) {
    for (const char* name : {"eps.csv", "com.csv", "cdhs.csv", "adcs.csv"}) {
      out.push_back({"--csv", (fs::path(dataOut.csvDir) / name).string()});
    }
  }
  for (int slot = 1; slot <= 3; ++slot) {
    const std::string n = "slot" + std::to_string(slot);
    if (!dataOut.fitsDir.empty()) out.push_back({"--fits", (fs::path(dataOut.fitsDir) / (n + ".fits")).string()});
    if (!pngDir.empty()) out.push_back({"--png", (fs::path(pngDir) / (n + ".png")).string()});
  }
  if (exportImages) out.push_back({"--export", norvala::kExportFileName});
  if (!merge.out.empty()) out.push_back({"--merge", merge.out});
  return out;
}

// The table's options that the command line gave.
std::vector<std::string> GivenOptions(const CLI::App& app) {
  std::vector<std::string> given;
  for (const norvala::OptionRule& rule : norvala::OptionRules()) {
    const CLI::Option* option = app.get_option_no_throw(std::string(rule.name));
    if (option != nullptr && option->count() > 0) given.emplace_back(rule.name);
  }
  return given;
}

}  // namespace

int Run(int argc, char** argv) {
  CLI::App app{"Decode Norvala-1 KISS logs as one batch, as File > Open does.", "norvala-decode"};
  app.set_version_flag("--version", std::string("norvala-decode ") + norvala::kVersion, "Print the version and exit");
  app.footer(
      "Without --json it prints a summary: the files, the data frames of each, the records of each kind and "
      "the time range.\n\nExit status: 0 when every log was decoded and every output written, 1 when a log "
      "could not be read or an output not written (or frames are still queued for a server), 2 for a usage error.");
  std::string jsonPath;
  std::vector<std::string> logs;
  bool exportImages = false;
  std::string pngDir;
  app.add_option("--json", jsonPath, "write the batch state as JSON to FILE ('-' for standard output)")
      ->type_name("FILE");
  app.add_flag("--export", exportImages,
               "after the batch render slot 2, writing header.txt and new_image.fits in the working directory");
  app.add_option("--png", pngDir, "write slot1.png, slot2.png and slot3.png (640 x 480, start-up gains) into DIR")
      ->type_name("DIR");
  norvala::LiveArgs live;
  norvala::AddLiveOptions(app, live);
  norvala::DataOutOptions dataOut;
  norvala::AddDataOutOptions(app, dataOut);
  norvala::NetArgs net;
  norvala::AddNetOptions(app, net);
  app.add_option("LOG", logs, "log files, decoded in this order");
  norvala::MergeArgs merge;
  norvala::AddMergeOptions(app, merge);
  norvala::OrbitArgs orbitArgs;
  norvala::AddOrbitOptions(app, orbitArgs);
  try {
    norvala::ParseRefusingEmptyValues(app, argc, argv);
  } catch (const CLI::Success& e) {  // --help or --version
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return 2;
  }
  // Every option takes effect, or the run is a usage error: nothing is left unread.
  if (const std::string error = norvala::OptionTableError(GivenOptions(app)); !error.empty()) {
    std::cerr << "norvala-decode: " << error << "\n";
    return 2;
  }

  // No output may land on a log or on another output.
  std::vector<norvala::NamedPath> inputs;
  for (const auto& log : logs) inputs.push_back({"the log", log});
  if (!live.follow.empty()) inputs.push_back({"the followed log", live.follow});
  const auto outputs = OutputFiles(jsonPath, exportImages, pngDir, dataOut, live, merge);
  if (const std::string clash = norvala::FindOutputClash(inputs, outputs); !clash.empty()) {
    std::cerr << "norvala-decode: " << clash << "\n";
    return 2;
  }
  // And whatever writes later meets the same check at the door.
  if (!live.record.empty()) inputs.push_back({"the recording", live.record});
  norvala::SetProtectedFiles(inputs);

  if (merge.Wanted()) return norvala::RunMerge(merge, logs);
  norvala::OrbitRun orbit(orbitArgs, net.station);
  if (orbitArgs.Wanted()) {
    if (const int loaded = orbit.Load(); loaded != 0) return loaded;
    if (orbitArgs.Table()) return orbit.WriteTable();
  }
  if (dataOut.channels) {
    norvala::WriteChannelTable(std::cout);
    if (logs.empty() && !live.Live() && !net.Forwarding() && !net.OutboxCommand()) return std::cout.flush() ? 0 : 1;
  }
  if (const int usage = norvala::CheckNetUsage(net, dataOut, jsonPath); usage != 0) return usage;
  if (logs.empty() && !live.Live() && (net.Forwarding() || net.OutboxCommand()) && !net.sidsDryRun) {
    // No input: send what the outbox holds, or only list it. A stop ends the
    // waiting; what is unanswered stays queued.
    norvala::CatchStopSignals();
    norvala::NetRun netRun(net);
    const int begun = netRun.Begin(nullptr, false);
    return begun != 0 ? begun : netRun.Finish();
  }
  if (logs.empty() == !live.Live()) {
    std::cerr << "norvala-decode: give either log files or --connect / --follow / --replay\n";
    return 2;
  }
  if (const std::string clash = norvala::StandardOutputClash(dataOut, jsonPath); !clash.empty()) {
    std::cerr << "norvala-decode: " << clash << "\n";
    return 2;
  }

  auto core = std::make_unique<norvala::DecoderCore>();
  norvala::DataOutRun dataRun(dataOut);
  if (!dataRun.LoadLimits()) return 2;
  dataRun.SetOrbit(orbit.Orbit(), orbit.PassMargin(), orbit.SilentPassElevation());
  norvala::NetRun netRun(net);
  netRun.SetOrbit(orbit.Orbit());
  if (const int begun = netRun.Begin(&dataRun, live.Live()); begun != 0) return begun;
  // --on-aos and --on-los go by the clock of the live session; the frames
  // heard in each pass are counted as they are decoded.
  std::function<void()> tick;
  std::unique_ptr<norvala::PassEvents> passEvents;
  std::unique_ptr<norvala::PassCommands> passCommands;
  if (orbitArgs.Commands()) {
    passEvents = std::make_unique<norvala::PassEvents>(orbit.Orbit()->Tracker(), orbit.PassMargin());
    passCommands = std::make_unique<norvala::PassCommands>(
        orbitArgs.onAos, orbitArgs.onLos, orbit.Orbit()->Tracker().Elements().norad, live.record,
        [](const std::string& text) { std::cerr << "norvala-decode: " << text << "\n"; });
    dataRun.AddSink(passEvents.get());
    tick = [&] {
      const double now = static_cast<double>(norvala::ClockMillis()) / 1000.0;
      for (const norvala::PassEvent& event : passEvents->Due(now)) passCommands->Run(event);
      passCommands->Poll();
    };
  }
  if (!dataRun.Begin(*core)) return 1;
  int status = 0;
  std::vector<norvala::BatchFile> files;
  if (live.Live()) {
    status = norvala::RunLive(live, *core, files, [&dataRun] { return dataRun.StandardOutputBroken(); }, tick);
  } else {
    // A stop lets the decoding go on for a moment and the outputs be written
    // before the run ends; a second stop ends it at once.
    norvala::CatchStopSignals();
    try {
      core->BeginBatch();
      std::vector<norvala::BatchSource> sources;
      for (const auto& log : logs) sources.push_back({log, 0});
      norvala::BatchHooks hooks;
      hooks.cancelled = DecodingCutByStop;
      norvala::BatchOutcome outcome = norvala::DecodeSources(*core, sources, hooks);
      files = std::move(outcome.files);
      if (outcome.cancelled) {
        std::cerr << "norvala-decode: stopped: decoding ended early, " << files.size() << " of " << logs.size()
                  << " logs begun; the outputs hold what was decoded\n";
        status = 1;
      }
    } catch (const std::bad_alloc&) {
      // What was decoded so far still goes out.
      std::cerr << "norvala-decode: out of memory: decoding stopped early\n";
      status = 1;
    }
  }
  // The dry run's lines belong to the decode's output; the forwarder's wait
  // comes only after every output is written, so no stop can cost them.
  if (netRun.WriteDryRun() != 0) status = 1;
  // The live source never started: nothing to write.
  if (live.Live() && files.empty()) return netRun.Finish() != 0 ? 1 : status;
  if (!dataRun.End(*core)) status = 1;

  for (const auto& f : files) {
    if (!f.result.read.ok()) {
      std::cerr << "norvala-decode: cannot read " << norvala::PrintablePath(f.path) << ": " << f.result.read.error() << "\n";
      status = 1;
    }
    // The rest of the export was read and every output written; the run is no success.
    if (f.result.badLines.count > 0) {
      std::cerr << "norvala-decode: " << norvala::PrintablePath(f.path)
                << ": SatNOGS export, " << norvala::ExportBadLinesText(f.result.badLines) << "\n";
      status = 1;
    }
  }

  if (exportImages) {
    // What the window does after a batch: render slot 2, which rewrites the export.
    norvala::ImageExportState exportState;
    norvala::RenderedViews views;
    norvala::RenderImage(core->Images(), 2, norvala::StartupGains(), exportState, views);
    if (!views.exportOutcome.header.ok()) {
      std::cerr << "norvala-decode: " << norvala::kHeaderFileName << " not read (" << views.exportOutcome.header.error()
                << "): export without header\n";
    }
    if (!views.exportOutcome.written.ok()) {
      std::cerr << "norvala-decode: export not written: " << norvala::PrintablePath(views.exportOutcome.written.error()) << "\n";
      status = 1;
    }
  }
  if (!pngDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(pngDir, ec);
    for (int slot = 1; slot <= 3; ++slot) {
      const auto path = std::filesystem::path(pngDir) / ("slot" + std::to_string(slot) + ".png");
      const norvala::Status written =
          norvala::WritePng(norvala::RenderFullSlot(core->Images(), slot, norvala::StartupGains()), path);
      if (!written.ok()) {
        SayCannotWrite(norvala::PrintablePath(path.string()), written.error());
        status = 1;
      }
    }
  }

  // Standard output through a buffer of our own, so that a failed write
  // (a full disk, a closed terminal) is seen and named.
  norvala::BufferedWriter stdoutWriter(STDOUT_FILENO);
  std::ostream out(&stdoutWriter.Stream());
  if (dataOut.report) {
    dataRun.WriteReport(out);
  } else if (jsonPath == "-") {
    norvala::WriteBatchJson(*core, files, out);
  } else if (dataOut.jsonlPath != "-" && !net.sidsDryRun) {
    norvala::WriteBatchSummary(*core, files, out);
  }
  dataRun.WriteAlarmCounts(out);
  std::string changedLog;
  if (!jsonPath.empty() && jsonPath != "-") {
    norvala::BufferedWriter jsonWriter(jsonPath);
    norvala::Status written = jsonWriter.Open();
    if (written.ok()) {
      std::ostream json(&jsonWriter.Stream());
      norvala::WriteBatchJson(*core, files, json);
      // Never a wrong byte: a log that changed under its frames leaves the file unwritten.
      changedLog = core->TakeChangedLog();
      if (changedLog.empty()) written = jsonWriter.Finish(/*syncToDisk=*/true);
    }
    if (!changedLog.empty()) {
      SayCannotWrite(norvala::PrintablePath(jsonPath), LogChanged(changedLog));
      status = 1;
    } else if (!written.ok()) {
      SayCannotWrite(norvala::PrintablePath(jsonPath), written.error());
      status = 1;
    }
  }
  if (const std::string changed = core->TakeChangedLog(); !changed.empty()) {
    // Rows already written named the gone bytes as such; the run is no success.
    std::cerr << "norvala-decode: " << LogChanged(changed) << "\n";
    status = 1;
  }
  if (const norvala::Status written = stdoutWriter.Flush(); !written.ok()) {
    SayCannotWrite("standard output", written.error());
    status = 1;
  }
  orbit.SayAfterDecoding();
  if (netRun.Finish() != 0) status = 1;
  return status;
}

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    // Unwinding has removed the temporary files of the outputs it passed; any left go here.
    norvala::RemoveTemporaries();
    std::cerr << "norvala-decode: out of memory\n";
    return 1;
  }
}
