#pragma once
// What the decode targets check against the plain reading of kiss_reference.h:
// each listed frame's time, dump, tag and number, and the record counts.

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/decode/decoder_core.h"
#include "fuzz_check.h"
#include "kiss_reference.h"

namespace norvala {

struct Totals {
  std::int64_t eps = 0, com = 0, cdhs = 0, adcs = 0, cam = 0, tlm = 0;
  void Add(const reference::Outcome& o) {
    eps += o.eps;
    com += o.com;
    cdhs += o.cdhs;
    adcs += o.adcs;
    cam += o.cam;
    tlm += o.tlm;
  }
};

// The frames of one file, listed from frame `first` (frame time and payload
// lists) and hex dump row `firstRow` on.
inline void CheckFile(const DecoderCore& core, const reference::Outcome& want, std::size_t first, std::size_t firstRow) {
  FUZZ_CHECK(core.TimeText() == want.timeText);
  FUZZ_CHECK(core.FramesInFile() == static_cast<std::int64_t>(want.frames.size()));
  FUZZ_CHECK(core.FrameCount() == first + want.frames.size());
  FUZZ_CHECK(core.HexDumpCount() == firstRow + want.frames.size());
  char number[32];
  for (std::size_t k = 0; k < want.frames.size(); ++k) {
    const auto& w = want.frames[k];
    FUZZ_CHECK(core.TimeOf(first + k) == w.time);
    FUZZ_CHECK(core.PayloadDumpOf(first + k) == w.dump);
    FUZZ_CHECK(core.HexDumpFrame(firstRow + k) == first + k);
    std::snprintf(number, sizeof number, "%03zu", k + 1);
    FUZZ_CHECK(core.HexDumpLine(firstRow + k) == w.tag + "|" + number + ": " + w.dump + "\r\n");
  }
}

inline void CheckCounts(const DecoderCore& core, const Totals& t) {
  const RecordStores& rs = core.Records();
  FUZZ_CHECK(rs.EpsCount == t.eps);
  FUZZ_CHECK(rs.ComCount == t.com);
  FUZZ_CHECK(rs.CdhsCount == t.cdhs);
  FUZZ_CHECK(rs.AdcsCount == t.adcs);
  FUZZ_CHECK(rs.CamCount == t.cam);
}

}  // namespace norvala
