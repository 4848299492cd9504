/*
 * Builds KISS log bytes: AppendKissFrame escapes and wraps one frame, while FrameBytes lays out a
 * frame's de-escaped bytes by 1-based position. Its setters return the object so that writes
 * chain, and every multi-byte writer goes through Set, which grows the frame as needed.
 */
#include "kiss/kiss_writer.h"

#include <stdexcept>

#include "kiss/kiss_framer.h"

namespace norvala {

void AppendKissFrame(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> frame) {
  out.push_back(FEND);
  for (const std::uint8_t b : frame) {
    if (b == FEND) {
      out.push_back(FESC);
      out.push_back(TFEND);
    } else if (b == FESC) {
      out.push_back(FESC);
      out.push_back(TFESC);
    } else {
      out.push_back(b);
    }
  }
  out.push_back(FEND);
}

FrameBytes FrameBytes::Packet(const std::array<std::uint8_t, 8>& ids, std::size_t length) {
  FrameBytes f(length);
  // Identifier bytes are written only while their position lies within length, so a short frame is
  // not lengthened. For example, length 20 receives ids[0..2] at positions 18 to 20.
  for (std::size_t i = 0; i < ids.size() && 18 + i <= length; ++i) f.Set(static_cast<int>(18 + i), ids[i]);
  return f;
}

FrameBytes& FrameBytes::Set(int position, std::uint8_t b) {
  if (position < 1) throw std::out_of_range("frame positions start at 1");
  // Growing fills any gap with zeros. For example, Set(10, b) on a 4-byte frame leaves positions 5
  // to 9 at 0.
  if (static_cast<std::size_t>(position) > bytes_.size()) bytes_.resize(static_cast<std::size_t>(position), 0);
  bytes_[static_cast<std::size_t>(position - 1)] = b;
  return *this;
}

FrameBytes& FrameBytes::Put(int position, std::span<const std::uint8_t> bytes) {
  for (const auto b : bytes) Set(position++, b);
  return *this;
}

FrameBytes& FrameBytes::U16LE(int position, std::uint16_t v) {
  // Least significant byte first: 0x1234 puts 0x34 at position and 0x12 at position + 1.
  return Set(position, static_cast<std::uint8_t>(v & 0xFF)).Set(position + 1, static_cast<std::uint8_t>(v >> 8));
}

FrameBytes& FrameBytes::U32LE(int position, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) Set(position + i, static_cast<std::uint8_t>(v >> (8 * i)));
  return *this;
}

FrameBytes& FrameBytes::U32BE(int position, std::uint32_t v) {
  // Most significant byte first, the reverse of U32LE, to match ReadU32BE.
  for (int i = 0; i < 4; ++i) Set(position + i, static_cast<std::uint8_t>(v >> (8 * (3 - i))));
  return *this;
}

}  // namespace norvala
