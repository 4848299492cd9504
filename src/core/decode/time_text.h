#pragma once
// Time texts of timestamp frames ("14-Mar-2024 09:41:07.00 UTC") read as
// times, for exports that tools sort and join on.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace norvala {

struct UtcTime {
  std::string iso;     // "2024-03-14T09:41:07.00Z", the fraction's digits as written
  double seconds = 0;  // since 1970-01-01 00:00:00 UTC
};

// "D-Mon-YYYY HH:MM:SS[.fff] UTC" (day of one or two digits, English month
// abbreviation in any letter case), or nothing for any other text.
std::optional<UtcTime> ParseTimeText(std::string_view text);

// The seconds of each time text in a run of frames that share it, read once
// per text rather than once per frame.
class TimeTextSeconds {
 public:
  std::optional<double> Of(std::string_view timeText) {
    if (!known_ || timeText != text_) {
      text_.assign(timeText);
      known_ = true;
      const std::optional<UtcTime> t = ParseTimeText(timeText);
      seconds_ = t ? std::optional<double>(t->seconds) : std::nullopt;
    }
    return seconds_;
  }

 private:
  std::string text_;
  bool known_ = false;
  std::optional<double> seconds_;
};

// The time text a timestamp frame sets, into `out`: `stored` holds the
// frame's first bytes (at most 512, command byte 9 first), `length` its whole
// de-escaped length. A binary stamp gives the station logs' form; a text with
// "UTC" at character 25 or later its 24 characters before "UTC" and "UTC";
// any other text stands as it is, without the frame's last byte.
void AssignStampFrameText(std::string& out, std::span<const std::uint8_t> stored, std::uint64_t length);

}  // namespace norvala
