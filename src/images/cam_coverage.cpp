#include "images/cam_coverage.h"

#include "images/cam_decoder.h"

namespace norvala {

CamCoverage::CamCoverage() { Clear(); }

void CamCoverage::Clear() {
  chunks_.fill(0);
  cellsWritten_.fill(0);
  for (auto& t : lastTime_) t.clear();
  for (int slot = 1; slot < ImageStore::kSlots; ++slot) {
    written_[static_cast<std::size_t>(slot)].assign(static_cast<std::size_t>(ImageStore::kPixels), false);
  }
}

void CamCoverage::AddChunk(unsigned slotId, std::uint32_t address, std::string_view timeText) {
  if (slotId >= chunks_.size()) return;
  ++chunks_[slotId];
  if (slotId == 0 || slotId >= static_cast<unsigned>(ImageStore::kSlots)) return;
  lastTime_[slotId].assign(timeText);
  auto& bits = written_[slotId];
  const std::int64_t base = CamBaseIndex(address);
  // The chunk's pixels that land inside the store, as DecodeCamPacket writes them.
  for (std::int64_t p = base; p < base + 4 * kCamGroups; ++p) {
    if (p < 0 || p >= ImageStore::kPixels) continue;
    const auto i = static_cast<std::size_t>(p);
    if (!bits[i]) {
      bits[i] = true;
      ++cellsWritten_[slotId];
    }
  }
}

std::int64_t CamCoverage::CellsWritten(int slot) const {
  if (slot < 1 || slot >= ImageStore::kSlots) return 0;
  return cellsWritten_[static_cast<std::size_t>(slot)];
}

bool CamCoverage::Written(int slot, std::int64_t pixel) const {
  if (slot < 1 || slot >= ImageStore::kSlots || pixel < 0 || pixel >= ImageStore::kPixels) return false;
  return written_[static_cast<std::size_t>(slot)][static_cast<std::size_t>(pixel)];
}

}  // namespace norvala
