/*
 * Packs each Outputs line into one 64-bit head and two 32-bit words and rebuilds its text only
 * when asked. The top head bit tells a request from a camera chunk. AppendTo unpacks by that bit:
 * chunks go to the camera line formatter, and requests are decoded from their kept payload bytes
 * and the shared time list.
 */
#include "core/output_list.h"

#include <algorithm>

#include "core/packet_tests.h"
#include "images/cam_decoder.h"

namespace norvala {

void OutputList::AddCamChunk(std::int64_t camCount, unsigned slotId, std::uint32_t address, std::uint32_t length) {
  // The counter goes up by one per chunk from 0: 2^55 chunks lie far beyond
  // any log or session.
  const auto count = static_cast<std::uint64_t>(camCount) & kCountMask;
  // The slot is masked to 8 bits and put in bits 55 to 62, which leaves bit 63 clear to mark a
  // chunk.
  lines_.push_back({std::uint64_t{slotId & 0xFFu} << 55 | count, {address, length}});
}

void OutputList::AddRequest(std::uint32_t timeIndex, std::span<const std::uint8_t> payload) {
  const std::size_t kept = std::min<std::size_t>(payload.size(), 8);
  std::uint32_t words[2] = {0, 0};
  // Bytes go in little-endian order: byte 5 lands in bits 8 to 15 of words[1].
  for (std::size_t i = 0; i < kept; ++i) words[i / 4] |= std::uint32_t{payload[i]} << (8 * (i % 4));
  lines_.push_back({kRequest | std::uint64_t{kept} << 32 | timeIndex, {words[0], words[1]}});
}

void OutputList::AppendTo(std::size_t i, std::string& out) const {
  const Line& line = lines_[i];
  if ((line.head & kRequest) == 0) {
    AppendCamOutputLine(out, static_cast<std::int64_t>(line.head & kCountMask), static_cast<unsigned>(line.head >> 55 & 0xFF),
                        line.words[0], line.words[1]);
    return;
  }
  std::uint8_t bytes[8];
  // At most 8 bytes are kept, so four bits hold the count.
  const std::size_t kept = line.head >> 32 & 0xF;
  for (std::size_t k = 0; k < kept; ++k) bytes[k] = static_cast<std::uint8_t>(line.words[k / 4] >> (8 * (k % 4)));
  const RequestIdentifiers ids = RequestIdentifierTexts({bytes, kept});
  // The low 32 head bits are the time index.
  out += (*times_)[static_cast<std::uint32_t>(line.head)];
  out += " | tlm on request | frame: ";
  out += ids.frame;
  out += " | cmd: ";
  out += ids.command;
}

std::string OutputList::operator[](std::size_t i) const {
  std::string out;
  AppendTo(i, out);
  return out;
}

std::size_t OutputList::LowestTime(std::size_t none) const {
  // Times are appended in order, so the first request line has the lowest.
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if ((lines_[i].head & kRequest) != 0) return static_cast<std::uint32_t>(lines_[i].head);
  }
  return none;
}

}  // namespace norvala
