#pragma once
// Element sets and times for the orbit's tests: a made-up satellite of our
// own numbers, and the time texts a log's stamps carry.

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

namespace norvala::test {

// A made-up sun-synchronous satellite with epoch 2026-12-13 12:00 UTC, and
// the ISS of 2008 behind a "0 " name line.
inline constexpr char kOrbitSets[] =
    "NORVALA-1\n"
    "1 99901U 26001A   26347.50000000  .00001000  00000-0  50000-4 0  9994\n"
    "2 99901  97.5000 120.0000 0010000  90.0000 270.0000 15.20000000    12\n"
    "0 ISS (ZARYA)\n"
    "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927\n"
    "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537\n";
// The made-up satellite alone.
inline constexpr char kNorvalaSet[] =
    "NORVALA-1\n"
    "1 99901U 26001A   26347.50000000  .00001000  00000-0  50000-4 0  9994\n"
    "2 99901  97.5000 120.0000 0010000  90.0000 270.0000 15.20000000    12\n";
inline constexpr double kOrbitDay = 1797206400.0;  // 2026-12-14T00:00:00Z

// "14-Dec-2026 05:31:02.00", a timestamp frame's text for a time.
inline std::string StampText(double unix) {
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const auto whole = static_cast<std::time_t>(std::floor(unix));
  std::tm tm{};
  gmtime_r(&whole, &tm);
  char text[64];
  std::snprintf(text, sizeof text, "%02d-%s-%04d %02d:%02d:%02d.%02d", tm.tm_mday, kMonths[tm.tm_mon],
                tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(std::lround((unix - std::floor(unix)) * 100)));
  return text;
}

}  // namespace norvala::test
