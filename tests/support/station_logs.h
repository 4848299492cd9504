#pragma once
// Logs of several stations that heard one pass: each station loses its own
// seeded random share of the transmissions, reads them on a clock of its own
// offset, and stamps each frame it hears in binary or in text. Written
// through the one KISS writer.

#include <cstdint>
#include <string>
#include <vector>

namespace norvala::test {

using Bytes = std::vector<std::uint8_t>;

// One frame as the satellite sent it, at true time `millis` (since 1970).
struct Transmission {
  Bytes frame;
  std::int64_t millis = 0;
};

struct Station {
  std::string name;
  double loss = 0;               // share of the transmissions it does not hear
  std::int64_t offsetMillis = 0;  // its clock minus the true time
  bool binaryStamps = false;     // gr-satellites' 8-byte stamps, else the 27-character text
};

// Which transmissions each station hears: heard[s][t]. Every transmission is
// heard by at least one station (one picked at random when all lose it).
std::vector<std::vector<bool>> HearPass(std::size_t transmissions, const std::vector<Station>& stations,
                                        std::uint32_t seed);

// The log a station records: a stamp, then the frame, for each transmission it heard.
Bytes StationLog(const std::vector<Transmission>& pass, const Station& station, const std::vector<bool>& heard);

// A stamp frame in the station's form for `millis`.
void AppendStamp(Bytes& log, std::int64_t millis, bool binary);

// A pass of `seconds`, a transmission every 500 ms from `startMillis`: slot
// 1's picture whole in camera chunks, with housekeeping-like frames of
// distinct bytes between, and every `repeatEvery`-th chunk sent again
// `repeatAfterMillis` later (0: no repeats).
std::vector<Transmission> PicturePass(std::int64_t startMillis, std::size_t repeatEvery,
                                      std::int64_t repeatAfterMillis);

}  // namespace norvala::test
