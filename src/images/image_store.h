#pragma once
// Four camera pictures of 640 x 480 cells, each cell the pixel value - 32768.
// One fixed array; the slot index varies fastest (cell (s, p) at 4p + s).

#include <bitset>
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

  ImageStore();  // every cell 0, without touching the memory yet

  // The cell of (slot, pixel), or nothing outside the store.
  std::optional<std::int16_t> Cell(int slot, std::int64_t pixel) const;
  // Writes a cell; false (nothing written) outside the store.
  bool SetCell(int slot, std::int64_t pixel, std::int16_t value);
  // Writes values into the cells of slot from firstPixel on, as SetCell of
  // each would: cells outside the store are left out. One range check and
  // one marking of rows for the whole run.
  void SetRun(int slot, std::int64_t firstPixel, std::span<const std::int16_t> values);
  // Every cell of every slot := value. Cheap: a row's memory is filled only
  // when the row is next written or the whole store is read.
  void Clear(std::int16_t value);
  // The one value every cell of pixels [firstPixel, lastPixel) holds, when
  // nothing was written there since the last Clear; otherwise nothing.
  // Lets a render draw the rows no chunk reached without reading them.
  std::optional<std::int16_t> UntouchedValue(std::int64_t firstPixel, std::int64_t lastPixel) const;
  // All cells in memory order.
  std::span<const std::int16_t> Cells() const {
    Settle();
    return {cells_.get(), static_cast<std::size_t>(kCells)};
  }

 private:
  // Fills every stale row, so that all of cells_ holds the store.
  void Settle() const;
  // Fills one row if it is stale, before it is written.
  void Ready(std::size_t row);

  // Left unfilled at first: a run that never looks at a picture never pays
  // for 2.4 MB of memory.
  std::unique_ptr<std::int16_t[]> cells_;
  // Every cell of a row not in writtenRows_ holds filled_.
  std::int16_t filled_ = 0;
  std::bitset<kHeight> writtenRows_;
  // Rows whose memory does not hold their cells yet (they hold filled_).
  mutable std::bitset<kHeight> staleRows_;
};

}  // namespace norvala
