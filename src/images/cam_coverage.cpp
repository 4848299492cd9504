#include "images/cam_coverage.h"

#include <algorithm>
#include <bit>

#include "images/cam_decoder.h"

namespace norvala {

CamCoverage::CamCoverage() { Clear(); }

void CamCoverage::Clear() {
  chunks_.fill(0);
  lastTime_.fill(kNoTime);
  // A slot's bits are all 0 while it counts no cell written, so only a slot
  // that does needs clearing; the bits of a slot no chunk reached are made
  // by its first chunk.
  for (std::size_t slot = 1; slot < written_.size(); ++slot) {
    if (cellsWritten_[slot] != 0) std::fill(written_[slot].begin(), written_[slot].end(), 0);
  }
  cellsWritten_.fill(0);
}

void CamCoverage::AddChunk(unsigned slotId, std::uint32_t address, std::uint32_t time) {
  if (slotId >= chunks_.size()) return;
  ++chunks_[slotId];
  if (slotId == 0 || slotId >= static_cast<unsigned>(ImageStore::kSlots)) return;
  lastTime_[slotId] = time;
  auto& words = written_[slotId];
  if (words.empty()) words.assign(static_cast<std::size_t>(ImageStore::kPixels + 63) / 64, 0);
  // The chunk's pixels that land inside the store, as DecodeCamPacket writes
  // them: a run of at most 160 bits, set a word at a time.
  const std::int64_t base = CamBaseIndex(address);
  std::int64_t lo = std::max<std::int64_t>(base, 0);
  const std::int64_t hi = std::min<std::int64_t>(base + 4 * kCamGroups, ImageStore::kPixels);
  while (lo < hi) {
    const std::int64_t wordEnd = std::min<std::int64_t>((lo / 64 + 1) * 64, hi);
    const int from = static_cast<int>(lo % 64);
    const int count = static_cast<int>(wordEnd - lo);
    const std::uint64_t mask = (count == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << count) - 1)) << from;
    std::uint64_t& word = words[static_cast<std::size_t>(lo / 64)];
    cellsWritten_[slotId] += std::popcount(mask & ~word);
    word |= mask;
    lo = wordEnd;
  }
}

std::int64_t CamCoverage::CellsWritten(int slot) const {
  if (slot < 1 || slot >= ImageStore::kSlots) return 0;
  return cellsWritten_[static_cast<std::size_t>(slot)];
}

bool CamCoverage::Written(int slot, std::int64_t pixel) const {
  if (slot < 1 || slot >= ImageStore::kSlots || pixel < 0 || pixel >= ImageStore::kPixels) return false;
  const auto& words = written_[static_cast<std::size_t>(slot)];
  return !words.empty() && (words[static_cast<std::size_t>(pixel / 64)] >> (pixel % 64)) & 1;
}

}  // namespace norvala
