// A station file of any content. What it gives is UTF-8, a callsign that
// reads is one the line protocol can carry, problems quote no control byte,
// and the file the window writes for the station reads back as the same
// station (when the callsign holds no comment character, which the file's
// own rules would cut).

#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "orbit/station.h"

namespace {

using namespace norvala;

bool ValidUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 1 : (b >= 0xC2 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3 : (b >= 0xF0 && b <= 0xF4) ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const ParsedStation parsed = ParseStation(text);
  const Station& s = parsed.station;
  FUZZ_CHECK(ValidUtf8(s.callsign));
  if (!s.callsign.empty()) {
    FUZZ_CHECK(s.callsign.back() != '\\');
    for (const char c : s.callsign) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  }
  FUZZ_CHECK(!parsed.callsignRefused || s.callsign.empty());
  for (const std::string& p : parsed.problems) {
    for (const char c : p) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  }
  if (s.latitude) FUZZ_CHECK(std::isfinite(*s.latitude) && std::fabs(*s.latitude) <= 90);
  if (s.longitude) FUZZ_CHECK(std::isfinite(*s.longitude) && std::fabs(*s.longitude) <= 180);
  for (const char c : s.noradId) FUZZ_CHECK(c >= '0' && c <= '9');

  if (s.callsign.find_first_of(";#") != std::string::npos) return 0;
  // Written once, positions are rounded to five decimals; from then on the
  // file reads back as it was written.
  const ParsedStation once = ParseStation(StationIniText(s));
  FUZZ_CHECK(once.station.callsign == s.callsign);
  FUZZ_CHECK(once.station.noradId == s.noradId);
  FUZZ_CHECK(once.station.latitude.has_value() == s.latitude.has_value());
  FUZZ_CHECK(once.station.longitude.has_value() == s.longitude.has_value());
  const std::string written = StationIniText(once.station);
  FUZZ_CHECK(StationIniText(ParseStation(written).station) == written);
  return 0;
}
