#pragma once
// The one KISS writer: frames as a log holds them, and the bytes of one frame
// laid out by 1-based position, the writers that match the frame buffer's
// readers. Tests, tools, benchmarks and fuzz seeds all write logs through it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace norvala {

// FEND, the frame's bytes with FEND as FESC TFEND and FESC as FESC TFESC, FEND.
void AppendKissFrame(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> frame);

// The de-escaped bytes of one frame, written by 1-based position. Writing
// past the end lengthens the frame with zeros.
class FrameBytes {
 public:
  // A frame of `length` bytes, all 0 (command byte 0: a data frame).
  explicit FrameBytes(std::size_t length) : bytes_(length, 0) {}
  static FrameBytes Data(std::size_t length) { return FrameBytes(length); }
  // A data frame carrying the eight identifier bytes at positions 18 to 25.
  static FrameBytes Packet(const std::array<std::uint8_t, 8>& ids, std::size_t length);

  // Positions below 1 do not exist: such a write throws std::out_of_range.
  FrameBytes& Set(int position, std::uint8_t b);
  FrameBytes& Put(int position, std::span<const std::uint8_t> bytes);
  FrameBytes& Put(int position, std::initializer_list<std::uint8_t> bytes) {
    return Put(position, std::span<const std::uint8_t>(bytes.begin(), bytes.size()));
  }
  FrameBytes& S8(int position, std::int8_t v) { return Set(position, static_cast<std::uint8_t>(v)); }
  FrameBytes& S16LE(int position, std::int16_t v) { return U16LE(position, static_cast<std::uint16_t>(v)); }
  FrameBytes& U16LE(int position, std::uint16_t v);
  FrameBytes& U32LE(int position, std::uint32_t v);
  FrameBytes& U32BE(int position, std::uint32_t v);

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t>& bytes() { return bytes_; }
  std::size_t size() const { return bytes_.size(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace norvala
