#pragma once
// The one 512-byte frame buffer (positions 1 to 512) and the narrow readers
// through which every decoder reads it. A reader that would touch a position
// outside 1..512 returns an empty optional; the caller's step then has no effect.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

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

  // Positions first .. first + count - 1 as one run of bytes, or nothing
  // when any of them lies outside 1..512.
  std::optional<std::span<const std::uint8_t>> Run(int first, std::size_t count) const {
    if (first < kFirst || first > kLast + 1 || count > static_cast<std::size_t>(kLast + 1 - first)) {
      return std::nullopt;
    }
    return std::span<const std::uint8_t>(bytes_.data() + (first - 1), count);
  }

 private:
  std::array<std::uint8_t, 512> bytes_{};
};

// The readers are in line: the decoders run one for every field of every
// record. Whole-number assembly gives the same values as the little-endian
// engine below (every reading fits a double exactly).
inline std::optional<std::uint8_t> ReadU8(const FrameBuffer& fb, int position) { return fb.At(position); }
inline std::optional<std::int16_t> ReadS8(const FrameBuffer& fb, int position) {
  const auto b = fb.At(position);
  if (!b) return std::nullopt;
  return static_cast<std::int16_t>(static_cast<std::int8_t>(*b));
}
inline std::optional<std::uint16_t> ReadU16LE(const FrameBuffer& fb, int position) {
  const auto run = fb.Run(position, 2);
  if (!run) return std::nullopt;
  return static_cast<std::uint16_t>((*run)[0] | (*run)[1] << 8);
}
inline std::optional<std::int16_t> ReadS16LE(const FrameBuffer& fb, int position) {
  const auto u = ReadU16LE(fb, position);
  if (!u) return std::nullopt;
  return static_cast<std::int16_t>(*u);
}
inline std::optional<std::uint32_t> ReadU32LE(const FrameBuffer& fb, int position) {
  const auto run = fb.Run(position, 4);
  if (!run) return std::nullopt;
  const auto& b = *run;
  return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
}
inline std::optional<std::uint32_t> ReadU32BE(const FrameBuffer& fb, int position) {
  const auto run = fb.Run(position, 4);
  if (!run) return std::nullopt;
  const auto& b = *run;
  return std::uint32_t{b[3]} | std::uint32_t{b[2]} << 8 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[0]} << 24;
}
// Five bytes, most significant first (a camera chunk's group of four pixels).
// Read for every group of every chunk: whole-number shifts, in line.
inline std::optional<std::uint64_t> ReadU40BE(const FrameBuffer& fb, int position) {
  const auto run = fb.Run(position, 5);
  if (!run) return std::nullopt;
  std::uint64_t v = 0;
  for (const std::uint8_t b : *run) v = v << 8 | b;
  return v;
}

// Little-endian engine: bytes[start..end] (inclusive, start <= end), least
// significant first. With isUnsigned off, the top bit of bytes[end] is the sign.
double BytesToNumber(std::span<const std::uint8_t> bytes, std::size_t start, std::size_t end,
                     bool isUnsigned);

}  // namespace norvala
