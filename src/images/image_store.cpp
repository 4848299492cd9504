/*
 * Keeps the four pictures in one interleaved array and makes Clear cheap by marking rows stale
 * instead of filling them. A read of a stale row answers filled_ without touching memory. SetCell
 * and SetRun fill a stale row through Ready before writing into it, and Cells fills every stale
 * row through Settle before handing out the array. writtenRows_ marks rows written since the last
 * Clear, which UntouchedValue and Clear consult.
 */
#include "images/image_store.h"

#include <algorithm>

namespace norvala {

namespace {

// One picture row across all four slots is contiguous because the slot varies fastest: 640 * 4 =
// 2560 cells.
constexpr std::size_t kRowCells = static_cast<std::size_t>(ImageStore::kWidth) * ImageStore::kSlots;

}  // namespace

// The memory starts uninitialised, so every row is marked stale and nothing reads it before a
// fill.
ImageStore::ImageStore() : cells_(std::make_unique_for_overwrite<std::int16_t[]>(kCells)) { staleRows_.set(); }

std::optional<std::int16_t> ImageStore::Cell(int slot, std::int64_t pixel) const {
  if (slot < 0 || slot >= kSlots || pixel < 0 || pixel >= kPixels) return std::nullopt;
  // For pixel 1000 the row is 1; a stale row answers filled_, otherwise the cell sits at 4 * 1000
  // + slot.
  if (staleRows_.test(static_cast<std::size_t>(pixel / kWidth))) return filled_;
  return cells_[static_cast<std::size_t>(pixel * kSlots + slot)];
}

bool ImageStore::SetCell(int slot, std::int64_t pixel, std::int16_t value) {
  if (slot < 0 || slot >= kSlots || pixel < 0 || pixel >= kPixels) return false;
  const auto row = static_cast<std::size_t>(pixel / kWidth);
  Ready(row);
  writtenRows_.set(row);
  cells_[static_cast<std::size_t>(pixel * kSlots + slot)] = value;
  return true;
}

void ImageStore::SetRun(int slot, std::int64_t firstPixel, std::span<const std::int16_t> values) {
  if (slot < 0 || slot >= kSlots) return;
  // Clamped to the store: firstPixel -3 with 10 values gives [0, 7) and writes values[3..9].
  const std::int64_t from = std::max<std::int64_t>(firstPixel, 0);
  const std::int64_t to = std::min<std::int64_t>(firstPixel + static_cast<std::int64_t>(values.size()), kPixels);
  if (from >= to) return;
  // Each touched row is filled first, or a later fill would overwrite the new values.
  for (std::int64_t row = from / kWidth; row <= (to - 1) / kWidth; ++row) {
    Ready(static_cast<std::size_t>(row));
    writtenRows_.set(static_cast<std::size_t>(row));
  }
  std::int16_t* cell = cells_.get() + from * kSlots + slot;
  for (std::int64_t p = from; p < to; ++p, cell += kSlots) *cell = values[static_cast<std::size_t>(p - firstPixel)];
}

std::optional<std::int16_t> ImageStore::UntouchedValue(std::int64_t firstPixel, std::int64_t lastPixel) const {
  if (firstPixel < 0 || lastPixel > kPixels || firstPixel >= lastPixel) return std::nullopt;
  for (std::int64_t row = firstPixel / kWidth; row <= (lastPixel - 1) / kWidth; ++row) {
    if (writtenRows_.test(static_cast<std::size_t>(row))) return std::nullopt;
  }
  return filled_;
}

void ImageStore::Clear(std::int16_t value) {
  // Rows that still hold the old value in memory need no fill when the
  // value stays; written rows always do.
  if (value == filled_) {
    // Only written rows can differ from filled_; the others already hold it or are stale.
    staleRows_ |= writtenRows_;
  } else {
    staleRows_.set();
    filled_ = value;
  }
  writtenRows_.reset();
}

void ImageStore::Ready(std::size_t row) {
  if (!staleRows_.test(row)) return;
  std::fill_n(cells_.get() + row * kRowCells, kRowCells, filled_);
  staleRows_.reset(row);
}

void ImageStore::Settle() const {
  if (staleRows_.none()) return;
  for (std::size_t row = 0; row < staleRows_.size(); ++row) {
    if (staleRows_.test(row)) std::fill_n(cells_.get() + row * kRowCells, kRowCells, filled_);
  }
  staleRows_.reset();
}

}  // namespace norvala
