#include "images/cam_decoder.h"

#include <cmath>
#include <cstdio>
#include <string_view>

namespace norvala {

std::string CamOutputLine(std::int64_t camCount, unsigned slotId, std::uint32_t address,
                          std::uint32_t length) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "cam #%04lld | id: %03u | addr: %06lu | %lX | len: %04lu | ",
                static_cast<long long>(camCount), slotId, static_cast<unsigned long>(address),
                static_cast<unsigned long>(address), static_cast<unsigned long>(length));
  return buf;
}

std::int64_t CamBaseIndex(std::uint32_t address) {
  // Fractions of address / 1.25 are multiples of 0.2: no halves to settle.
  return static_cast<std::int64_t>(std::llround(static_cast<double>(address) / 1.25));
}

int CamGroupPixel(const FrameBuffer& fb, int group, int k) {
  // The group's five bytes read as one 40-bit number, most significant bit
  // first; pixel k is its k-th 10-bit field from the top.
  const auto b = [&](int i) { return static_cast<int>(fb.Bytes()[static_cast<std::size_t>(29 + 5 * group + i)]); };
  switch (k) {
    case 0: return b(0) * 4 + b(1) / 64;
    case 1: return (b(1) % 64) * 16 + b(2) / 16;
    case 2: return (b(2) % 16) * 64 + b(3) / 4;
    default: return (b(3) % 4) * 256 + b(4);
  }
}

void DecodeCamPacket(const FrameBuffer& fb, std::int64_t& camCount, ImageStore& store,
                     LineList& outputs) {
  ++camCount;
  const std::uint8_t slotId = *fb.At(kCamSlotIdPosition);
  const auto address = ReadU32LE(fb, kCamAddressPosition);
  const auto length = ReadU32LE(fb, kCamLengthPosition);
  outputs.Append(CamOutputLine(camCount, slotId, *address, *length));
  if (slotId == 0) return;

  const std::int64_t base = CamBaseIndex(*address);
  for (int g = 1; g <= kCamGroups; ++g) {
    const std::int64_t first = base + 4 * (g - 1);
    for (int k = 0; k < 4; ++k) {
      store.SetCell(slotId, first + k, static_cast<std::int16_t>(CamGroupPixel(fb, g, k) - 32768));
    }
  }
}

}  // namespace norvala
