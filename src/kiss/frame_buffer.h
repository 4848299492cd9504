#pragma once
// The one 512-byte frame buffer (positions 1 to 512) and the narrow readers
// through which every decoder reads it. A reader that would touch a position
// outside 1..512 returns an empty optional; the caller's step then has no effect.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace norvala {

class FrameBuffer {
 public:
  static constexpr int kFirst = 1;
  static constexpr int kLast = 512;

  // The byte at a 1-based position, or nothing outside 1..512.
  std::optional<std::uint8_t> At(int position) const {
    if (position < kFirst || position > kLast) return std::nullopt;
    return bytes_[static_cast<std::size_t>(position - 1)];
  }

  // Overwrites positions 1..min(n, 512) with a frame's bytes. Never clears
  // the rest: later short frames see what earlier long frames left.
  void Store(const std::uint8_t* bytes, std::size_t n);

  // Raw view of positions 1..512 (index 0 is position 1).
  const std::array<std::uint8_t, 512>& Bytes() const { return bytes_; }

 private:
  std::array<std::uint8_t, 512> bytes_{};
};

std::optional<std::int16_t> ReadS8(const FrameBuffer& fb, int position);
std::optional<std::int16_t> ReadS16LE(const FrameBuffer& fb, int position);
std::optional<std::uint16_t> ReadU16LE(const FrameBuffer& fb, int position);
std::optional<std::uint32_t> ReadU32LE(const FrameBuffer& fb, int position);
std::optional<std::uint32_t> ReadU32BE(const FrameBuffer& fb, int position);

// Little-endian engine: bytes[start..end] (inclusive, start <= end), least
// significant first. With isUnsigned off, the top bit of bytes[end] is the sign.
double BytesToNumber(std::span<const std::uint8_t> bytes, std::size_t start, std::size_t end,
                     bool isUnsigned);

std::string Hex2(std::uint8_t b);
std::string Bits8(std::uint8_t b);

// A text of '0'/'1' characters, last character bit 0. Fails on any other
// character, or on a '1' beyond bit 31.
std::optional<std::int32_t> BitsToInt(std::string_view text);

// 2^i for i in 0..30 and the top bit for 31, filled on first use.
class PowerOfTwoTable {
 public:
  static std::optional<std::int32_t> Lookup(int i);
  static bool IsFilled();

 private:
  static std::array<std::int32_t, 32> entries_;
};

}  // namespace norvala
