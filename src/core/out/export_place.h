#pragma once
// The time and file of the records being exported, in the forms the CSV and
// JSON Lines exports write them, made once per time text and per file.

#include <string>
#include <string_view>

namespace norvala {

// What the exports keep between records of one time text and one file.
class ExportPlaceCache {
 public:
  // The UTF-8 time text, and its ISO form (empty when it does not parse).
  const std::string& Utc(std::string_view timeText);
  const std::string& Iso(std::string_view timeText);
  const std::string& File(std::string_view path);
  // The same as CSV fields (quoted where they need it).
  const std::string& CsvUtc(std::string_view timeText);
  const std::string& CsvFile(std::string_view path);
  // The same as JSON values: strings, and null for a time that does not parse.
  const std::string& JsonUtc(std::string_view timeText);
  const std::string& JsonIso(std::string_view timeText);
  const std::string& JsonFile(std::string_view path);

 private:
  void Refresh(std::string_view timeText);
  std::string timeText_;
  bool timeValid_ = false;
  std::string utc_;
  std::string iso_;
  std::string csvUtc_;
  std::string jsonUtc_;
  std::string jsonIso_;
  std::string path_;
  bool pathValid_ = false;
  std::string file_;
  std::string csvFile_;
  std::string jsonFile_;
};

}  // namespace norvala
