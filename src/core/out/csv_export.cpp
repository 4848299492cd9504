/*
 * Streams each decoded record as one row of one of four CSV files, one BufferedWriter per record
 * kind. Open makes the writers and their header rows, OnRecord appends rows through BeginRow and
 * EndRow, and Finish completes the set. Open must succeed before any record arrives, since rows
 * index the writers without checking them. A failure in Open is kept in opened_, so Finish can
 * still report it.
 */
#include "core/out/csv_export.h"

#include <filesystem>

#include "base/csv_text.h"
#include "core/decode/export_names.h"

namespace norvala {

CsvExport::CsvExport(const std::string& folder, RecordOrbit* orbit) : folder_(folder), orbit_(orbit) {}

Status CsvExport::Open() {
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  for (const RecordKind kind : kKinds) {
    const auto path = (std::filesystem::path(folder_) / (std::string(RecordKindName(kind)) + ".csv")).string();
    auto& file = files_[static_cast<std::size_t>(kind)];
    file = std::make_unique<BufferedWriter>(path);
    if (const Status s = file->Open(); !s.ok()) {
      // Kinds after the failing one get no writer at all, so Finish stops at that null entry and
      // returns this failure.
      opened_ = Failure{path + ": " + s.error(), s.errnum()};
      return opened_;
    }
    std::string& h = file->Text();
    h += "utc,time";
    // These columns exist only with an orbit, matching the position text BeginRow adds after the
    // time.
    if (orbit_ != nullptr) {
      for (const std::string_view name : kPositionNames) {
        h += ',';
        h += name;
      }
    }
    h += ",file,frame";
    // OnRecord adds this field only for EPS records, so header and rows stay aligned.
    if (kind == RecordKind::Eps) h += ",obc_time";
    // Lists this kind's channels in ascending number, the same order OnRecord writes from
    // r.First() to r.Last().
    for (int ch = 1; ch < kChannelCount; ++ch) {
      if (ChannelTable[static_cast<std::size_t>(ch)].kind != kind) continue;
      h += ',';
      AppendCsvText(h, ChannelExportName(ch));
    }
    if (kind == RecordKind::Adcs) {
      // One column per sun value; OnRecord writes every entry of the ADCS record's Sun.
      for (int i = 0; i < 24; ++i) {
        h += ',';
        h += SunExportName(i);
      }
    }
    h += "\r\n";
  }
  return opened_;
}

Status CsvExport::Finish() {
  // Every file written out before any is renamed: all four or none.
  for (const RecordKind kind : kKinds) {
    auto& file = files_[static_cast<std::size_t>(kind)];
    // A missing writer means Open never ran or stopped early; Open's own failure is preferred over
    // the generic one.
    if (!file) return opened_.ok() ? Status(Failure{"not open", 0}) : opened_;
    if (const Status s = file->Flush(); !s.ok()) return Failure{std::string(RecordKindName(kind)) + ".csv: " + s.error(), s.errnum()};
  }
  // This runs only once every writer has flushed, so no file is finished while another can still
  // fail.
  for (const RecordKind kind : kKinds) {
    auto& file = files_[static_cast<std::size_t>(kind)];
    if (const Status s = file->Finish(); !s.ok()) return Failure{std::string(RecordKindName(kind)) + ".csv: " + s.error(), s.errnum()};
  }
  return Status();
}

std::string& CsvExport::BeginRow(RecordKind kind, const RecordPlace& at) {
  std::string& row = files_[static_cast<std::size_t>(kind)]->Text();
  row += place_.CsvUtc(at.timeText);
  row += ',';
  row += place_.Iso(at.timeText);
  if (orbit_ != nullptr) row += position_.Text(*orbit_, at.timeText, AppendCsvPosition);
  row += ',';
  row += place_.CsvFile(at.file);
  row += ',';
  AppendUnsigned(row, at.frame);
  return row;
}

void CsvExport::EndRow(RecordKind kind, std::string& row) {
  row += "\r\n";
  ++rows_[static_cast<std::size_t>(kind)];
  files_[static_cast<std::size_t>(kind)]->Spill();
}

void CsvExport::OnRecord(const RecordPlace& at, const RecordSeen& r) {
  std::string& row = BeginRow(r.Kind(), at);
  if (const EpsRecord* eps = r.Eps()) {
    row += ',';
    AppendCsvText(row, eps->ObcTime);  // digits, slashes, blanks and colons
  }
  const CdhsRecord* cdhs = r.Cdhs();
  for (int ch = r.First(); ch <= r.Last(); ++ch) {
    row += ',';
    if (cdhs != nullptr) {
      // CDHS counters go out as integers; every other kind uses the general number form.
      AppendUnsigned(row, cdhs->Slot(ch));  // counters: whole numbers
    } else {
      AppendNumber(row, r.Value(ch));
    }
  }
  if (const AdcsRecord* adcs = r.Adcs()) {
    for (const double v : adcs->Sun) {
      row += ',';
      AppendNumber(row, v);
    }
  }
  EndRow(r.Kind(), row);
}

}  // namespace norvala
