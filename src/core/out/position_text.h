#pragma once
// A record's place as the exports write it: the same names in JSON Lines,
// CSV and InfluxDB, numbers as every export writes them.

#include <array>
#include <string>
#include <string_view>

#include "core/decode/record_orbit.h"

namespace norvala {

// The names, in their order; the last three only with a station.
inline constexpr std::array<std::string_view, 7> kPositionNames = {
    "latitude_deg", "longitude_deg", "altitude_km", "sunlit", "azimuth_deg", "elevation_deg", "range_km"};

// ,"position":{...} for a JSON Lines record line.
void AppendJsonPosition(std::string& out, const orbit::Place& place);
// The seven CSV cells, each after a comma: empty for no place, the last
// three empty without a station; sunlit as 1 or 0.
void AppendCsvPosition(std::string& out, const orbit::Place* place);
// ,name=value InfluxDB fields, sunlit a boolean.
void AppendInfluxPosition(std::string& out, const orbit::Place& place);

// The text of a record's place for one output, made again only when the
// place changes.
class PositionTextCache {
 public:
  template <typename Append>
  const std::string& Text(RecordOrbit& orbit, std::string_view timeText, Append append) {
    const orbit::Place* place = orbit.At(timeText);
    if (!valid_ || generation_ != orbit.Generation()) {
      valid_ = true;
      generation_ = orbit.Generation();
      text_.clear();
      append(text_, place);
    }
    return text_;
  }

 private:
  bool valid_ = false;
  std::uint64_t generation_ = 0;
  std::string text_;
};

}  // namespace norvala
