#pragma once
// Time texts of timestamp frames: the 27-character form the station logs use,
// "DD-Mon-YYYY HH:MM:SS.cc UTC", made from a count of milliseconds since
// 1970-01-01 00:00 UTC (the binary stamps gr-satellites writes, or the clock).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace norvala {

inline constexpr std::size_t kStampTextLength = 27;
// A frame whose first (command) byte is this is a timestamp frame.
inline constexpr std::uint8_t kStampCommand = 9;

// Hundredths are cut, never rounded up into the next second.
std::string UtcStampText(std::uint64_t millis);

// A de-escaped timestamp frame (command byte 9 first) of exactly 9 bytes
// whose positions 2 and 3 hold 0 carries a big-endian millisecond count;
// a text stamp never has a 0 there.
std::optional<std::uint64_t> BinaryStampMillis(std::span<const std::uint8_t> frame);

// Milliseconds since 1970 by the computer's clock.
std::uint64_t ClockMillis();

// A text timestamp frame as recorders write it, through the KISS writer: 9,
// the text, and a closing line feed that the time text leaves out.
void AppendTextStampFrame(std::vector<std::uint8_t>& out, std::string_view text);

}  // namespace norvala
