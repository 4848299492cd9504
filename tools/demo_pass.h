#pragma once
// A made-up but realistic ten-minute pass of Norvala-1 as a KISS log: time
// stamps, housekeeping of every subsystem, a few telemetry requests and three
// camera pictures sent in chunks, some lost and some repeated on the way.
// Everything is computed from fixed seeds, so the same program always writes
// the same bytes.

#include <cstdint>
#include <vector>

namespace norvala::demo {

inline constexpr int kPictureWidth = 640;
inline constexpr int kPictureHeight = 480;
// The camera's black level: no pixel of a picture reads below it, so a pixel
// that stays 0 after decoding is one that no chunk delivered.
inline constexpr int kBlackLevel = 8;

// The 10-bit pixels (row-major, 640 x 480) of the picture sent to a slot:
// 1 an Earth limb, 2 a test chart, 3 a star field.
std::vector<std::uint16_t> DemoPicture(int slot);

// What the log holds, for whoever checks it.
struct DemoPassStats {
  int timestamps = 0;
  int eps = 0;
  int com = 0;
  int com2 = 0;
  int cdhs = 0;
  int adcsA = 0;
  int adcsB = 0;
  int tlm = 0;
  int camFrames = 0;      // chunk frames written, repeats included
  int camRepeats = 0;     // of those, chunks sent a second time
  int camMissing = 0;     // chunks of slots 1..3 never sent
};

// The whole log file's bytes.
std::vector<std::uint8_t> BuildDemoPass(DemoPassStats* stats = nullptr);

}  // namespace norvala::demo
