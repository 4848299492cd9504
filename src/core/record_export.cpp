/*
 * Turns decoded housekeeping records into export text: channel column names, number and path
 * formatting, four per-kind CSV files and one JSON Lines stream. ExportPlaceCache gives a record's
 * time and file in UTF-8, ISO and CSV-quoted forms and recomputes them only when they change. Both
 * exporters build each row straight into their output's text buffer between a begin step and an
 * end step. CsvExport must be opened before rows arrive and finished afterwards.
 */
#include "core/record_export.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <vector>

#include "base/csv_text.h"
#include "core/batch_json.h"

namespace norvala {

namespace {

// Only blanks are stripped; tabs and other whitespace stay.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::vector<std::string> MakeChannelNames() {
  // Index 0 stays empty so that names are indexed by channel number, which starts at 1.
  std::vector<std::string> names(kChannelCount);
  std::map<std::string, int> uses;
  for (int ch = 1; ch < kChannelCount; ++ch) {
    const Channel& c = ChannelTable[static_cast<std::size_t>(ch)];
    // A name is the trimmed frame, a blank, the trimmed caption, then the unit in brackets: frame
    // "EPS", caption "Vbat" and unit "V" give "EPS Vbat [V]". An empty frame drops the blank.
    std::string name(Trimmed(c.frame));
    if (!name.empty()) name += ' ';
    name += Trimmed(c.caption);
    if (!c.unit.empty()) {
      name += " [";
      name += c.unit;
      name += ']';
    }
    names[static_cast<std::size_t>(ch)] = Latin1ToUtf8(name);
    ++uses[names[static_cast<std::size_t>(ch)]];
  }
  for (int ch = 1; ch < kChannelCount; ++ch) {
    auto& name = names[static_cast<std::size_t>(ch)];
    // Every holder of a shared name gets the suffix, including the first: channels 5 and 9 both
    // named "EPS Vbat [V]" become "EPS Vbat [V] (ch 5)" and "EPS Vbat [V] (ch 9)".
    if (uses[name] > 1) name += " (ch " + std::to_string(ch) + ")";
  }
  return names;
}

void AppendUnsigned(std::string& out, std::uint64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

}  // namespace

const std::string& ChannelExportName(int channel) {
  // Built once, on the first call. Channels out of range get a shared empty name.
  static const std::vector<std::string> names = MakeChannelNames();
  static const std::string none;
  if (channel < 1 || channel >= kChannelCount) return none;
  return names[static_cast<std::size_t>(channel)];
}

const std::string& SunExportName(int i) {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (int k = 1; k <= 24; ++k) n.push_back("Sun " + std::to_string(k));
    return n;
  }();
  // i counts from 0, so i == 0 names "Sun 1". There is no range check, so i must be below 24.
  return names[static_cast<std::size_t>(i)];
}

std::string_view RecordKindName(RecordKind kind) {
  switch (kind) {
    case RecordKind::Eps: return "eps";
    case RecordKind::Com: return "com";
    case RecordKind::Cdhs: return "cdhs";
    case RecordKind::Adcs: return "adcs";
  }
  return "";
}

void WriteChannelTable(std::ostream& out) {
  out << "number\tname\tunit\tkind\tpanel\n";
  // Writes one tab-separated row per channel, in channel order, using the same names as the CSV
  // and JSON exports.
  for (int ch = 1; ch < kChannelCount; ++ch) {
    const Channel& c = ChannelTable[static_cast<std::size_t>(ch)];
    out << ch << '\t' << ChannelExportName(ch) << '\t' << Latin1ToUtf8(c.unit) << '\t' << RecordKindName(c.kind)
        << '\t' << Latin1ToUtf8(Trimmed(c.frame)) << '\n';
  }
}

