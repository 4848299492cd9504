#pragma once
// Times and counts computed as doubles, turned into integers without
// overflow. Converting a double that lies outside an integer type's range
// (a wait divided by a tiny speed, an infinity, a NaN) is undefined
// behaviour, so such a conversion goes through here and saturates.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace norvala {

// v truncated toward zero, held to Int's range; NaN is 0.
template <typename Int>
Int SaturatingInteger(double v) {
  if (std::isnan(v)) return 0;
  // The limits as doubles round to a power of two just past them: ">=" and
  // "<=" keep every converted value inside.
  if (v <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
  if (v >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
  return static_cast<Int>(v);
}

// The longest span SaturatingSeconds gives: a hundred years, past any wait
// this program makes, and far enough inside a nanosecond clock's range
// that adding it to one of the clock's times cannot overflow either.
inline constexpr double kLongestSpanSeconds = 100 * 365.25 * 86400;

// Seconds as a duration of a clock, held to +-kLongestSpanSeconds; NaN is 0.
template <typename Duration>
Duration SaturatingSeconds(double seconds) {
  const double held = std::isnan(seconds) ? 0 : std::clamp(seconds, -kLongestSpanSeconds, kLongestSpanSeconds);
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(held));
}

}  // namespace norvala
