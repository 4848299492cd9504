#pragma once
// Time texts of timestamp frames: the 27-character form the station logs use,
// "DD-Mon-YYYY HH:MM:SS.cc UTC", made from a count of milliseconds since
// 1970-01-01 00:00 UTC (the binary stamps gr-satellites writes, or the clock).

#include <cstdint>
#include <optional>
#include <string>

namespace norvala {

inline constexpr std::size_t kStampTextLength = 27;

// Hundredths are cut, never rounded up into the next second.
std::string UtcStampText(std::uint64_t millis);

// A de-escaped timestamp frame (command byte 9 first) of exactly 9 bytes
// whose positions 2 and 3 hold 0 carries a big-endian millisecond count;
// a text stamp never has a 0 there.
std::optional<std::uint64_t> BinaryStampMillis(const std::uint8_t* frame, std::uint64_t length);

// Milliseconds since 1970 by the computer's clock.
std::uint64_t ClockMillis();

}  // namespace norvala
