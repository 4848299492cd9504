// Doubles made integers without undefined behaviour: every value past an
// integer type's range, the infinities and NaN give a value inside it.

#include "base/saturating.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>

namespace norvala {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Saturating, IntegersHoldToTheirTypesRange) {
  using I64 = std::numeric_limits<std::int64_t>;
  struct Case {
    double v;
    std::int64_t int64;
    int int32;
    std::uint64_t uint64;
  };
  const Case cases[] = {
      {0, 0, 0, 0},
      {1.9, 1, 1, 1},
      {-1.9, -1, -1, 0},
      {2147483647.5, 2147483647, 2147483647, 2147483647},
      {2147483648.0, 2147483648, 2147483647, 2147483648},
      {-2147483649.0, -2147483649, -2147483647 - 1, 0},
      {9007199254740993.0, 9007199254740992, 2147483647, 9007199254740992},
      {9.2233720368547748e18, 9223372036854774784, 2147483647, 9223372036854774784u},  // the last double below 2^63
      {9223372036854775808.0, I64::max(), 2147483647, 9223372036854775808u},  // 2^63
      {-9223372036854775808.0, I64::min(), -2147483647 - 1, 0},
      {1.8446744073709552e19, I64::max(), 2147483647, std::numeric_limits<std::uint64_t>::max()},  // 2^64
      {1e308, I64::max(), 2147483647, std::numeric_limits<std::uint64_t>::max()},
      {-1e308, I64::min(), -2147483647 - 1, 0},
      {kInf, I64::max(), 2147483647, std::numeric_limits<std::uint64_t>::max()},
      {-kInf, I64::min(), -2147483647 - 1, 0},
      {kNaN, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(SaturatingInteger<std::int64_t>(c.v), c.int64);
    EXPECT_EQ(SaturatingInteger<int>(c.v), c.int32);
    EXPECT_EQ(SaturatingInteger<std::uint64_t>(c.v), c.uint64);
  }
}

TEST(Saturating, SecondsHoldToAHundredYears) {
  using std::chrono::milliseconds;
  using std::chrono::nanoseconds;
  const auto longest = nanoseconds(static_cast<std::int64_t>(kLongestSpanSeconds * 1e9));
  const std::pair<double, nanoseconds> cases[] = {
      {0, nanoseconds(0)},
      {1.5, nanoseconds(1'500'000'000)},
      {-2.25, nanoseconds(-2'250'000'000)},
      {2e-9, nanoseconds(2)},
      {10 / 1e-12, longest},  // a pause at the speed the command line once took
      {1e308, longest},
      {kInf, longest},
      {-kInf, -longest},
      {kNaN, nanoseconds(0)},
  };
  for (const auto& [seconds, expected] : cases) EXPECT_EQ(SaturatingSeconds<nanoseconds>(seconds), expected) << seconds;
  EXPECT_EQ(SaturatingSeconds<milliseconds>(1e300).count(), static_cast<std::int64_t>(kLongestSpanSeconds * 1000));
  // Added to any time of a steady clock after its start, the longest span overflows nothing.
  EXPECT_LT(longest.count(), std::numeric_limits<std::int64_t>::max() / 2);
}

}  // namespace
}  // namespace norvala
