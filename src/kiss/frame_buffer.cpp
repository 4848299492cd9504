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
  if (p < FrameBuffer::kFirst || p + static_cast<int>(Width) - 1 > FrameBuffer::kLast) {
    return std::nullopt;
  }
  std::array<std::uint8_t, Width> field{};
  for (std::size_t i = 0; i < Width; ++i) {
    const std::uint8_t b = fb.Bytes()[static_cast<std::size_t>(p - 1) + i];
    field[bigEndian ? Width - 1 - i : i] = b;
  }
  return BytesToNumber(field, 0, Width - 1, isUnsigned);
}

}  // namespace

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

std::string Hex2(std::uint8_t b) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string{kDigits[b >> 4], kDigits[b & 15]};
}

std::string Bits8(std::uint8_t b) {
  std::string text;
  text.reserve(8);
  for (unsigned mask = 128; mask != 0; mask >>= 1) text.push_back((b & mask) == mask ? '1' : '0');
  return text;
}

std::array<std::int32_t, 32> PowerOfTwoTable::entries_{};

bool PowerOfTwoTable::IsFilled() { return entries_[0] != 0; }

std::optional<std::int32_t> PowerOfTwoTable::Lookup(int i) {
  if (i < 0 || i > 31) return std::nullopt;
  if (entries_[0] == 0) {
    entries_[0] = 1;
    for (int k = 1; k <= 30; ++k) entries_[k] = 2 * entries_[k - 1];
    entries_[31] = static_cast<std::int32_t>(0x80000000u);
  }
  return entries_[static_cast<std::size_t>(i)];
}

std::optional<std::int32_t> BitsToInt(std::string_view text) {
  std::int32_t result = 0;
  int k = 0;
  for (auto it = text.rbegin(); it != text.rend(); ++it, ++k) {
    if (*it == '0') continue;
    if (*it != '1') return std::nullopt;
    const auto bit = PowerOfTwoTable::Lookup(k);
    if (!bit) return std::nullopt;
    result |= *bit;
  }
  return result;
}

}  // namespace norvala
