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
  writtenRows_.set(static_cast<std::size_t>(pixel / kWidth));
  cells_[static_cast<std::size_t>(pixel * kSlots + slot)] = value;
  return true;
}

void ImageStore::SetRun(int slot, std::int64_t firstPixel, std::span<const std::int16_t> values) {
  if (slot < 0 || slot >= kSlots) return;
  const std::int64_t from = std::max<std::int64_t>(firstPixel, 0);
  const std::int64_t to = std::min<std::int64_t>(firstPixel + static_cast<std::int64_t>(values.size()), kPixels);
  if (from >= to) return;
  Settle();
  for (std::int64_t row = from / kWidth; row <= (to - 1) / kWidth; ++row) writtenRows_.set(static_cast<std::size_t>(row));
  std::int16_t* cell = cells_.get() + from * kSlots + slot;
  for (std::int64_t p = from; p < to; ++p, cell += kSlots) *cell = values[static_cast<std::size_t>(p - firstPixel)];
}

std::optional<std::int16_t> ImageStore::UntouchedValue(std::int64_t firstPixel, std::int64_t lastPixel) const {
  if (firstPixel < 0 || lastPixel > kPixels || firstPixel >= lastPixel) return std::nullopt;
  Settle();
  for (std::int64_t row = firstPixel / kWidth; row <= (lastPixel - 1) / kWidth; ++row) {
    if (writtenRows_.test(static_cast<std::size_t>(row))) return std::nullopt;
  }
  return filled_;
}

void ImageStore::Clear(std::int16_t value) { pendingClear_ = value; }

void ImageStore::Settle() const {
  if (!pendingClear_) return;
  const std::int16_t value = *pendingClear_;
  pendingClear_.reset();
  if (value == filled_) {
    constexpr std::size_t kRowCells = static_cast<std::size_t>(kWidth) * kSlots;
    for (std::size_t row = 0; row < writtenRows_.size(); ++row) {
      if (writtenRows_.test(row)) std::fill_n(cells_.get() + row * kRowCells, kRowCells, value);
    }
  } else {
    std::fill_n(cells_.get(), kCells, value);
    filled_ = value;
  }
  writtenRows_.reset();
}

}  // namespace norvala
