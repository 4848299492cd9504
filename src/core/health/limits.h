#pragma once
// Allowed ranges of channel values at five alarm levels, read from a CSV
// file a satellite team keeps in a spreadsheet, and the level of a value.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decoders/channel_table.h"

#include "base/result.h"

namespace norvala {

// Least to most severe; a value's level is the most severe one whose allowed
// range it lies outside.
enum class AlarmLevel : std::uint8_t { Ok, Watch, Warning, Distress, Critical, Severe };
inline constexpr int kAlarmLevelCount = 6;

std::string_view AlarmLevelName(AlarmLevel level);  // "ok", "watch", ...

// An inclusive range; an empty side has no bound.
struct AllowedRange {
  std::optional<double> low;
  std::optional<double> high;
  bool Contains(double v) const { return !(low && v < *low) && !(high && v > *high); }
};

struct ChannelLimits {
  int channel = 0;
  // Watch, warning, distress, critical, severe.
  std::array<AllowedRange, kAlarmLevelCount - 1> ranges{};
  std::uint64_t minViolations = 1;
};

class LimitsTable {
 public:
  // The limits of channel 1..98, or nullptr when it has none.
  const ChannelLimits* For(int channel) const;
  // The level of one value against the channel's limits, before
  // min_violations: what a value box shows for the value it shows. The
  // alarms' level (AlarmTracker) moves only after min_violations of these.
  AlarmLevel RawLevelOf(int channel, double value) const;
  // Rows in the order of the file.
  const std::vector<ChannelLimits>& Rows() const { return rows_; }
  bool Empty() const { return rows_.empty(); }
  void Add(const ChannelLimits& row);

 private:
  std::vector<ChannelLimits> rows_;
  std::array<int, kChannelCount> rowOf_ = MakeNoRows();
  static std::array<int, kChannelCount> MakeNoRows() {
    std::array<int, kChannelCount> a{};
    a.fill(-1);
    return a;
  }
};

// Why a limits file cannot be used: where, and what is wrong.
struct LimitsError {
  std::size_t line = 0;    // 1-based; 0 for the file as a whole
  std::size_t column = 0;  // 1-based; 0 for the whole line
  std::string reason;
  // "FILE: line L, column C: reason"
  std::string Message(std::string_view file) const;
};

struct LimitsParse {
  std::optional<LimitsTable> table;  // empty when the text cannot be used
  LimitsError error;
};

// The limits in a CSV text: a header row naming the columns in any order,
// then one row per channel. A UTF-8 byte-order mark is skipped; blank lines
// and lines starting with '#' are not rows.
LimitsParse ParseLimits(std::string_view text);

// The failure names the file, and the line and column where the text is at fault.
Result<LimitsTable> LoadLimitsFile(const std::string& path);

// A channel's number from its number or its exact export name.
std::optional<int> ChannelByNumberOrName(std::string_view text);

}  // namespace norvala
