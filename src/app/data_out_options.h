#pragma once
// norvala-decode's data-out options: --csv, --jsonl, --channels, --fits and
// --report, and the one decoding pass that feeds them all.

#include <CLI/CLI.hpp>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "core/health/alarms.h"
#include "base/buffered_writer.h"
#include "core/decode/decoder_core.h"
#include "core/health/limits.h"
#include "core/health/log_report.h"
#include "core/health/pass_tally.h"
#include "core/health/pass_watch.h"
#include "core/out/csv_export.h"
#include "core/out/jsonl_export.h"

namespace norvala {

struct DataOutOptions {
  std::string csvDir;
  std::string jsonlPath;
  std::string fitsDir;
  std::string limitsPath;
  bool alarms = false;
  bool channels = false;
  bool report = false;
};

void AddDataOutOptions(CLI::App& app, DataOutOptions& options);
// Why the values given cannot share standard output, or "".
std::string StandardOutputClash(const DataOutOptions& options, const std::string& jsonPath);

class DataOutRun {
 public:
  explicit DataOutRun(const DataOutOptions& options) : options_(options) {}
  ~DataOutRun();
  // Reads --limits FILE; false (said on stderr) when the file cannot be used.
  bool LoadLimits();
  // Opens the outputs and attaches them to the core; false (said on stderr) when one cannot be opened.
  bool Begin(DecoderCore& core);
  // Before Begin: each record's place joins the CSV and JSON Lines, and the
  // report lists the passes.
  // With a station, each pass gets a JSON Lines line and a silent one an
  // alarm: margin counts frames before AOS and after LOS to the pass.
  void SetOrbit(RecordOrbit* orbit, double passMargin, double silentPassElevation) {
    orbit_ = orbit;
    passMargin_ = passMargin;
    silentPassElevation_ = silentPassElevation;
  }
  // Before Begin: one more sink to feed (forwarding to servers).
  void AddSink(RecordSink* sink) { sinks_.Add(sink); }
  // After the batch: the CSV and JSON Lines files into place, the FITS
  // pictures written; false (said on stderr) when anything failed.
  bool End(DecoderCore& core);
  void WriteReport(std::ostream& out) const;
  // --jsonl - met a closed or failed standard output.
  bool StandardOutputBroken() const { return jsonlOut_ && options_.jsonlPath == "-" && !jsonlOut_->State().ok(); }
  // With --alarms: the changes of alarm level per level, after the summary.
  void WriteAlarmCounts(std::ostream& out) const;

 private:
  const DataOutOptions& options_;
  RecordSinks sinks_;
  std::unique_ptr<CsvExport> csv_;
  std::unique_ptr<BufferedWriter> jsonlOut_;
  std::unique_ptr<JsonlExport> jsonl_;
  std::unique_ptr<LogReportSink> report_;
  RecordOrbit* orbit_ = nullptr;
  std::unique_ptr<PassTally> passes_;
  double passMargin_ = 0;
  double silentPassElevation_ = 0;
  std::unique_ptr<PassWatch> passWatch_;
  LimitsTable noLimits_;  // the monitor's, when only passes make alarms
  std::optional<LimitsTable> limits_;
  std::unique_ptr<AlarmMonitor> alarmMonitor_;
  std::unique_ptr<BufferedWriter> alarmOut_;
  std::unique_ptr<AlarmListener> alarmLines_;
};

}  // namespace norvala
