// A limits file of any content. A table that reads is written out again as
// plain CSV (numbers with 17 digits) and read back: the same rows. A file
// that does not read names a place inside the text and quotes nothing that
// could move a terminal's cursor.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "core/health/limits.h"

namespace {

using namespace norvala;

// AsCsv writes each row's ranges as low,high pairs under these ten headings in this order, so the
// round trip holds only while row.ranges follows the same order.
constexpr const char* kBounds[] = {"watch_low",     "watch_high",   "warning_low",   "warning_high",
                                   "distress_low",  "distress_high", "critical_low", "critical_high",
                                   "severe_low",    "severe_high"};

std::string Number(double v) {
  char text[40];
  // Seventeen significant digits are enough for any double to read back as the same value; for
  // example, 0.1 prints as 0.10000000000000001.
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

std::string AsCsv(const LimitsTable& table) {
  std::string csv = "channel";
  for (const char* b : kBounds) csv += std::string(",") + b;
  csv += ",min_violations\n";
  for (const ChannelLimits& row : table.Rows()) {
    csv += std::to_string(row.channel);
    for (const AllowedRange& r : row.ranges) {
      // An absent bound becomes an empty field, as in "5,,7", and SameRows then checks that the
      // parser reads it back as no bound.
      csv += "," + (r.low ? Number(*r.low) : std::string());
      csv += "," + (r.high ? Number(*r.high) : std::string());
    }
    csv += "," + std::to_string(row.minViolations) + "\n";
  }
  return csv;
}

bool SameRows(const LimitsTable& a, const LimitsTable& b) {
  if (a.Rows().size() != b.Rows().size()) return false;
  // Rows are compared by position, so reparsing must keep the row order as well as the values.
  for (std::size_t i = 0; i < a.Rows().size(); ++i) {
    const ChannelLimits& x = a.Rows()[i];
    const ChannelLimits& y = b.Rows()[i];
    if (x.channel != y.channel || x.minViolations != y.minViolations) return false;
    for (std::size_t k = 0; k < x.ranges.size(); ++k) {
      if (x.ranges[k].low != y.ranges[k].low || x.ranges[k].high != y.ranges[k].high) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const LimitsParse parse = ParseLimits(text);
  if (!parse.table) {
    // The text has one line more than it has line feeds: "a\nb" has 2 lines and empty text has 1.
    // The error's line must not be past that.
    std::size_t lines = 1;
    for (char c : text) lines += c == '\n' ? 1 : 0;
    FUZZ_CHECK(parse.error.line <= lines);
    FUZZ_CHECK(!parse.error.reason.empty());
    for (const char c : parse.error.reason) {
      const auto u = static_cast<unsigned char>(c);
      // Bytes below 0x20 and DEL are refused, so no escape or other control code can reach a
      // terminal; UTF-8 bytes from 0x80 up pass.
      FUZZ_CHECK(u >= 0x20 && u != 0x7F);
    }
    return 0;
  }
  const LimitsTable& table = *parse.table;
  for (const ChannelLimits& row : table.Rows()) {
    FUZZ_CHECK(row.channel >= 1 && row.channel <= 98);
    FUZZ_CHECK(table.For(row.channel) != nullptr);
    FUZZ_CHECK(table.For(row.channel)->channel == row.channel);
    FUZZ_CHECK(row.minViolations >= 1);
  }
  // A table that has been read must survive being written as CSV and read again.
  const LimitsParse again = ParseLimits(AsCsv(table));
  FUZZ_CHECK(again.table.has_value());
  FUZZ_CHECK(SameRows(table, *again.table));
  return 0;
}
