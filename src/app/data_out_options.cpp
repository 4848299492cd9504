/*
 * Registers the data-out options and runs the exports they ask for over one decoding pass.
 * LoadLimits reads the limits file before Begin. Begin builds the CSV, JSON Lines, report and pass
 * exports, the pass watch and the alarm monitor, adds them to sinks_ in a fixed order, and hands
 * sinks_ to the core when it is not empty. End detaches the sinks, closes a pass under way,
 * finishes every writer and writes the FITS slots. WriteReport and WriteAlarmCounts print
 * afterwards from what the sinks gathered, and StandardOutputClash refuses option sets in which
 * two outputs would share standard output.
 */
#include "data_out_options.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "base/path_text.h"
#include "core/health/alarm_list.h"
#include "core/decode/time_text.h"
#include "images/fits_file.h"

namespace norvala {

void AddDataOutOptions(CLI::App& app, DataOutOptions& o) {
  app.add_option("--csv", o.csvDir,
                 "write eps.csv, com.csv, cdhs.csv and adcs.csv into DIR: one row per record of the batch")
      ->type_name("DIR");
  app.add_option("--jsonl", o.jsonlPath,
                 "write one JSON object per record, camera chunk and telemetry request to FILE ('-' for standard "
                 "output) as they are decoded")
      ->type_name("FILE");
  app.add_option("--fits", o.fitsDir, "write slot1.fits, slot2.fits and slot3.fits (standard FITS) into DIR")
      ->type_name("DIR");
  app.add_option("--limits", o.limitsPath,
                 "check every record against the allowed ranges in FILE (CSV: channel, watch_low ... severe_high, "
                 "min_violations); --jsonl then holds a line per change of a channel's alarm level")
      ->type_name("FILE");
  app.add_flag("--alarms", o.alarms,
               "print each change of a channel's alarm level (time, channel, value, previous -> level) to standard "
               "output, and the changes per level after the summary; needs --limits");
  app.add_flag("--channels", o.channels, "print the channel table: number, name, unit, kind, panel, field");
  app.add_flag("--report", o.report,
               "print an account of the logs in place of the summary: frames, packet kinds, framing faults, "
               "repeats, camera coverage, time gaps");
}

// Returns the first clash in this order, with "-" the only spelling of standard output. For
// example, --report with --jsonl - gives the second message, while --report and --alarms with no
// "-" anywhere give "".
std::string StandardOutputClash(const DataOutOptions& o, const std::string& jsonPath) {
  const bool jsonl = o.jsonlPath == "-";
  const bool json = jsonPath == "-";
  if (jsonl && json) return "--json - and --jsonl - cannot both write to standard output";
  if (o.report && (jsonl || json)) return "--report prints to standard output: give --json or --jsonl a FILE";
  if (o.alarms && (jsonl || json)) return "--alarms prints to standard output: give --json or --jsonl a FILE";
  return "";
}

namespace {

// --alarms: one text line per change, as it happens.
class AlarmTextLines : public AlarmListener {
 public:
  AlarmTextLines(BufferedWriter& out, bool flushEachLine) : out_(out), flushEachLine_(flushEachLine) {}
  void OnAlarm(const RecordPlace& at, const AlarmChange& change) override {
    // The line is built in the writer's own text buffer: terminal-safe time text, a tab, then the
    // alarm fields.
    std::string& line = out_.Text();
    line += TerminalText(at.timeText);
    line += '\t';
    AppendAlarmFields(line, change);
    line += '\n';
    // A pipe or terminal gets a flush per line so a waiting reader sees each change; otherwise
    // Spill is called in place of a flush, keeping writes large.
    if (flushEachLine_) {
      (void)out_.Flush();  // a failure stays in the writer, said when it is finished
    } else {
      out_.Spill();
    }
  }

 private:
  BufferedWriter& out_;
  bool flushEachLine_;
};

// A reader at the other end of a pipe or terminal waits on each line; a file gets large writes.
bool StandardOutputWantsEachLine() {
  struct stat st {};
  // Only a regular file counts as not wanting each line; if fstat fails, every line is flushed.
  return !(::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode));
}

}  // namespace

DataOutRun::~DataOutRun() = default;

bool DataOutRun::LoadLimits() {
  // With no --limits this succeeds and limits_ stays empty, so Begin makes an alarm monitor only
  // when a pass watch exists.
  if (options_.limitsPath.empty()) return true;
  Result<LimitsTable> load = LoadLimitsFile(options_.limitsPath);
  if (!load.ok()) {
    std::cerr << "norvala-decode: limits not usable: " << load.error() << "\n";
    return false;
  }
  limits_ = std::move(load).value();
  return true;
}

