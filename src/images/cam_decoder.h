#pragma once
// Image chunk frames: 40 groups of 5 bytes, each four 10-bit pixels, written
// into one slot of the image store from address / 1.25 on.

#include <cstdint>
#include <string>

#include "images/image_store.h"
#include "kiss/frame_buffer.h"
#include "base/text_list.h"

namespace norvala {

inline constexpr int kCamSlotIdPosition = 26;
inline constexpr int kCamAddressPosition = 27;
inline constexpr int kCamLengthPosition = 31;
inline constexpr int kCamGroups = 40;
inline constexpr int kCamFirstGroupPosition = 35;  // group g at 30 + 5g

// The Outputs line of one chunk, e.g. "cam #0001 | id: 002 | addr: 001280 | 500 | len: 0200 | ".
std::string CamOutputLine(std::int64_t camCount, unsigned slotId, std::uint32_t address,
                          std::uint32_t length);

// Pixel index of a chunk's first pixel: address / 1.25, rounded.
std::int64_t CamBaseIndex(std::uint32_t address);

// Pixel k (0..3) of group g (1..40): bytes 30 + 5g .. 34 + 5g.
int CamGroupPixel(const FrameBuffer& fb, int group, int k);

// Counts the chunk, lists it in outputs and unpacks its pixels into the store.
void DecodeCamPacket(const FrameBuffer& fb, std::int64_t& camCount, ImageStore& store,
                     TextList& outputs);

}  // namespace norvala
