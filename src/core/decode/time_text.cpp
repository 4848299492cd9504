/*
 * Reads the time texts of timestamp frames. Small helpers check fixed-width digit fields, month
 * abbreviations and month lengths. ParseTimeText walks the text left to right with one index and
 * builds both an ISO text and the seconds. AssignStampFrameText chooses a frame's time text from a
 * binary stamp or from its characters.
 */
#include "core/decode/time_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "base/civil_date.h"
#include "kiss/time_stamp.h"

namespace norvala {

namespace {

// Fails when the field runs past the end or holds a non-digit; value may then be partly built.
bool Digits(std::string_view s, std::size_t at, std::size_t n, int& value) {
  if (at + n > s.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    value = value * 10 + (s[i] - '0');
  }
  return true;
}

int MonthOf(std::string_view s) {
  static constexpr std::array<std::string_view, 12> kMonths{"jan", "feb", "mar", "apr", "may", "jun",
                                                            "jul", "aug", "sep", "oct", "nov", "dec"};
  // Letter case is ignored; 0 means no month and 1 is the first.
  if (s.size() != 3) return 0;
  char lower[3];
  for (int i = 0; i < 3; ++i) lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[static_cast<std::size_t>(i)])));
  for (std::size_t m = 0; m < kMonths.size(); ++m) {
    if (std::string_view(lower, 3) == kMonths[m]) return static_cast<int>(m) + 1;
  }
  return 0;
}

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysIn(int year, int month) {
  static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && LeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

}  // namespace

std::optional<UtcTime> ParseTimeText(std::string_view text) {
  std::size_t at = 0;
  int day = 0;
  const std::size_t dash = text.find('-');
  // The day has one or two digits, so the first dash must sit at index 1 or 2: "4-Mar-…" gives 1.
  if (dash != 1 && dash != 2) return std::nullopt;
  if (!Digits(text, 0, dash, day)) return std::nullopt;
  at = dash + 1;
  // Needs three month letters followed by a dash.
  if (at + 4 > text.size() || text[at + 3] != '-') return std::nullopt;
  const int month = MonthOf(text.substr(at, 3));
  if (month == 0) return std::nullopt;
  at += 4;
  int year = 0, hour = 0, minute = 0, second = 0;
  // Each field also demands that its separator exists, so a text that ends early fails instead of
  // reading past its end.
  if (!Digits(text, at, 4, year) || at + 4 >= text.size() || text[at + 4] != ' ') return std::nullopt;
  at += 5;
  if (!Digits(text, at, 2, hour) || at + 2 >= text.size() || text[at + 2] != ':') return std::nullopt;
  at += 3;
  if (!Digits(text, at, 2, minute) || at + 2 >= text.size() || text[at + 2] != ':') return std::nullopt;
  at += 3;
  if (!Digits(text, at, 2, second)) return std::nullopt;
  at += 2;
  std::string_view fraction;
  if (at < text.size() && text[at] == '.') {
    std::size_t end = at + 1;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    // A point with no digits after it is refused.
    if (end == at + 1) return std::nullopt;
    fraction = text.substr(at, end - at);  // with the point
    at = end;
  }
  // Anything after the seconds other than exactly " UTC", trailing spaces included, is refused.
  if (text.substr(at) != " UTC") return std::nullopt;
  // Ranges are checked only after the whole form matched; the day is checked against its month, so
  // 29-Feb passes only in a leap year, and second 60 is refused.
  if (day < 1 || day > DaysIn(year, month) || hour > 23 || minute > 59 || second > 59) return std::nullopt;

  UtcTime t;
  char head[64];
  std::snprintf(head, sizeof head, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute, second);
  t.iso = head;
  t.iso += fraction;
  t.iso += 'Z';
  double fractionSeconds = 0;
  double scale = 0.1;
  // Digits after the point add tenths, hundredths and so on: ".25" gives 0.2 + 0.05.
  for (std::size_t i = 1; i < fraction.size(); ++i, scale /= 10) fractionSeconds += (fraction[i] - '0') * scale;
  // The day count times 86400 plus the time of day, where 09:41:07 adds 32400 + 2460 + 7 = 34867,
  // with the fraction added last.
  t.seconds = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 + hour * 3600 + minute * 60 + second) +
              fractionSeconds;
  return t;
}

void AssignStampFrameText(std::string& out, std::span<const std::uint8_t> stored, std::uint64_t length) {
  if (const auto millis = BinaryStampMillis(stored)) {
    out = UtcStampText(*millis);
    return;
  }
  // length - 1 drops the frame's last byte, and the text never reaches past the stored bytes; a
  // length of 0 wraps, so the whole stored span is used.
  const std::size_t textLength = static_cast<std::size_t>(std::min<std::uint64_t>(length - 1, stored.size()));
  const std::string_view text(reinterpret_cast<const char*>(stored.data()), textLength);
  const std::size_t utc = text.find("UTC");
  // With "UTC" at index 24 or later, the 24 characters before it and "UTC" make the 27 taken; any
  // earlier text is dropped.
  if (utc != std::string_view::npos && utc >= 24) {
    out.assign(text.substr(utc - 24, 27));
  } else {
    out.assign(text);
  }
}

}  // namespace norvala
