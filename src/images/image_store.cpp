#include "images/image_store.h"

#include <algorithm>

namespace norvala {

ImageStore::ImageStore() : cells_(std::make_unique<std::int16_t[]>(kCells)) {}

std::optional<std::int16_t> ImageStore::Cell(int slot, std::int64_t pixel) const {
  if (slot < 0 || slot >= kSlots || pixel < 0 || pixel >= kPixels) return std::nullopt;
  Settle();
  return cells_[static_cast<std::size_t>(pixel * kSlots + slot)];
}

bool ImageStore::SetCell(int slot, std::int64_t pixel, std::int16_t value) {
  if (slot < 0 || slot >= kSlots || pixel < 0 || pixel >= kPixels) return false;
  Settle();
  const auto cell = static_cast<std::int32_t>(pixel * kSlots + slot);
  if (writtenFrom_ == writtenTo_) {
    writtenFrom_ = cell;
    writtenTo_ = cell + 1;
  } else {
    writtenFrom_ = std::min(writtenFrom_, cell);
    writtenTo_ = std::max(writtenTo_, cell + 1);
  }
  cells_[static_cast<std::size_t>(cell)] = value;
  return true;
}

void ImageStore::Clear(std::int16_t value) { pendingClear_ = value; }

void ImageStore::Settle() const {
  if (!pendingClear_) return;
  const std::int16_t value = *pendingClear_;
  pendingClear_.reset();
  if (value == filled_) {
    std::fill(cells_.get() + writtenFrom_, cells_.get() + writtenTo_, value);
  } else {
    std::fill_n(cells_.get(), kCells, value);
    filled_ = value;
  }
  writtenFrom_ = writtenTo_ = 0;
}

}  // namespace norvala