void AppendNumber(std::string& out, double v) {
  // A non-finite value writes nothing, which leaves an empty CSV cell. JSON callers use
  // AppendJsonNumber instead.
  if (!std::isfinite(v)) return;
  char buf[32];
  // With no format given, to_chars writes the shortest text that parses back to the same double.
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// Returns the path unchanged when all of it is well-formed UTF-8; otherwise reads every byte as
// Latin-1 and converts the whole path.
std::string PathToUtf8(std::string_view path) {
  // Well-formed UTF-8 stays as it is.
  std::size_t i = 0;
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(path[k]); };
  while (i < path.size()) {
    const unsigned char b = byte(i);
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      n = 1, cp = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 2, cp = b & 0x0Fu;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 3, cp = b & 0x07u;
    } else {
      return Latin1ToUtf8(path);
    }
    for (std::size_t k = 1; k <= n; ++k) {
      // A sequence cut off by the end of the path counts as malformed. A lone Latin-1 "é" (E9)
      // announces two continuation bytes; if '.' (2E) follows, its top bits are not 10, so the
      // path is converted.
      if (i + k >= path.size() || (byte(i + k) & 0xC0) != 0x80) return Latin1ToUtf8(path);
      cp = (cp << 6) | (byte(i + k) & 0x3Fu);
    }
    const std::uint32_t least = n == 1 ? 0x80 : n == 2 ? 0x800 : 0x10000;
    // Rejects overlong forms, code points past U+10FFFF and UTF-16 surrogates. C3 A9 gives cp
    // 0xE9, which is at least 0x80, so it passes.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return Latin1ToUtf8(path);
    i += n + 1;
  }
  return std::string(path);
}

// --- Places ------------------------------------------------------------------

