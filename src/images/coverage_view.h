#pragma once
// What the picture views show of a slot's coverage: the screen pixels that
// show a cell no chunk has written, and a line that sums the slot up.

#include <cstdint>
#include <string>
#include <vector>

#include "images/cam_coverage.h"

namespace norvala {

// One byte per screen pixel of a view of `slot` at `scale` (rows top to
// bottom, as wide and high as DrawSlot makes the view): 1 where the image
// pixel drawn last at that screen pixel was never written, as the view's
// own drawing decides which pixel a screen pixel shows. All 1 for a slot
// outside 1..3.
struct UnwrittenMask {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> unwritten;
  bool At(int x, int y) const { return unwritten[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] != 0; }
};
UnwrittenMask MaskOfUnwritten(const CamCoverage& coverage, int slot, double scale);

// "312 chunks, 78.4 % of the picture": chunks received for the slot and the
// share of its cells they wrote, rounded down (100.0 % only when whole).
std::string CoverageLine(const CamCoverage& coverage, int slot);

// The share of a slot's cells written, in percent with one decimal, rounded
// down so that "100.0" means every cell: the CAM tab and the log report alike.
std::string CoveragePercent(std::int64_t cellsWritten);

}  // namespace norvala