bool DataOutRun::Begin(DecoderCore& core) {
  if (!options_.csvDir.empty()) {
    csv_ = std::make_unique<CsvExport>(options_.csvDir, orbit_);
    if (const Status opened = csv_->Open(); !opened.ok()) {
      // A failed open returns false at once; sinks added before it stay in sinks_, but the core
      // never gets them because SetRecordSink below is not reached.
      std::cerr << "norvala-decode: cannot write CSV: " << opened.error() << "\n";
      return false;
    }
    sinks_.Add(csv_.get());
  }
  if (!options_.jsonlPath.empty()) {
    bool flushEachLine = false;
    if (options_.jsonlPath == "-") {
      // The per-line choice is made only for standard output; a named file always gets
      // flushEachLine false.
      flushEachLine = StandardOutputWantsEachLine();
      jsonlOut_ = std::make_unique<BufferedWriter>(STDOUT_FILENO);
    } else {
      jsonlOut_ = std::make_unique<BufferedWriter>(options_.jsonlPath);
    }
    if (const Status opened = jsonlOut_->Open(); !opened.ok()) {
      std::cerr << "norvala-decode: cannot write " << options_.jsonlPath << ": " << opened.error() << "\n";
      return false;
    }
    jsonl_ = std::make_unique<JsonlExport>(*jsonlOut_, flushEachLine);
    jsonl_->SetOrbit(orbit_);
    sinks_.Add(jsonl_.get());
  }
  if (options_.report) {
    report_ = std::make_unique<LogReportSink>();
    sinks_.Add(report_.get());
    if (orbit_ != nullptr) {
      // Under --report the pass table exists only when an orbit was set.
      passes_ = std::make_unique<PassTally>(orbit_->Tracker());
      sinks_.Add(passes_.get());
    }
  }
  if (orbit_ != nullptr && orbit_->HasStation()) {
    // A pass watch needs an orbit with a station; it reports passes to JSON Lines when that export
    // exists.
    passWatch_ = std::make_unique<PassWatch>(orbit_->Tracker(), passMargin_, silentPassElevation_);
    if (jsonl_) passWatch_->AddListener(jsonl_.get());
  }
  if (limits_ || passWatch_) {
    // After the exports, so that a change follows the record line that made it.
    alarmMonitor_ = std::make_unique<AlarmMonitor>(limits_ ? *limits_ : noLimits_);
    if (passWatch_) passWatch_->SetAlarms(alarmMonitor_.get());
    if (jsonl_) alarmMonitor_->AddListener(jsonl_.get());
    if (options_.alarms) {
      alarmOut_ = std::make_unique<BufferedWriter>(STDOUT_FILENO);
      if (const Status opened = alarmOut_->Open(); !opened.ok()) {
        std::cerr << "norvala-decode: cannot write standard output: " << opened.error() << "\n";
        return false;
      }
      alarmLines_ = std::make_unique<AlarmTextLines>(*alarmOut_, StandardOutputWantsEachLine());
      alarmMonitor_->AddListener(alarmLines_.get());
    }
    // Sink order matters: the exports come first, then the alarm monitor, then the pass watch, so
    // each change follows the record that caused it.
    sinks_.Add(alarmMonitor_.get());
  }
  if (passWatch_) sinks_.Add(passWatch_.get());
  // With no sink at all, the core's sink is left unset.
  if (!sinks_.Empty()) core.SetRecordSink(&sinks_);
  return true;
}

bool DataOutRun::End(DecoderCore& core) {
  // Detached first, so no record reaches a sink while the sinks are being finished.
  core.SetRecordSink(nullptr);
  // The input ended: a pass under way gets its line now.
  if (passWatch_) passWatch_->Finish();
  bool ok = true;
  // Every writer is finished even after an earlier one failed; ok gathers the failures, so End
  // reports all of them.
  if (const Status s = csv_ ? csv_->Finish() : Status(); !s.ok()) {
    std::cerr << "norvala-decode: cannot write CSV: " << s.error() << "\n";
    ok = false;
  }
  if (const Status s = alarmOut_ ? alarmOut_->Finish() : Status(); !s.ok()) {
    std::cerr << "norvala-decode: cannot write standard output: " << s.error() << "\n";
    ok = false;
  }
  if (const Status s = jsonlOut_ ? jsonlOut_->Finish() : Status(); !s.ok()) {
    std::cerr << "norvala-decode: cannot write "
              << (options_.jsonlPath == "-" ? std::string("standard output") : PrintablePath(options_.jsonlPath))
              << ": " << s.error() << "\n";
    ok = false;
  }
  if (!options_.fitsDir.empty()) {
    std::error_code ec;
    // An error here is ignored; if the directory is missing, each WriteSlotFits call below fails
    // and says so.
    std::filesystem::create_directories(options_.fitsDir, ec);
    for (int slot = 1; slot <= 3; ++slot) {
      const auto time = ParseTimeText(core.CoverageTime(slot));
      // A slot whose coverage time does not parse gets an empty ISO time in its info.
      const FitsSlotInfo info = SlotInfo(core.Coverage(), slot, time ? time->iso : std::string());
      const auto path = std::filesystem::path(options_.fitsDir) / ("slot" + std::to_string(slot) + ".fits");
      if (const Status written = WriteSlotFits(core.Images(), info, path); !written.ok()) {
        std::cerr << "norvala-decode: cannot write " << path.string() << ": " << written.error() << "\n";
        ok = false;
      }
    }
  }
  return ok;
}

void DataOutRun::WriteReport(std::ostream& out) const {
  if (report_) WriteLogReport(report_->Report(), out);
  if (passes_) WritePassTable(passes_->Table(), out);
}

void DataOutRun::WriteAlarmCounts(std::ostream& out) const {
  // Prints nothing without --alarms or without a monitor.
  if (!options_.alarms || !alarmMonitor_) return;
  out << "alarm changes:";
  for (int l = 0; l < kAlarmLevelCount; ++l) {
    const auto level = static_cast<AlarmLevel>(l);
    // The first level follows a space and the rest follow a comma, giving a line such as "alarm
    // changes: A 3, B 0".
    out << (l == 0 ? " " : ", ") << AlarmLevelName(level) << ' ' << alarmMonitor_->Changes(level);
  }
  out << "\n";
}

}  // namespace norvala
