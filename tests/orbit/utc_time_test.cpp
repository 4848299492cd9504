// ISO 8601 UTC times as the orbit options read and print them.

#include <gtest/gtest.h>

#include <optional>

#include "orbit/utc_time.h"

namespace norvala::orbit {
namespace {

// Each text is read by ParseIsoUtc and compared with seconds since 1970-01-01T00:00:00Z, or
// checked to be refused.
TEST(UtcTime, ReadsIsoTextsAndRefusesTheRest) {
  struct Case {
    const char* text;
    // std::nullopt means the text must be refused; any value is the exact count of seconds
    // expected.
    std::optional<double> seconds;
  };
  const Case cases[] = {
      {"1970-01-01T00:00:00Z", 0.0},
      {"2000-01-01T12:00:00Z", 946728000.0},  // J2000.0
      {"2026-12-14T05:30:00Z", 1797226200.0},
      {"2026-12-14T05:30:00.25Z", 1797226200.25},
      {"2024-02-29T23:59:59z", 1709251199.0},
      {"2100-12-31T23:59:59Z", 4133980799.0},
      {"2023-02-29T00:00:00Z", std::nullopt},  // no such day
      {"2100-02-29T00:00:00Z", std::nullopt},  // not a leap year
      {"2026-12-14T24:00:00Z", std::nullopt},
      {"2026-12-14T05:60:00Z", std::nullopt},
      {"2026-12-14 05:30:00Z", std::nullopt},
      {"2026-12-14T05:30:00", std::nullopt},   // UTC must be said
      {"2026-12-14T05:30:00.Z", std::nullopt},
      {"2026-12-14T05:30:00+01:00", std::nullopt},
      {"1956-12-31T00:00:00Z", std::nullopt},
      {"now", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<double> got = ParseIsoUtc(c.text);
    // A mismatch ends the test here, so the dereference of c.seconds below only happens when both
    // sides hold a value.
    ASSERT_EQ(got.has_value(), c.seconds.has_value());
    if (got) {
      EXPECT_DOUBLE_EQ(*got, *c.seconds);
    }
  }
}

// Printing rounds to the nearest millisecond: 0.0004 s drops away, 0.9996 s carries into the next
// second, and a negative time prints before 1970.
TEST(UtcTime, PrintsMillisecondsRoundedAndReadsThemBack) {
  EXPECT_EQ(IsoUtcMillis(1797226200.0), "2026-12-14T05:30:00.000Z");
  EXPECT_EQ(IsoUtcMillis(1797226200.0004), "2026-12-14T05:30:00.000Z");
  EXPECT_EQ(IsoUtcMillis(1797226200.9996), "2026-12-14T05:30:01.000Z");
  EXPECT_EQ(IsoUtcMillis(1709251199.5), "2024-02-29T23:59:59.500Z");
  EXPECT_EQ(IsoUtcMillis(-0.001), "1969-12-31T23:59:59.999Z");
  // The step of 37.123 days moves the time of day on each turn, about 935 samples; 0.0005 s is
  // half a millisecond, the most rounding may lose.
  for (double t = 1.0e9; t < 4.0e9; t += 86400.0 * 37.123) {
    EXPECT_NEAR(*ParseIsoUtc(IsoUtcMillis(t)), t, 0.0005) << IsoUtcMillis(t);
  }
}

}  // namespace
}  // namespace norvala::orbit
