/*
 * Writes an orbit place in three text forms that share one name list and one value order:
 * latitude, longitude, height, a sunlit slot, then look angles and range. Each writer covers the
 * first four names, or all seven when the place has a station look, and writes the sunlit slot
 * from the place's flag, not from the value array.
 */
#include "core/out/position_text.h"

#include "core/decode/export_names.h"

namespace norvala {

namespace {

// The values in the order of kPositionNames; the sunlight is written apart.
std::array<double, 7> Values(const orbit::Place& p) {
  // Slot 3 holds 0.0 only to keep the indices aligned with the names; all three writers branch on
  // index 3 and never read it.
  return {p.ground.latitude_deg,
          p.ground.longitude_deg,
          p.ground.height_km,
          0.0,
          p.look ? p.look->azimuth_deg : 0.0,
          p.look ? p.look->elevation_deg : 0.0,
          p.look ? p.look->range_km : 0.0};
}

std::size_t Count(const orbit::Place& p) { return p.look ? kPositionNames.size() : 4; }

}  // namespace

void AppendJsonPosition(std::string& out, const orbit::Place& place) {
  const auto values = Values(place);
  out += ",\"position\":{";
  for (std::size_t i = 0; i < Count(place); ++i) {
    if (i > 0) out += ',';
    out += '"';
    out += kPositionNames[i];
    out += "\":";
    if (i == 3) {
      out += place.sunlit ? "true" : "false";
    } else {
      AppendJsonNumber(out, values[i]);
    }
  }
  out += '}';
}

void AppendCsvPosition(std::string& out, const orbit::Place* place) {
  if (place == nullptr) {
    out += ",,,,,,,";
    return;
  }
  const auto values = Values(*place);
  for (std::size_t i = 0; i < kPositionNames.size(); ++i) {
    out += ',';
    // Without a look, cells 4 to 6 still get their comma but no value, so every row keeps seven
    // cells.
    if (i >= Count(*place)) continue;
    if (i == 3) {
      out += place->sunlit ? '1' : '0';
    } else {
      AppendNumber(out, values[i]);
    }
  }
}

void AppendInfluxPosition(std::string& out, const orbit::Place& place) {
  const auto values = Values(place);
  for (std::size_t i = 0; i < Count(place); ++i) {
    out += ',';
    out += kPositionNames[i];
    out += '=';
    if (i == 3) {
      out += place.sunlit ? "true" : "false";
    } else {
      AppendNumber(out, values[i]);
    }
  }
}

}  // namespace norvala
