/*
 * Reads and writes the ground station's settings as a small INI text. ParseStation walks the
 * file's text line by line, keeps only the keys of the [station] section, checks each value's
 * range or form, and records refused lines as problems instead of stopping. MissingStationFields
 * names the required keys still absent, StationIniText writes a station back in the same layout,
 * and StationPlaceOf turns the stored degrees and metres into the orbit code's geodetic place.
 * DefaultStationPath locates the file under the XDG configuration directory.
 */
#include "orbit/station.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "base/path_text.h"
#include "base/text_util.h"
#include "base/text_conversions.h"


namespace norvala {

namespace {

// Carriage returns are trimmed too, so files with CRLF line ends read the same.
std::string Trim(std::string_view s) { return std::string(TrimOf(s, " \t\r")); }

// The whole text must be the number, as strtod's end has to reach the end: "45.5" within 90 gives
// 45.5, while "91", "12abc", "nan" and an overflowing "1e999" give nothing. The limits are
// inclusive.
std::optional<double> ReadNumber(const std::string& text, double low, double high) {
  if (text.empty()) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(v) || v < low || v > high) {
    return std::nullopt;
  }
  return v;
}

std::optional<double> ReadDegrees(const std::string& text, double limit) { return ReadNumber(text, -limit, limit); }

// -33.5 with 'N' and 'S' gives "33.50000S"; zero takes the positive letter.
std::string Degrees(double v, char positive, char negative) {
  char text[32];
  std::snprintf(text, sizeof text, "%.5f%c", std::fabs(v), v < 0 ? negative : positive);
  return text;
}

// The characters of a valid UTF-8 text, each as its code point.
std::vector<std::uint32_t> CodePoints(std::string_view s) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte sets the length, and 0x7F >> n keeps its payload bits: "é" (C3 A9) gives 0xC3
    // & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9.
    const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    std::uint32_t cp = n == 1 ? b : b & (0x7F >> n);
    for (std::size_t k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

// Length is counted in code points, 1 to 32; C0 controls, DEL, the C1 controls and a trailing
// backslash are refused.
bool CallsignAllowed(std::string_view callsign) {
  const std::vector<std::uint32_t> chars = CodePoints(callsign);
  if (chars.empty() || chars.size() > 32 || chars.back() == '\\') return false;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const std::uint32_t c = chars[i];
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
    // The line protocol reads a backslash there as an escape of the next.
    if (c == '\\' && i + 1 < chars.size() && (chars[i + 1] == ' ' || chars[i + 1] == ',' || chars[i + 1] == '=')) {
      return false;
    }
  }
  return true;
}

}  // namespace

// XDG_CONFIG_HOME counts only when absolute; otherwise HOME/.config is used, and an unset HOME
// gives "/.config/norvala-decoder/station.ini".
std::string DefaultStationPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (config != nullptr && config[0] == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home != nullptr ? home : "") + "/.config";
  }
  return base + "/norvala-decoder/station.ini";
}

