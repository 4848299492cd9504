#pragma once
// Image chunk frames: 40 groups of 5 bytes, each four 10-bit pixels, written
// into one slot of the image store from address / 1.25 on.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "images/image_store.h"
#include "kiss/frame_buffer.h"
#include "kiss/kiss_writer.h"

namespace norvala {

inline constexpr int kCamSlotIdPosition = 26;
inline constexpr int kCamAddressPosition = 27;
inline constexpr int kCamLengthPosition = 31;
inline constexpr int kCamGroups = 40;
inline constexpr int kCamFirstGroupPosition = 35;  // group g (1..40) at 30 + 5g

// The Outputs line of one chunk, e.g. "cam #0001 | id: 002 | addr: 001280 | 500 | len: 0200 | ".
std::string CamOutputLine(std::int64_t camCount, unsigned slotId, std::uint32_t address,
                          std::uint32_t length);
void AppendCamOutputLine(std::string& out, std::int64_t camCount, unsigned slotId, std::uint32_t address,
                         std::uint32_t length);

// Pixel index of a chunk's first pixel: address / 1.25, rounded.
std::int64_t CamBaseIndex(std::uint32_t address);

// Pixel k (0..3) of a group read as one 40-bit number, most significant bit
// first: its k-th 10-bit field from the top.
constexpr int CamGroupPixel(std::uint64_t group, int k) {
  return static_cast<int>((group >> (30 - 10 * k)) & 0x3FF);
}

// The other way, for whatever writes chunks of its own: 160 pixels (10 bits
// each) packed into the 200 group bytes, and a chunk's header and groups put
// into a frame.
std::array<std::uint8_t, 200> PackCamGroups(std::span<const std::uint16_t, 160> pixels);
void PutCamChunk(FrameBytes& frame, std::uint8_t slotId, std::uint32_t address, std::uint32_t length,
                 std::span<const std::uint8_t, 200> groups);

// A chunk's header as the frame buffer holds it.
struct CamChunkHeader {
  unsigned slotId;
  std::uint32_t address;
  std::uint32_t length;
};

// Counts the chunk and unpacks its pixels into the store.
CamChunkHeader DecodeCamPacket(const FrameBuffer& fb, std::int64_t& camCount, ImageStore& store);

}  // namespace norvala
