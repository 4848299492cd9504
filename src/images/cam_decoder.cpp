#include "images/cam_decoder.h"

#include <cmath>
#include <charconv>
#include <string_view>

namespace norvala {

namespace {

// A number as printf's "%0<width>" writes it: at least `width` characters,
// zeros after a minus sign.
template <typename Int>
void AppendPadded(std::string& out, Int value, int width, int base = 10) {
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value, base);
  const char* first = digits;
  if (value < 0) {
    out += '-';
    ++first;
    --width;
  }
  if (end - first < width) out.append(static_cast<std::size_t>(width - (end - first)), '0');
  for (const char* c = first; c != end; ++c) out += base == 16 && *c >= 'a' ? static_cast<char>(*c - 'a' + 'A') : *c;
}

}  // namespace

// Written by hand rather than by snprintf: the Outputs list and its exports
// write one of these per chunk, and this is several times cheaper.
void AppendCamOutputLine(std::string& out, std::int64_t camCount, unsigned slotId, std::uint32_t address,
                         std::uint32_t length) {
  out += "cam #";
  AppendPadded(out, camCount, 4);
  out += " | id: ";
  AppendPadded(out, slotId, 3);
  out += " | addr: ";
  AppendPadded(out, address, 6);
  out += " | ";
  AppendPadded(out, address, 0, 16);
  out += " | len: ";
  AppendPadded(out, length, 4);
  out += " | ";
}

std::string CamOutputLine(std::int64_t camCount, unsigned slotId, std::uint32_t address,
                          std::uint32_t length) {
  std::string out;
  AppendCamOutputLine(out, camCount, slotId, address, length);
  return out;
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

CamChunkHeader DecodeCamPacket(const FrameBuffer& fb, std::int64_t& camCount, ImageStore& store) {
  ++camCount;
  // A chunk's header lies at fixed positions well inside the buffer.
  const std::uint8_t slotId = ReadU8(fb, kCamSlotIdPosition).value_or(0);
  const std::uint32_t address = ReadU32LE(fb, kCamAddressPosition).value_or(0);
  const std::uint32_t length = ReadU32LE(fb, kCamLengthPosition).value_or(0);
  const CamChunkHeader header{slotId, address, length};
  if (slotId == 0) return header;

  const std::int64_t base = CamBaseIndex(address);
  // The 40 groups lie whole inside the buffer; the pixels go to the store in one run.
  const auto groups = fb.Run(kCamFirstGroupPosition, 5 * kCamGroups);
  if (!groups) return header;
  std::array<std::int16_t, 4 * kCamGroups> cells;
  for (std::size_t g = 0; g < static_cast<std::size_t>(kCamGroups); ++g) {
    std::uint64_t group = 0;
    for (std::size_t i = 0; i < 5; ++i) group = group << 8 | (*groups)[5 * g + i];
    for (int k = 0; k < 4; ++k) {
      cells[4 * g + static_cast<std::size_t>(k)] = static_cast<std::int16_t>(CamGroupPixel(group, k) - 32768);
    }
  }
  store.SetRun(slotId, base, cells);
  return header;
}

}  // namespace norvala
