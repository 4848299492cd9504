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

std::array<std::uint8_t, 200> PackCamGroups(std::span<const std::uint16_t, 160> pixels) {
  std::array<std::uint8_t, 200> groups{};
  for (std::size_t g = 0; g < 40; ++g) {
    std::uint64_t bits = 0;
    for (std::size_t k = 0; k < 4; ++k) bits = (bits << 10) | (pixels[4 * g + k] & 0x3FFu);
    for (std::size_t i = 0; i < 5; ++i) groups[5 * g + i] = static_cast<std::uint8_t>(bits >> (8 * (4 - i)));
  }
  return groups;
}

void PutCamChunk(FrameBytes& frame, std::uint8_t slotId, std::uint32_t address, std::uint32_t length,
                 std::span<const std::uint8_t, 200> groups) {
  frame.Set(kCamSlotIdPosition, slotId).U32LE(kCamAddressPosition, address).U32LE(kCamLengthPosition, length);
  frame.Put(kCamFirstGroupPosition, groups);
}

void DecodeCamPacket(const FrameBuffer& fb, std::int64_t& camCount, ImageStore& store,
                     LineList& outputs) {
  ++camCount;
  // A chunk's header lies at fixed positions well inside the buffer.
  const std::uint8_t slotId = ReadU8(fb, kCamSlotIdPosition).value_or(0);
  const std::uint32_t address = ReadU32LE(fb, kCamAddressPosition).value_or(0);
  const std::uint32_t length = ReadU32LE(fb, kCamLengthPosition).value_or(0);
  outputs.Append(CamOutputLine(camCount, slotId, address, length));
  if (slotId == 0) return;

  const std::int64_t base = CamBaseIndex(address);
  // The 40 groups lie whole inside the buffer; the pixels go to the store in one run.
  const auto groups = fb.Run(kCamFirstGroupPosition, 5 * kCamGroups);
  if (!groups) return;
  std::array<std::int16_t, 4 * kCamGroups> cells;
  for (std::size_t g = 0; g < static_cast<std::size_t>(kCamGroups); ++g) {
    std::uint64_t group = 0;
    for (std::size_t i = 0; i < 5; ++i) group = group << 8 | (*groups)[5 * g + i];
    for (int k = 0; k < 4; ++k) {
      cells[4 * g + static_cast<std::size_t>(k)] = static_cast<std::int16_t>(CamGroupPixel(group, k) - 32768);
    }
  }
  store.SetRun(slotId, base, cells);
}

}  // namespace norvala
