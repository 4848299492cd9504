#pragma once
// The receiving station: station.ini's [station] section (callsign, position,
// height, the lowest elevation it hears from, the satellite's catalogue
// number). The telemetry servers and the orbit's look angles both read it.

#include <optional>
#include <string>
#include <vector>

#include "orbit/tracker.h"

namespace norvala {

struct Station {
  std::string callsign;
  std::optional<double> latitude;   // decimal degrees, north positive
  std::optional<double> longitude;  // decimal degrees, east positive
  std::string noradId;              // digits only
  std::optional<double> altitude;      // metres above the WGS-84 ellipsoid, -500 to 10,000
  std::optional<double> minElevation;  // degrees, -90 to 90: a pass is the time above it
  // Degrees, 0 to 90: a pass above it that brings no frame is silent.
  std::optional<double> silentPassElevation;
};

inline constexpr double kDefaultSilentPassElevation = 10.0;

// Where the station stands for the orbit's look angles, when its latitude
// and longitude are known; the height defaults to 0 and the minimum
// elevation to 0, unless `minElevation` (the command line's) overrides it.
std::optional<orbit::StationPlace> StationPlaceOf(const Station& station,
                                                  std::optional<double> minElevation = std::nullopt);

// $XDG_CONFIG_HOME/norvala-decoder/station.ini (~/.config when unset).
std::string DefaultStationPath();

struct ParsedStation {
  Station station;
  std::vector<std::string> problems;  // "key = value" of each value that did not read
  // The callsign is 1 to 32 characters, none of them a control character,
  // with no backslash at its end or before a space, comma or equals sign (no
  // line protocol can carry those); a run with any other is refused rather
  // than sent untagged.
  bool callsignRefused = false;
};

// What a refused callsign is told, after the station file's path.
inline constexpr char kCallsignRule[] =
    "callsign: 1 to 32 characters, no control character and no backslash at the end";

// The [station] keys of an ini text, read as UTF-8 when it is valid UTF-8
// and else as Latin-1; every text it gives is UTF-8. Unknown keys and other
// sections are left alone, ';' and '#' start a comment. A value that does
// not read (a latitude past 90, a catalogue number with letters) stays
// unset, and `problems` names it, its control bytes escaped.
ParsedStation ParseStation(const std::string& text);

// What forwarding still needs: "callsign", "latitude", "longitude", "norad_id".
std::vector<std::string> MissingStationFields(const Station& station);

// station.ini's text for `station`, with the comments a user needs to edit it.
std::string StationIniText(const Station& station);

// The SiDS forms' position texts: five decimals and the hemisphere
// ("49.73145N", "8.95564W").
std::string SidsLatitude(double latitude);
std::string SidsLongitude(double longitude);

}  // namespace norvala
