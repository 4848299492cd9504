/*
 * Turns a slot's CamCoverage into what the picture views show: MaskOfUnwritten marks each screen
 * pixel whose image pixel was never written, and CoverageLine joins the slot's chunk count with
 * CoveragePercent's share of its cells.
 */
#include "images/coverage_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "images/image_store.h"

namespace norvala {

namespace {

// The screen pixel of each image column (or row) at a scale, as the views
// are drawn: the point's coordinate in single precision, rounded down.
std::vector<int> ScreenPlaces(int count, double scale) {
  std::vector<int> out(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) out[static_cast<std::size_t>(i)] = static_cast<int>(std::floor(static_cast<float>(i * scale)));
  return out;
}

}  // namespace

UnwrittenMask MaskOfUnwritten(const CamCoverage& coverage, int slot, double scale) {
  const auto xs = ScreenPlaces(ImageStore::kWidth, scale);
  const auto ys = ScreenPlaces(ImageStore::kHeight, scale);
  UnwrittenMask mask;
  // The last place plus one: at scale 0.5 the 640 columns land on 0..319, giving width 320.
  mask.width = xs.back() + 1;
  mask.height = ys.back() + 1;
  mask.unwritten.assign(static_cast<std::size_t>(mask.width) * static_cast<std::size_t>(mask.height), 1);
  // A slot outside 1..3, or one with nothing written, keeps the all-1 mask and skips the per-pixel
  // loop.
  if (coverage.CellsWritten(slot) == 0) return mask;
  for (int r = 0; r < ImageStore::kHeight; ++r) {
    std::uint8_t* line = mask.unwritten.data() + static_cast<std::size_t>(ys[static_cast<std::size_t>(r)]) * static_cast<std::size_t>(mask.width);
    for (int c = 0; c < ImageStore::kWidth; ++c) {
      const std::int64_t pixel = static_cast<std::int64_t>(r) * ImageStore::kWidth + c;
      // At scale 0.5 columns 2k and 2k+1 share screen column k; the later one overwrites, as in
      // the drawn view.
      line[xs[static_cast<std::size_t>(c)]] = coverage.Written(slot, pixel) ? 0 : 1;
    }
  }
  return mask;
}

std::string CoverageLine(const CamCoverage& coverage, int slot) {
  const std::int64_t chunks = slot >= 1 && slot <= 255 ? coverage.Chunks(static_cast<unsigned>(slot)) : 0;
  const std::int64_t written = slot >= 1 && slot < ImageStore::kSlots ? coverage.CellsWritten(slot) : 0;
  char text[96];
  std::snprintf(text, sizeof text, "%lld chunk%s, %s %% of the picture", static_cast<long long>(chunks),
                chunks == 1 ? "" : "s", CoveragePercent(written).c_str());
  return text;
}

std::string CoveragePercent(std::int64_t cellsWritten) {
  // In tenths of a percent, rounded down.
  const std::int64_t tenths = std::max<std::int64_t>(cellsWritten, 0) * 1000 / ImageStore::kPixels;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

}  // namespace norvala
