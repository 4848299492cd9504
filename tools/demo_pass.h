#pragma once
// A made-up but realistic ten-minute pass of Norvala-1 as a KISS log: time
// stamps, housekeeping of every subsystem (written through the decoders' own
// layout tables), a few telemetry requests and the three demo pictures sent
// in camera chunks, some lost and some repeated on the way.
// Everything is computed from fixed seeds, so the same program always writes
// the same bytes.

#include <cstdint>
#include <vector>

#include "demo_pictures.h"

namespace norvala::demo {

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