ParsedStation ParseStation(const std::string& file) {
  const std::string text = PathToUtf8(file);  // UTF-8 as it is, else each byte as Latin-1
  ParsedStation parsed;
  Station& station = parsed.station;
  std::string section;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    // A comment runs from ';' or '#' to the end of the line.
    line = line.substr(0, std::min(line.find(';'), line.find('#')));
    const std::string trimmed = Trim(line);
    if (trimmed.empty()) continue;
    if (trimmed.front() == '[' && trimmed.back() == ']') {
      section = Trim(std::string_view(trimmed).substr(1, trimmed.size() - 2));
      continue;
    }
    const auto eq = trimmed.find('=');
    // Lines outside [station], and lines without '=', are skipped without a problem.
    if (section != "station" || eq == std::string::npos) continue;
    const std::string key = Trim(std::string_view(trimmed).substr(0, eq));
    const std::string value = Trim(std::string_view(trimmed).substr(eq + 1));
    // Each key is parsed independently, so a later line for the same key replaces the earlier
    // value, and a refused one leaves it empty.
    auto bad = [&] { parsed.problems.push_back(PrintableText(key + " = " + value)); };
    if (key == "callsign") {
      // An empty callsign is not refused here; MissingStationFields reports it instead.
      parsed.callsignRefused = !value.empty() && !CallsignAllowed(value);
      station.callsign = parsed.callsignRefused ? std::string() : value;
      if (parsed.callsignRefused) bad();
    } else if (key == "latitude") {
      station.latitude = ReadDegrees(value, 90);
      if (!station.latitude) bad();
    } else if (key == "longitude") {
      station.longitude = ReadDegrees(value, 180);
      if (!station.longitude) bad();
    } else if (key == "altitude") {
      station.altitude = ReadNumber(value, -500, 10000);
      if (!station.altitude) bad();
    } else if (key == "min_elevation") {
      station.minElevation = ReadDegrees(value, 90);
      if (!station.minElevation) bad();
    } else if (key == "silent_pass_elevation") {
      station.silentPassElevation = ReadNumber(value, 0, 90);
      if (!station.silentPassElevation) bad();
    } else if (key == "norad_id") {
      // One to nine ASCII digits, kept as text so leading zeros survive.
      const bool digits = !value.empty() && value.size() <= 9 &&
                          value.find_first_not_of("0123456789") == std::string::npos;
      station.noradId = digits ? value : std::string();
      if (!digits) bad();
    }
  }
  return parsed;
}

// Altitude and both elevations are optional and never listed.
std::vector<std::string> MissingStationFields(const Station& s) {
  std::vector<std::string> missing;
  if (s.callsign.empty()) missing.emplace_back("callsign");
  if (!s.latitude) missing.emplace_back("latitude");
  if (!s.longitude) missing.emplace_back("longitude");
  if (s.noradId.empty()) missing.emplace_back("norad_id");
  return missing;
}

std::string StationIniText(const Station& s) {
  char lat[32] = "";
  char lon[32] = "";
  // Five decimals of a degree is about a metre on the ground.
  if (s.latitude) std::snprintf(lat, sizeof lat, "%.5f", *s.latitude);
  if (s.longitude) std::snprintf(lon, sizeof lon, "%.5f", *s.longitude);
  std::string text = "[station]\n";
  text += "callsign = " + s.callsign + "\n";
  text += std::string("latitude = ") + lat + "     ; decimal degrees, north positive\n";
  text += std::string("longitude = ") + lon + "    ; decimal degrees, east positive\n";
  text += "norad_id = " + s.noradId + "        ; the satellite's catalogue number, as the servers know it\n";
  // Written only when set, so that a file saved by the window keeps its
  // defaults for the orbit's look angles.
  auto number = [](double v) {
    char buf[32];
    // to_chars writes the shortest form that reads back to the same double: 250.0 becomes "250".
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
  };
  if (s.altitude) text += "altitude = " + number(*s.altitude) + "     ; metres above the WGS-84 ellipsoid\n";
  if (s.minElevation) {
    text += "min_elevation = " + number(*s.minElevation) + "  ; degrees: a pass is the time above it\n";
  }
  if (s.silentPassElevation) {
    text += "silent_pass_elevation = " + number(*s.silentPassElevation) +
            "  ; degrees: a pass above it that brings no frame is an alarm\n";
  }
  return text;
}

// Altitude goes from metres to km; the minimum elevation is the argument if given, else the
// station's, else 0 degrees.
std::optional<orbit::StationPlace> StationPlaceOf(const Station& s, std::optional<double> minElevation) {
  if (!s.latitude || !s.longitude) return std::nullopt;
  orbit::StationPlace place;
  place.where.latitude_deg = *s.latitude;
  place.where.longitude_deg = *s.longitude;
  place.where.height_km = s.altitude.value_or(0.0) / 1000.0;
  place.min_elevation_deg = minElevation.value_or(s.minElevation.value_or(0.0));
  return place;
}

// 52.1 gives "52.10000N", -0.5 longitude gives "0.50000W".
std::string SidsLatitude(double latitude) { return Degrees(latitude, 'N', 'S'); }
std::string SidsLongitude(double longitude) { return Degrees(longitude, 'E', 'W'); }

}  // namespace norvala
