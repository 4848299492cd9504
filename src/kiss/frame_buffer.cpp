/*
 * Holds the single frame buffer's byte copy-in and the little-endian number assembler that works
 * over any byte span, to be used with the frame buffer's inline readers.
 */
#include "kiss/frame_buffer.h"

#include <algorithm>
#include <cstring>

namespace norvala {

void FrameBuffer::Store(const std::uint8_t* bytes, std::size_t n) {
  std::memcpy(bytes_.data(), bytes, std::min<std::size_t>(n, bytes_.size()));
}

double BytesToNumber(std::span<const std::uint8_t> bytes, std::size_t start, std::size_t end,
                     bool isUnsigned) {
  // Each later byte weighs 256 times the one before; only the last byte may turn negative. For
  // example, bytes {0x34, 0xFF} signed give 52 + (255 - 256) * 256 = -204.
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
