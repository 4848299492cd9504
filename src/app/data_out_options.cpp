#include "data_out_options.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <iostream>

#include "base/path_text.h"
#include "core/time_text.h"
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
  app.add_flag("--channels", o.channels, "print the channel table: number, name, unit, kind, panel");
  app.add_flag("--report", o.report,
               "print an account of the logs in place of the summary: frames, packet kinds, framing faults, "
               "repeats, camera coverage, time gaps");
}

bool WantsChannelTable(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--channels") == 0) return true;
    if (std::strcmp(argv[i], "--") == 0) break;
  }
  return false;
}

std::string StandardOutputClash(const DataOutOptions& o, const std::string& jsonPath) {
  const bool jsonl = o.jsonlPath == "-";
  const bool json = jsonPath == "-";
  if (jsonl && json) return "--json - and --jsonl - cannot both write to standard output";
  if (o.report && (jsonl || json)) return "--report prints to standard output: give --json or --jsonl a FILE";
  return "";
}

DataOutRun::~DataOutRun() = default;

bool DataOutRun::Begin(DecoderCore& core) {
  if (!options_.csvDir.empty()) {
    csv_ = std::make_unique<CsvExport>(options_.csvDir);
    if (!csv_->Open()) {
      std::cerr << "norvala-decode: cannot write CSV: " << csv_->Error() << "\n";
      return false;
    }
    sinks_.Add(csv_.get());
  }
  if (!options_.jsonlPath.empty()) {
    bool flushEachLine = false;
    if (options_.jsonlPath == "-") {
      // A reader at the other end of a pipe waits on each line; a file gets large writes.
      struct stat st {};
      flushEachLine = !(::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode));
      jsonlOut_ = std::make_unique<BufferedOutput>(STDOUT_FILENO);
    } else {
      jsonlOut_ = std::make_unique<BufferedOutput>(options_.jsonlPath);
    }
    if (!jsonlOut_->Open()) {
      std::cerr << "norvala-decode: cannot write " << options_.jsonlPath << ": " << jsonlOut_->Error() << "\n";
      return false;
    }
    jsonl_ = std::make_unique<JsonlExport>(*jsonlOut_, flushEachLine);
    sinks_.Add(jsonl_.get());
  }
  if (options_.report) {
    report_ = std::make_unique<LogReportSink>();
    sinks_.Add(report_.get());
  }
  if (!sinks_.Empty()) core.SetRecordSink(&sinks_);
  return true;
}

bool DataOutRun::End(DecoderCore& core) {
  core.SetRecordSink(nullptr);
  bool ok = true;
  if (csv_ && !csv_->Finish()) {
    std::cerr << "norvala-decode: cannot write CSV: " << csv_->Error() << "\n";
    ok = false;
  }
  if (jsonlOut_ && !jsonlOut_->Finish()) {
    std::cerr << "norvala-decode: cannot write "
              << (options_.jsonlPath == "-" ? std::string("standard output") : PrintablePath(options_.jsonlPath))
              << ": " << jsonlOut_->Error() << "\n";
    ok = false;
  }
  if (!options_.fitsDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options_.fitsDir, ec);
    for (int slot = 1; slot <= 3; ++slot) {
      const auto time = ParseTimeText(core.Coverage().LastTimeText(slot));
      const FitsSlotInfo info = SlotInfo(core.Coverage(), slot, time ? time->iso : std::string());
      const auto path = std::filesystem::path(options_.fitsDir) / ("slot" + std::to_string(slot) + ".fits");
      std::string error;
      if (!WriteSlotFits(core.Images(), info, path, error)) {
        std::cerr << "norvala-decode: cannot write " << path.string() << ": " << error << "\n";
        ok = false;
      }
    }
  }
  return ok;
}

void DataOutRun::WriteReport(std::ostream& out) const {
  if (report_) WriteLogReport(report_->Report(), out);
}

}  // namespace norvala
