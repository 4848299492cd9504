#pragma once
// Exports of every record as it is decoded: CSV files per record kind and
// JSON Lines, both streaming through a RecordSink, plus the channel names
// they share.

#include <array>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/alarms.h"
#include "core/buffered_output.h"
#include "core/decoder_core.h"
#include "core/time_text.h"

namespace norvala {

// A channel's export name, UTF-8: its panel, caption and unit in brackets
// ("Gyro 0 x axis [°/s]"); where the table holds that name more than once,
// each gets " (ch N)" after it. Empty for channel 0.
const std::string& ChannelExportName(int channel);
// The i-th (0..23) ADCS sun value's export name, "Sun 1" to "Sun 24".
const std::string& SunExportName(int i);
std::string_view RecordKindName(RecordKind kind);  // "eps", "com", "cdhs", "adcs"

// The channel table as text: number, name, unit, kind, panel, tab-separated.
void WriteChannelTable(std::ostream& out);

// The shortest text that reads back as exactly v ("" for NaN or infinity).
void AppendNumber(std::string& out, double v);

// A UTF-8 text as a JSON string, quotes included, escaped by RapidJSON.
std::string JsonString(std::string_view text);

// A path as the user gave it in UTF-8; bytes that are no UTF-8 become one
// character each.
std::string PathToUtf8(std::string_view path);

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

 private:
  void Refresh(std::string_view timeText);
  std::string timeText_;
  bool timeValid_ = false;
  std::string utc_;
  std::string iso_;
  std::string csvUtc_;
  std::string path_;
  bool pathValid_ = false;
  std::string file_;
  std::string csvFile_;
};

// eps.csv, com.csv, cdhs.csv and adcs.csv in a folder.
class CsvExport : public RecordSink {
 public:
  static constexpr std::array<RecordKind, 4> kKinds{RecordKind::Eps, RecordKind::Com, RecordKind::Cdhs,
                                                    RecordKind::Adcs};
  explicit CsvExport(const std::string& folder);
  // Creates the folder when missing and the four temporary files, and writes the header rows.
  bool Open();
  // Renames all four files into place, only when every write succeeded.
  bool Finish();
  const std::string& Error() const { return error_; }
  std::int64_t Rows(RecordKind kind) const { return rows_[static_cast<std::size_t>(kind)]; }

  void OnEps(const RecordPlace& at, const EpsRecord& r) override;
  void OnCom(const RecordPlace& at, const ComRecord& r) override;
  void OnCdhs(const RecordPlace& at, const CdhsRecord& r) override;
  void OnAdcs(const RecordPlace& at, const AdcsRecord& r) override;

 private:
  std::string& BeginRow(RecordKind kind, const RecordPlace& at);
  void EndRow(RecordKind kind, std::string& row);

  std::string folder_;
  std::array<std::unique_ptr<BufferedOutput>, 4> files_;
  std::array<std::int64_t, 4> rows_{};
  ExportPlaceCache place_;
  std::string error_;
};

// One JSON object per line for each record, camera chunk and telemetry
// request, written as it is decoded, and for each change of an alarm level.
class JsonlExport : public RecordSink, public AlarmListener {
 public:
  // With flushEachLine every line leaves at once (a reader waits on it).
  JsonlExport(BufferedOutput& out, bool flushEachLine);
  ~JsonlExport() override;
  std::int64_t Lines() const { return lines_; }

  void OnEps(const RecordPlace& at, const EpsRecord& r) override;
  void OnCom(const RecordPlace& at, const ComRecord& r) override;
  void OnCdhs(const RecordPlace& at, const CdhsRecord& r) override;
  void OnAdcs(const RecordPlace& at, const AdcsRecord& r) override;
  void OnCamChunk(const RecordPlace& at, const CamChunkSeen& chunk) override;
  void OnRequest(const RecordPlace& at, const RequestSeen& request) override;
  void OnAlarm(const RecordPlace& at, const AlarmChange& change) override;

 private:
  // Starts a line: kind, utc, time, file and frame.
  std::string& Begin(std::string_view kind, const RecordPlace& at);
  // Ends the line (closing what the caller opened after Begin).
  void End(std::string_view closing);
  void Member(std::string& line, int channel, double value, bool first);

  BufferedOutput& out_;
  bool flushEachLine_;
  std::int64_t lines_ = 0;
  ExportPlaceCache place_;
  // Texts escaped once: the channel keys ("\"name\":"), the sun keys, and
  // the current time texts and file.
  std::vector<std::string> channelKeys_;
  std::vector<std::string> sunKeys_;
  std::string timeText_;
  bool timeValid_ = false;
  std::string utcJson_;
  std::string isoJson_;
  std::string path_;
  bool pathValid_ = false;
  std::string fileJson_;
};

}  // namespace norvala
