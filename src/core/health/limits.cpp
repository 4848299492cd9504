/*
 * Turns a limits CSV text into a LimitsTable and rates values against it. CsvRecords splits the
 * text into records of cells, each tagged with the line and column where it starts. ParseLimits
 * reads the header row into column roles, then turns each later record into one ChannelLimits,
 * stopping at the first fault with a LimitsError that points at the cell. LimitsTable keeps its
 * rows in file order plus a per-channel index into them, which both the duplicate check during
 * parsing and RawLevelOf's lookups use. LoadLimitsFile reads the file and turns either kind of
 * failure into a message that names the path.
 */
#include "core/health/limits.h"

#include <charconv>
#include <cmath>

#include "base/path_text.h"
#include "base/read_file.h"
#include "core/decode/export_names.h"
#include "base/text_conversions.h"

namespace norvala {

namespace {

// The columns a limits file may hold, in the order of the levels' ranges.
constexpr std::array<std::string_view, 10> kBoundColumns{
    "watch_low",    "watch_high",    "warning_low",  "warning_high", "distress_low",
    "distress_high", "critical_low", "critical_high", "severe_low",   "severe_high"};
constexpr std::string_view kChannelColumn = "channel";
constexpr std::string_view kMinViolationsColumn = "min_violations";

// Strips spaces and tabs only; a '\r' left by CRLF endings stays, which is why SkipNonRecords also
// treats a lone "\r" as blank.
std::string_view TrimmedBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A cell's unquoted text, with its 1-based start line and its 1-based position among the record's
// cells, for error messages.
struct Cell {
  std::string text;
  std::size_t line;
  std::size_t column;
};

// RFC 4180 records, one at a time, with the line each cell starts on.
class CsvRecords {
 public:
  explicit CsvRecords(std::string_view text) : text_(text) {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") text_.remove_prefix(3);
  }

  // The next record's cells; false at the end. A quote left open is an error.
  bool Next(std::vector<Cell>& cells, std::optional<LimitsError>& error) {
    cells.clear();
    SkipNonRecords();
    if (at_ >= text_.size()) return false;
    std::size_t column = 1;
    for (;;) {
      // A cell keeps the line it starts on; a quoted cell holding newlines advances line_ but not
      // this start line.
      Cell cell{{}, line_, column};
      if (at_ < text_.size() && text_[at_] == '"') {
        const std::size_t openedOn = line_;
        ++at_;
        for (;;) {
          if (at_ >= text_.size()) {
            // The error points at the line where the quote opened, not at the end of the text.
            error = LimitsError{openedOn, column, "a quoted cell is not closed"};
            return false;
          }
          const char c = text_[at_++];
          if (c == '"') {
            // A doubled quote inside quotes is one literal quote; a single one closes the cell.
            if (at_ < text_.size() && text_[at_] == '"') {
              cell.text += '"';
              ++at_;
              continue;
            }
            break;
          }
          if (c == '\n') ++line_;
          cell.text += c;
        }
        // Blanks after the closing quote are tolerated; anything else is not.
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
        if (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '\r' && text_[at_] != '\n') {
          error = LimitsError{line_, column, "text after a quoted cell"};
          return false;
        }
      } else {
        // An unquoted cell runs to the next comma or line break and keeps any quotes and blanks
        // inside it; callers trim the blanks.
        const std::size_t end = text_.find_first_of(",\r\n", at_);
        const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
        cell.text.assign(text_.substr(at_, stop - at_));
        at_ = stop;
      }
      cells.push_back(std::move(cell));
      if (at_ < text_.size() && text_[at_] == ',') {
        ++at_;
        ++column;
        continue;
      }
      // No comma follows, so the record ends here, at a line break or at the end of the text.
      EndLine();
      return true;
    }
  }

