#pragma once
// Four camera pictures of 640 x 480 cells, each cell the pixel value - 32768.
// One fixed array; the slot index varies fastest (cell (s, p) at 4p + s).

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace norvala {

class ImageStore {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;
  static constexpr int kSlots = 4;
  static constexpr std::int32_t kPixels = kWidth * kHeight;        // 307,200
  static constexpr std::int32_t kCells = kPixels * kSlots;         // 1,228,800

  ImageStore();  // every cell 0

  // The cell of (slot, pixel), or nothing outside the store.
  std::optional<std::int16_t> Cell(int slot, std::int64_t pixel) const;
  // Writes a cell; false (nothing written) outside the store.
  bool SetCell(int slot, std::int64_t pixel, std::int16_t value);
  // Every cell of every slot := value.
  void Clear(std::int16_t value);
  // All cells in memory order.
  std::span<const std::int16_t> Cells() const { return {cells_.get(), static_cast<std::size_t>(kCells)}; }

 private:
  std::unique_ptr<std::int16_t[]> cells_;
};

}  // namespace norvala
