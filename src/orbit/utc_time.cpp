/*
 * Converts between UTC times as ISO 8601 text ending in Z and seconds since 1970, by way of the
 * civil-date day count. Parsing checks the fixed-width layout first and the field ranges second,
 * before any day counting.
 */
#include "orbit/utc_time.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "base/civil_date.h"

namespace norvala::orbit {

namespace {

// Reads exactly n digits starting at `at`; returns false when the text runs out or a character is
// not a digit.
bool Digits(std::string_view text, std::size_t at, std::size_t n, int& value) {
  if (at + n > text.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

std::optional<double> ParseIsoUtc(std::string_view t) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // At least 20 characters (19 for the date and time, then the Z) keeps every index read up to 19
  // in range.
  if (t.size() < 20 || !Digits(t, 0, 4, year) || t[4] != '-' || !Digits(t, 5, 2, month) || t[7] != '-' ||
      !Digits(t, 8, 2, day) || (t[10] != 'T' && t[10] != 't') || !Digits(t, 11, 2, hour) || t[13] != ':' ||
      !Digits(t, 14, 2, minute) || t[16] != ':' || !Digits(t, 17, 2, second)) {
    return std::nullopt;
  }
  double fraction = 0;
  std::size_t at = 19;
  if (t[at] == '.') {
    double scale = 0.1;
    ++at;
    const std::size_t first = at;
    while (at < t.size() && t[at] >= '0' && t[at] <= '9') {
      fraction += (t[at] - '0') * scale;
      scale /= 10;
      ++at;
    }
    // A dot with no digit after it is refused.
    if (at == first) return std::nullopt;
  }
  if (at + 1 != t.size() || (t[at] != 'Z' && t[at] != 'z')) return std::nullopt;
  // February allows 29 here, and the leap test refuses it in common years such as 1900 (divisible
  // by 100 but not by 400).
  static constexpr int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (year < 1957 || year > 2100 || month < 1 || month > 12 || day < 1 || day > kMonthDays[month - 1] ||
      (month == 2 && day == 29 && !leap) || hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  const std::int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  return static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second) + fraction;
}

std::string IsoUtcMillis(double unix_seconds) {
  // Rounding to whole milliseconds first means 0.9996 s prints as 00:00:01.000, never as a
  // fraction of 1000.
  const auto millis = static_cast<std::int64_t>(std::llround(unix_seconds * 1000.0));
  std::int64_t days = millis / 86400000;
  std::int64_t rest = millis % 86400000;
  // Division truncates toward zero, so -1 ms gives days 0 and rest -1. That becomes days -1 and
  // rest 86399999, which is 23:59:59.999 the day before.
  if (rest < 0) {
    rest += 86400000;
    --days;
  }
  const CivilDate date = CivilFromDays(days);
  const std::int64_t y = date.year;
  const unsigned m = date.month, d = date.day;
  char text[40];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ", static_cast<long long>(y), m, d,
                static_cast<long long>(rest / 3600000), static_cast<long long>(rest / 60000 % 60),
                static_cast<long long>(rest / 1000 % 60), static_cast<long long>(rest % 1000));
  return text;
}

}  // namespace norvala::orbit