 private:
  // Consumes a CRLF or an LF; only the '\n' advances the line count.
  void EndLine() {
    if (at_ < text_.size() && text_[at_] == '\r') ++at_;
    if (at_ < text_.size() && text_[at_] == '\n') {
      ++at_;
      ++line_;
    }
  }
  // Blank lines and comment lines.
  void SkipNonRecords() {
    while (at_ < text_.size()) {
      const std::size_t end = text_.find('\n', at_);
      const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
      const std::string_view line = TrimmedBlanks(text_.substr(at_, stop - at_));
      const bool blank = line.empty() || line == "\r";
      // Lines are skipped only at a record's start, so a '#' on a later line of a quoted cell is
      // ordinary text.
      if (!blank && line.front() != '#') return;
      at_ = stop;
      if (at_ < text_.size()) {
        ++at_;
        ++line_;
      }
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t line_ = 1;
};

std::optional<double> FiniteNumber(std::string_view text) {
  text = TrimmedBlanks(text);
  if (text.empty()) return std::nullopt;
  // from_chars takes no leading '+', so one is dropped first.
  if (text.front() == '+') text.remove_prefix(1);
  double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
  // The whole trimmed text must parse; infinities, NaN and out-of-range values such as 1e400 are
  // refused.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<std::uint64_t> PositiveWhole(std::string_view text) {
  text = TrimmedBlanks(text);
  std::uint64_t v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // Zero, signs, overflow and trailing text all fail, so a parsed min_violations is at least 1.
  if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() || v == 0) return std::nullopt;
  return v;
}

}  // namespace

std::string_view AlarmLevelName(AlarmLevel level) {
  static constexpr std::array<std::string_view, kAlarmLevelCount> kNames{"ok",       "watch",    "warning",
                                                                         "distress", "critical", "severe"};
  // The enum's values 0..5 index the names directly.
  return kNames[static_cast<std::size_t>(level)];
}

const ChannelLimits* LimitsTable::For(int channel) const {
  // An out-of-range channel and a channel with no row both give nullptr; rowOf_ holds -1 for the
  // latter.
  if (channel < 0 || channel >= kChannelCount) return nullptr;
  const int row = rowOf_[static_cast<std::size_t>(channel)];
  return row < 0 ? nullptr : &rows_[static_cast<std::size_t>(row)];
}

AlarmLevel LimitsTable::RawLevelOf(int channel, double value) const {
  const ChannelLimits* limits = For(channel);
  if (!limits) return AlarmLevel::Ok;
  // Scans from severe down to watch and returns the first level whose range excludes the value, so
  // the most severe breach wins. Example: with watch [0,10], warning [-5,20] and the rest empty,
  // 15 gives Watch, 25 gives Warning and 5 gives Ok.
  for (std::size_t i = limits->ranges.size(); i-- > 0;) {
    if (!limits->ranges[i].Contains(value)) return static_cast<AlarmLevel>(i + 1);
  }
  return AlarmLevel::Ok;
}

void LimitsTable::Add(const ChannelLimits& row) {
  // The channel must lie in 0..kChannelCount-1; ParseLimits passes only channels from
  // ChannelByNumberOrName, and it refuses a second row for a channel before adding.
  rowOf_[static_cast<std::size_t>(row.channel)] = static_cast<int>(rows_.size());
  rows_.push_back(row);
}

std::string LimitsError::Message(std::string_view file) const {
  std::string m(file);
  if (line > 0) m += ": line " + std::to_string(line);
  if (column > 0) m += ", column " + std::to_string(column);
  m += ": ";
  m += reason;
  return m;
}

std::optional<int> ChannelByNumberOrName(std::string_view text) {
  for (int ch = 1; ch < kChannelCount; ++ch) {
    // The exact, untrimmed export name is tried before the number.
    if (ChannelExportName(ch) == text) return ch;
  }
  const std::string_view trimmed = TrimmedBlanks(text);
  int number = 0;
  const auto r = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), number);
  // A number must be the whole trimmed text and lie in 1..kChannelCount-1.
  if (!trimmed.empty() && r.ec == std::errc() && r.ptr == trimmed.data() + trimmed.size() && number >= 1 &&
      number < kChannelCount) {
    return number;
  }
  return std::nullopt;
}

