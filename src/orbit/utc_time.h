#pragma once
// The orbit's times as people write them: ISO 8601 UTC.

#include <optional>
#include <string>
#include <string_view>

namespace norvala::orbit {

// "2026-12-14T05:30:00Z", with a fraction of the second allowed
// ("…:00.25Z"), as seconds since 1970-01-01 00:00 UTC; nullopt for any
// other text, a date that does not exist, or a year outside 1957-2100.
std::optional<double> ParseIsoUtc(std::string_view text);

// "2026-12-14T05:30:00.000Z": rounded to the millisecond.
std::string IsoUtcMillis(double unix_seconds);

}  // namespace norvala::orbit
