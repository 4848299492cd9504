#pragma once
// Which cells of the three picture slots camera chunks have written, and how
// many chunks each slot received. The image store cannot tell: a written
// pixel of value 0 leaves the same cell as an empty one.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "images/image_store.h"

namespace norvala {

class CamCoverage {
 public:
  CamCoverage();

  // A chunk for slotId from address on, received at timeText (slot 0 and
  // slots past 3 are only counted).
  void AddChunk(unsigned slotId, std::uint32_t address, std::string_view timeText);
  void Clear();

  // Chunks received for a slot id (0..255).
  std::int64_t Chunks(unsigned slotId) const { return slotId < chunks_.size() ? chunks_[slotId] : 0; }
  // Cells of slot 1..3 written at least once.
  std::int64_t CellsWritten(int slot) const;
  bool Written(int slot, std::int64_t pixel) const;
  // The time text of a slot's last chunk (empty before any).
  const std::string& LastTimeText(int slot) const { return lastTime_[static_cast<std::size_t>(slot & 3)]; }

 private:
  std::array<std::int64_t, 256> chunks_{};
  std::array<std::int64_t, 4> cellsWritten_{};
  std::array<std::vector<std::uint64_t>, 4> written_;  // one bit per pixel
  std::array<std::string, 4> lastTime_;
};

}  // namespace norvala