LimitsParse ParseLimits(std::string_view text) {
  LimitsParse result;
  CsvRecords records(text);
  std::vector<Cell> cells;
  std::optional<LimitsError> error;
  // Sets the error and returns the result with its table still empty, so every early return
  // reports a failure.
  const auto fail = [&](std::size_t line, std::size_t column, std::string reason) {
    result.error = LimitsError{line, column, std::move(reason)};
    return result;
  };

  // An unclosed quote in the header is reported as it is; an empty or all-comment text has no
  // header row.
  if (!records.Next(cells, error)) {
    if (error) return fail(error->line, error->column, error->reason);
    return fail(0, 0, "no header row");
  }
  // What each column of the file holds: -1 the channel, -2 min_violations,
  // 0..9 a bound.
  std::vector<int> roles;
  std::size_t channelColumn = 0;
  for (const Cell& c : cells) {
    const std::string_view name = TrimmedBlanks(c.text);
    int role = 0;
    if (name == kChannelColumn) {
      role = -1;
      channelColumn = c.column;
    } else if (name == kMinViolationsColumn) {
      role = -2;
    } else {
      // 100 marks a name that matched no bound column.
      role = 100;
      for (std::size_t b = 0; b < kBoundColumns.size(); ++b) {
        if (name == kBoundColumns[b]) role = static_cast<int>(b);
      }
      if (role == 100) return fail(c.line, c.column, "unknown column \"" + PrintableText(name) + "\"");
    }
    // Roles are compared rather than texts, so any column named twice is refused, including the
    // channel and min_violations columns.
    for (std::size_t k = 0; k < roles.size(); ++k) {
      if (roles[k] == role) return fail(c.line, c.column, "column \"" + PrintableText(name) + "\" given twice");
    }
    roles.push_back(role);
  }
  // Columns are 1-based, so 0 means the header had no channel column.
  if (channelColumn == 0) return fail(cells.front().line, 0, "no \"channel\" column");

  LimitsTable table;
  while (records.Next(cells, error)) {
    // Fewer cells than columns are allowed; the missing ones count as empty.
    if (cells.size() > roles.size()) {
      const Cell& extra = cells[roles.size()];
      return fail(extra.line, extra.column, "more cells than the header has columns");
    }
    ChannelLimits row;
    for (std::size_t k = 0; k < cells.size(); ++k) {
      const Cell& c = cells[k];
      const int role = roles[k];
      if (role == -1) {
        if (TrimmedBlanks(c.text).empty()) return fail(c.line, c.column, "no channel given");
        const auto channel = ChannelByNumberOrName(c.text);
        if (!channel) return fail(c.line, c.column, "unknown channel \"" + PrintableText(c.text) + "\"");
        // The table built so far serves as the duplicate check, so a channel given once by number
        // and once by name is caught too.
        if (table.For(*channel)) {
          return fail(c.line, c.column, "channel " + std::to_string(*channel) + " is listed twice");
        }
        row.channel = *channel;
      } else if (role == -2) {
        // An empty min_violations keeps the default of 1.
        if (TrimmedBlanks(c.text).empty()) continue;
        const auto m = PositiveWhole(c.text);
        if (!m) return fail(c.line, c.column, "min_violations \"" + PrintableText(c.text) + "\" is not a positive whole number");
        row.minViolations = *m;
      } else {
        if (TrimmedBlanks(c.text).empty()) continue;
        const auto v = FiniteNumber(c.text);
        if (!v) return fail(c.line, c.column, "\"" + PrintableText(c.text) + "\" is not a finite number");
        // Bound columns come in low/high pairs, so role/2 picks the level's range and an even role
        // picks its low side: critical_high is role 7, so range 3, high side.
        AllowedRange& range = row.ranges[static_cast<std::size_t>(role / 2)];
        (role % 2 == 0 ? range.low : range.high) = *v;
      }
    }
    // Reached when the record is too short to hold the channel cell; the error then points at the
    // channel column on the record's first line.
    if (row.channel == 0) {
      const std::size_t line = cells.empty() ? 0 : cells.front().line;
      return fail(line, channelColumn, "no channel given");
    }
    table.Add(row);
  }
  // Next returns false both at the end of the text and on an unclosed quote; only the latter sets
  // error.
  if (error) return fail(error->line, error->column, error->reason);
  result.table = std::move(table);
  return result;
}

Result<LimitsTable> LoadLimitsFile(const std::string& path) {
  const Result<std::string> file = ReadSmallFile(path);
  // A read failure keeps its errno; a parse failure has none and carries 0.
  if (!file.ok()) return Failure{PathToUtf8(path) + ": " + file.error(), file.errnum()};
  LimitsParse parse = ParseLimits(file.value());
  if (!parse.table) return Failure{parse.error.Message(PathToUtf8(path)), 0};
  return std::move(*parse.table);
}

}  // namespace norvala
