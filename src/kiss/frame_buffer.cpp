#include "kiss/frame_buffer.h"

#include <algorithm>
#include <cstring>

namespace norvala {

void FrameBuffer::Store(const std::uint8_t* bytes, std::size_t n) {
  std::memcpy(bytes_.data(), bytes, std::min<std::size_t>(n, bytes_.size()));
}

namespace {

// Copies width bytes from position p on (reversed for big-endian) and runs the engine.
template <std::size_t Width>
std::optional<double> ReadField(const FrameBuffer& fb, int p, bool bigEndian, bool isUnsigned) {
  const auto run = fb.Run(p, Width);
  if (!run) return std::nullopt;
  std::array<std::uint8_t, Width> field{};
  for (std::size_t i = 0; i < Width; ++i) field[bigEndian ? Width - 1 - i : i] = (*run)[i];
  return BytesToNumber(field, 0, Width - 1, isUnsigned);
}

}  // namespace

std::optional<std::uint8_t> ReadU8(const FrameBuffer& fb, int position) { return fb.At(position); }

std::optional<std::int16_t> ReadS8(const FrameBuffer& fb, int position) {
  const auto b = fb.At(position);
  if (!b) return std::nullopt;
  return static_cast<std::int16_t>(*b > 127 ? *b - 256 : *b);
}

std::optional<std::int16_t> ReadS16LE(const FrameBuffer& fb, int position) {
  const auto v = ReadField<2>(fb, position, false, false);
  if (!v) return std::nullopt;
  return static_cast<std::int16_t>(*v);
}

std::optional<std::uint16_t> ReadU16LE(const FrameBuffer& fb, int position) {
  const auto v = ReadField<2>(fb, position, false, true);
  if (!v) return std::nullopt;
  return static_cast<std::uint16_t>(*v);
}

std::optional<std::uint32_t> ReadU32LE(const FrameBuffer& fb, int position) {
  const auto v = ReadField<4>(fb, position, false, true);
  if (!v) return std::nullopt;
  return static_cast<std::uint32_t>(*v);
}

std::optional<std::uint32_t> ReadU32BE(const FrameBuffer& fb, int position) {
  const auto v = ReadField<4>(fb, position, true, true);
  if (!v) return std::nullopt;
  return static_cast<std::uint32_t>(*v);
}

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
