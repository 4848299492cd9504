/*
 * Converts between millisecond counts and the timestamps carried in KISS frames with command byte
 * 9. A count is formatted as UTC text, a binary stamp frame is read back into a count, and a text
 * stamp is wrapped as a frame through the KISS writer.
 */
#include "kiss/time_stamp.h"

#include <chrono>
#include <cstdio>

#include "kiss/kiss_writer.h"

namespace norvala {

std::string UtcStampText(std::uint64_t millis) {
  using namespace std::chrono;
  static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const auto ms = sys_time<milliseconds>(milliseconds(static_cast<std::int64_t>(millis)));
  const auto day = floor<days>(ms);
  const year_month_day date(day);
  // Subtracting the day's start leaves only the time within that day, so the hours run 0 to 23.
  const hh_mm_ss<milliseconds> time(ms - day);
  char text[48];
  // Worked example: 1500 ms gives "01-Jan-1970 00:00:01.50 UTC", where 500 ms divided by 10 gives
  // hundredths 50. The fields add up to the 27 characters of kStampTextLength.
  std::snprintf(text, sizeof text, "%02u-%s-%04d %02d:%02d:%02d.%02d UTC", static_cast<unsigned>(date.day()),
                kMonths[static_cast<unsigned>(date.month()) - 1], static_cast<int>(date.year()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count() / 10));
  return text;
}

std::optional<std::uint64_t> BinaryStampMillis(std::span<const std::uint8_t> frame) {
  // The loop reads bytes 1 to 8 big-endian. Requiring bytes 1 and 2 to be zero keeps the count
  // below 2^48.
  if (frame.size() != 9 || frame[1] != 0 || frame[2] != 0) return std::nullopt;
  std::uint64_t millis = 0;
  for (int i = 1; i < 9; ++i) millis = (millis << 8) | frame[i];
  return millis;
}

std::uint64_t ClockMillis() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

void AppendTextStampFrame(std::vector<std::uint8_t>& out, std::string_view text) {
  std::vector<std::uint8_t> frame;
  frame.reserve(text.size() + 2);
  // Equal to kStampCommand.
  frame.push_back(9);
  frame.insert(frame.end(), text.begin(), text.end());
  frame.push_back(0x0A);
  AppendKissFrame(out, frame);
}

}  // namespace norvala
