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

  // A chunk for slotId from address on, received at a time the caller
  // names by a number, such as its index in a list of time texts (slot 0
  // and slots past 3 are only counted).
  static constexpr std::uint32_t kNoTime = UINT32_MAX;
  void AddChunk(unsigned slotId, std::uint32_t address, std::uint32_t time = kNoTime);
  void Clear();

  // Chunks received for a slot id (0..255).
  std::int64_t Chunks(unsigned slotId) const { return slotId < chunks_.size() ? chunks_[slotId] : 0; }
  // Cells of slot 1..3 written at least once.
  std::int64_t CellsWritten(int slot) const;
  bool Written(int slot, std::int64_t pixel) const;
  // The time of a slot's last chunk (kNoTime before any).
  std::uint32_t LastTime(int slot) const { return lastTime_[static_cast<std::size_t>(slot & 3)]; }

 private:
  std::array<std::int64_t, 256> chunks_{};
  std::array<std::int64_t, 4> cellsWritten_{};
  std::array<std::vector<std::uint64_t>, 4> written_;  // one bit per pixel
  // A number, not the text: a chunk costs no copy of its time text.
  std::array<std::uint32_t, 4> lastTime_;
};

}  // namespace norvala