void ExportPlaceCache::Refresh(std::string_view timeText) {
  // Equal time text means every derived form is still current. The first call always fills them.
  if (timeValid_ && timeText == timeText_) return;
  timeText_.assign(timeText);
  timeValid_ = true;
  utc_ = Latin1ToUtf8(timeText);
  csvUtc_.clear();
  AppendCsvText(csvUtc_, utc_);
  const auto t = ParseTimeText(timeText);
  iso_ = t ? t->iso : std::string();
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
  // The CSV-quoted file name is rebuilt together with the UTF-8 one, so CsvFile can rely on File
  // for both.
  if (!pathValid_ || path != path_) {
    path_.assign(path);
    pathValid_ = true;
    file_ = PathToUtf8(path);
    csvFile_.clear();
    AppendCsvText(csvFile_, file_);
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

// --- CSV -----------------------------------------------------------------------

CsvExport::CsvExport(const std::string& folder) : folder_(folder) {}

bool CsvExport::Open() {
  std::error_code ec;
  // The error code is dropped here; the only failure reported is a file that then fails to open.
  std::filesystem::create_directories(folder_, ec);
  for (const RecordKind kind : kKinds) {
    const auto path = (std::filesystem::path(folder_) / (std::string(RecordKindName(kind)) + ".csv")).string();
    auto& file = files_[static_cast<std::size_t>(kind)];
    file = std::make_unique<BufferedOutput>(path);
    // Stops at the first file that fails, so later kinds are left without a file.
    if (!file->Open()) {
      error_ = path + ": " + file->Error();
      return false;
    }
    std::string& h = file->Text();
    h += "utc,time,file,frame";
    if (kind == RecordKind::Eps) h += ",obc_time";
    // Header columns follow ChannelTable order, filtered by kind, while the row writers walk fixed
    // channel ranges. The two orders must agree for each cell to sit under its header.
    for (int ch = 1; ch < kChannelCount; ++ch) {
      if (ChannelTable[static_cast<std::size_t>(ch)].kind != kind) continue;
      h += ',';
      AppendCsvText(h, ChannelExportName(ch));
    }
    if (kind == RecordKind::Adcs) {
      for (int i = 0; i < 24; ++i) {
        h += ',';
        h += SunExportName(i);
      }
    }
    h += "\r\n";
  }
  return true;
}

bool CsvExport::Finish() {
  for (const RecordKind kind : kKinds) {
    auto& file = files_[static_cast<std::size_t>(kind)];
    // A kind that Open never reached returns false without setting error_.
    if (!file) return false;
    if (!file->Flush()) {
      error_ = std::string(RecordKindName(kind)) + ".csv: " + file->Error();
      return false;
    }
  }
  // Every file is flushed before any is finished, so a write error in any kind stops the export
  // before any file is finished.
  for (const RecordKind kind : kKinds) {
    auto& file = files_[static_cast<std::size_t>(kind)];
    if (!file->Finish()) {
      error_ = std::string(RecordKindName(kind)) + ".csv: " + file->Error();
      return false;
    }
  }
  return true;
}

std::string& CsvExport::BeginRow(RecordKind kind, const RecordPlace& at) {
  std::string& row = files_[static_cast<std::size_t>(kind)]->Text();
  row += place_.CsvUtc(at.timeText);
  row += ',';
  // The ISO column is written without CSV quoting and is empty when the time could not be parsed.
  row += place_.Iso(at.timeText);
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

void CsvExport::OnEps(const RecordPlace& at, const EpsRecord& r) {
  std::string& row = BeginRow(RecordKind::Eps, at);
  row += ',';
  AppendCsvText(row, r.ObcTime);  // digits, slashes, blanks and colons
  for (int ch = 1; ch <= kEpsLast; ++ch) {
    row += ',';
    AppendNumber(row, r.Slot(ch));
  }
  EndRow(RecordKind::Eps, row);
}

void CsvExport::OnCom(const RecordPlace& at, const ComRecord& r) {
  std::string& row = BeginRow(RecordKind::Com, at);
  for (int ch = kComFirst; ch <= kComLast; ++ch) {
    row += ',';
    AppendNumber(row, r.Slot(ch));
  }
  EndRow(RecordKind::Com, row);
}

void CsvExport::OnCdhs(const RecordPlace& at, const CdhsRecord& r) {
  std::string& row = BeginRow(RecordKind::Cdhs, at);
  for (int ch = kCdhsFirst; ch <= kCdhsLast; ++ch) {
    row += ',';
    // CDHS slots are integers, so they bypass the double formatter.
    AppendUnsigned(row, r.Slot(ch));
  }
  EndRow(RecordKind::Cdhs, row);
}

void CsvExport::OnAdcs(const RecordPlace& at, const AdcsRecord& r) {
  std::string& row = BeginRow(RecordKind::Adcs, at);
  for (int ch = kAdcsFirst; ch <= kAdcsLast; ++ch) {
    row += ',';
    AppendNumber(row, r.Slot(ch));
  }
  // The sun values follow the channel cells, in the order of the Sun header columns that Open adds
  // for ADCS.
  for (const double v : r.Sun) {
    row += ',';
    AppendNumber(row, v);
  }
  EndRow(RecordKind::Adcs, row);
}

// --- JSON Lines ----------------------------------------------------------------

std::string JsonString(std::string_view text) {
  // rapidjson's Writer writes the text as a quoted JSON string with escapes, so the result
  // includes the surrounding quotes.
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
  return std::string(buffer.GetString(), buffer.GetSize());
}

namespace {

// Numbers as in the CSV files: the shortest text that reads back exactly.
void AppendJsonNumber(std::string& out, double v) {
  // JSON has no NaN or infinity, and AppendNumber would write nothing and leave the line invalid,
  // so non-finite values become null.
  if (std::isfinite(v)) {
    AppendNumber(out, v);
  } else {
    out += "null";
  }
}

}  // namespace

JsonlExport::JsonlExport(BufferedOutput& out, bool flushEachLine) : out_(out), flushEachLine_(flushEachLine) {
  // Keys are escaped once here, so each line only concatenates them. Index 0 stays empty, as in
  // the name table.
  channelKeys_.resize(kChannelCount);
  for (int ch = 1; ch < kChannelCount; ++ch) {
    channelKeys_[static_cast<std::size_t>(ch)] = JsonString(ChannelExportName(ch)) + ":";
  }
  for (int i = 0; i < 24; ++i) sunKeys_.push_back(JsonString(SunExportName(i)) + ":");
}

JsonlExport::~JsonlExport() = default;

std::string& JsonlExport::Begin(std::string_view kind, const RecordPlace& at) {
  // The escaped utc, time and file are kept between lines and rebuilt only when the record's time
  // text or path changes.
  if (!timeValid_ || at.timeText != timeText_) {
    timeText_.assign(at.timeText);
    timeValid_ = true;
    utcJson_ = JsonString(place_.Utc(at.timeText));
    const std::string& iso = place_.Iso(at.timeText);
    // A time that could not be parsed is written as JSON null, not as an empty string.
    isoJson_ = iso.empty() ? "null" : JsonString(iso);
  }
  if (!pathValid_ || at.file != path_) {
    path_.assign(at.file);
    pathValid_ = true;
    fileJson_ = JsonString(place_.File(at.file));
  }
  std::string& line = out_.Text();
  line += "{\"kind\":\"";
  line += kind;  // a fixed word of ours
  line += "\",\"utc\":";
  line += utcJson_;
  line += ",\"time\":";
  line += isoJson_;
  line += ",\"file\":";
  line += fileJson_;
  line += ",\"frame\":";
  // The caller adds members after frame and closes the object through End.
  AppendUnsigned(line, at.frame);
  return line;
}

void JsonlExport::End(std::string_view closing) {
  std::string& line = out_.Text();
  line += closing;
  line += '\n';
  ++lines_;
  // Flushing each line lets a waiting reader see it at once.
  if (flushEachLine_) {
    out_.Flush();
  } else {
    out_.Spill();
  }
}

void JsonlExport::Member(std::string& line, int channel, double value, bool first) {
  if (!first) line += ',';
  line += channelKeys_[static_cast<std::size_t>(channel)];
  AppendJsonNumber(line, value);
}

void JsonlExport::OnEps(const RecordPlace& at, const EpsRecord& r) {
  std::string& line = Begin("eps", at);
  line += ",\"obc_time\":";
  line += JsonString(Latin1ToUtf8(r.ObcTime));
  line += ",\"channels\":{";
  for (int ch = 1; ch <= kEpsLast; ++ch) Member(line, ch, r.Slot(ch), ch == 1);
  End("}}");
}

void JsonlExport::OnCom(const RecordPlace& at, const ComRecord& r) {
  std::string& line = Begin("com", at);
  line += ",\"channels\":{";
  for (int ch = kComFirst; ch <= kComLast; ++ch) Member(line, ch, r.Slot(ch), ch == kComFirst);
  End("}}");
}

void JsonlExport::OnCdhs(const RecordPlace& at, const CdhsRecord& r) {
  std::string& line = Begin("cdhs", at);
  line += ",\"channels\":{";
  for (int ch = kCdhsFirst; ch <= kCdhsLast; ++ch) {
    // CDHS members are integers, so they are written directly instead of through Member, which
    // takes a double.
    if (ch != kCdhsFirst) line += ',';
    line += channelKeys_[static_cast<std::size_t>(ch)];
    AppendUnsigned(line, r.Slot(ch));
  }
  End("}}");
}

void JsonlExport::OnAdcs(const RecordPlace& at, const AdcsRecord& r) {
  std::string& line = Begin("adcs", at);
  line += ",\"channels\":{";
  for (int ch = kAdcsFirst; ch <= kAdcsLast; ++ch) Member(line, ch, r.Slot(ch), ch == kAdcsFirst);
  for (std::size_t i = 0; i < r.Sun.size(); ++i) {
    line += ',';
    line += sunKeys_[i];
    AppendJsonNumber(line, r.Sun[i]);
  }
  End("}}");
}

void JsonlExport::OnCamChunk(const RecordPlace& at, const CamChunkSeen& chunk) {
  std::string& line = Begin("cam", at);
  line += ",\"channels\":{\"chunk\":";
  line += std::to_string(chunk.number);
  line += ",\"slot\":";
  AppendUnsigned(line, chunk.slot);
  line += ",\"address\":";
  AppendUnsigned(line, chunk.address);
  line += ",\"length\":";
  AppendUnsigned(line, chunk.length);
  line += "},\"line\":";
  line += JsonString(chunk.line);  // digits, letters, blanks and bars
  // Only the outer object is still open here, because the channels object closed before the line
  // member.
  End("}");
}

void JsonlExport::OnRequest(const RecordPlace& at, const RequestSeen& request) {
  std::string& line = Begin("request", at);
  line += ",\"channels\":{\"frame id\":";
  line += JsonString(request.frameIds);
  line += ",\"cmd\":";
  line += JsonString(request.commandIds);
  line += "},\"line\":";
  line += JsonString(Latin1ToUtf8(request.line));
  End("}");
}

void JsonlExport::OnAlarm(const RecordPlace& at, const AlarmChange& change) {
  std::string& line = Begin("alarm", at);
  line += ",\"channel\":";
  line += std::to_string(change.channel);
  line += ",\"name\":";
  // The channel key is the escaped name and a colon.
  const std::string& key = channelKeys_[static_cast<std::size_t>(change.channel)];
  // The name is the key without its trailing colon, which reuses the escaping done in the
  // constructor; change.channel must index a built key.
  line.append(key, 0, key.size() - 1);
  line += ",\"value\":";
  AppendJsonNumber(line, change.value);
  line += ",\"level\":\"";
  line += AlarmLevelName(change.level);
  line += "\",\"previous\":\"";
  line += AlarmLevelName(change.previous);
  // The closing quote ends the previous level's string, then the object closes.
  End("\"}");
}

}  // namespace norvala
