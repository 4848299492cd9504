#include "kiss/frame_buffer.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace norvala {

void FrameBuffer::Store(const std::uint8_t* bytes, std::size_t n) {
  std::memcpy(bytes_.data(), bytes, std::min<std::size_t>(n, bytes_.size()));
}

namespace {

// Copies the field's bytes from position p on (reversed for big-endian), runs
// the engine and narrows its value to the reader's type.
template <typename T, std::size_t Width, bool BigEndian>
std::optional<T> ReadField(const FrameBuffer& fb, int p) {
  const auto run = fb.Run(p, Width);
  if (!run) return std::nullopt;
  std::array<std::uint8_t, Width> field{};
  for (std::size_t i = 0; i < Width; ++i) field[BigEndian ? Width - 1 - i : i] = (*run)[i];
  return static_cast<T>(BytesToNumber(field, 0, Width - 1, std::is_unsigned_v<T>));
}

}  // namespace

std::optional<std::uint8_t> ReadU8(const FrameBuffer& fb, int position) { return fb.At(position); }

std::optional<std::int16_t> ReadS8(const FrameBuffer& fb, int position) {
  const auto b = fb.At(position);
  if (!b) return std::nullopt;
  return static_cast<std::int16_t>(*b > 127 ? *b - 256 : *b);
}

std::optional<std::int16_t> ReadS16LE(const FrameBuffer& fb, int p) { return ReadField<std::int16_t, 2, false>(fb, p); }
std::optional<std::uint16_t> ReadU16LE(const FrameBuffer& fb, int p) { return ReadField<std::uint16_t, 2, false>(fb, p); }
std::optional<std::uint32_t> ReadU32LE(const FrameBuffer& fb, int p) { return ReadField<std::uint32_t, 4, false>(fb, p); }
std::optional<std::uint32_t> ReadU32BE(const FrameBuffer& fb, int p) { return ReadField<std::uint32_t, 4, true>(fb, p); }

double BytesToNumber(std::span<const std::uint8_t> bytes, std::size_t start, std::size_t end,
                     bool isUnsigned) {
  double value = bytes[start];
  double multiplier = 1;
  for (std::size_t i = start + 1; i <= end; ++i) {
    multiplier *= 256;
    double digit = bytes[i];
    if (i == end && bytes[end] > 127 && !isUnsigned) digit = bytes[end] - 256.0;
    value += digit * multiplier;
  }
  return value;
}

}  // namespace norvala
