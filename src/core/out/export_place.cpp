/*
 * Converts a record's time text and file path into the UTF-8, CSV and JSON forms the exports
 * write. The last time text and the last path are remembered separately, and every derived form is
 * rebuilt together when a different one comes. The returned references stay valid only until the
 * next call with a different text or path.
 */
#include "core/out/export_place.h"

#include "base/csv_text.h"
#include "base/text_conversions.h"
#include "core/decode/export_names.h"
#include "core/decode/time_text.h"

namespace norvala {

void ExportPlaceCache::Refresh(std::string_view timeText) {
  // A repeat of the last text returns at once; timeValid_ makes the very first call compute.
  if (timeValid_ && timeText == timeText_) return;
  timeText_.assign(timeText);
  timeValid_ = true;
  utc_ = Latin1ToUtf8(timeText);
  csvUtc_.clear();
  AppendCsvText(csvUtc_, utc_);
  const auto t = ParseTimeText(timeText);
  // A time that does not parse gives an empty ISO form, which JsonIso turns into null.
  iso_ = t ? t->iso : std::string();
  jsonUtc_ = JsonString(utc_);
  jsonIso_ = iso_.empty() ? "null" : JsonString(iso_);
}

const std::string& ExportPlaceCache::Utc(std::string_view timeText) {
  Refresh(timeText);
  return utc_;
}

const std::string& ExportPlaceCache::Iso(std::string_view timeText) {
  Refresh(timeText);
  return iso_;
}

const std::string& ExportPlaceCache::File(std::string_view path) {
  // This follows the same rule as Refresh: a new path rebuilds all three path forms at once.
  if (!pathValid_ || path != path_) {
    path_.assign(path);
    pathValid_ = true;
    file_ = PathToUtf8(path);
    csvFile_.clear();
    AppendCsvText(csvFile_, file_);
    jsonFile_ = JsonString(file_);
  }
  return file_;
}

const std::string& ExportPlaceCache::CsvUtc(std::string_view timeText) {
  Refresh(timeText);
  return csvUtc_;
}

const std::string& ExportPlaceCache::CsvFile(std::string_view path) {
  File(path);
  return csvFile_;
}

const std::string& ExportPlaceCache::JsonUtc(std::string_view timeText) {
  Refresh(timeText);
  return jsonUtc_;
}

const std::string& ExportPlaceCache::JsonIso(std::string_view timeText) {
  Refresh(timeText);
  return jsonIso_;
}

const std::string& ExportPlaceCache::JsonFile(std::string_view path) {
  File(path);
  return jsonFile_;
}

}  // namespace norvala
