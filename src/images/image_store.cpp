#include "images/image_store.h"

#include <algorithm>

namespace norvala {

ImageStore::ImageStore() : cells_(std::make_unique<std::int16_t[]>(kCells)) {}

std::optional<std::int16_t> ImageStore::Cell(int slot, std::int64_t pixel) const {
  if (slot < 0 || slot >= kSlots || pixel < 0 || pixel >= kPixels) return std::nullopt;
  return cells_[static_cast<std::size_t>(pixel * kSlots + slot)];
}

bool ImageStore::SetCell(int slot, std::int64_t pixel, std::int16_t value) {
  if (slot < 0 || slot >= kSlots || pixel < 0 || pixel >= kPixels) return false;
  cells_[static_cast<std::size_t>(pixel * kSlots + slot)] = value;
  return true;
}

void ImageStore::Clear(std::int16_t value) { std::fill_n(cells_.get(), kCells, value); }

}  // namespace norvala
