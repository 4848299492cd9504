/*
 * Holds the actions the packet test table runs on a frame, along with the texts that tags and
 * request lines are shown with. Each decode action hands the frame's packet view to one decoder.
 * The camera action also adds an Outputs line from the decoded chunk header. The request action
 * adds a line that keeps the frame's time index rather than its text.
 */
#include "core/decode/packet_tests.h"

#include <algorithm>

#include "base/text_conversions.h"
#include "decoders/adcs_decoders.h"
#include "decoders/com_cdhs_decoders.h"
#include "decoders/eps_decoder.h"
#include "images/cam_decoder.h"
#include "core/decode/output_list.h"
#include "images/image_store.h"

namespace norvala {

std::string_view PacketTagText(PacketTag tag) {
  static constexpr std::array<std::string_view, 7> kTexts{"UNK", "EPS", "ADC", "COM", "CDH", "TLM", "CAM"};
  // The array is indexed by the tag's value, so its order follows PacketTag.
  return kTexts[static_cast<std::size_t>(tag)];
}

void DecodeEpsAction(FrameUnderTest& f) { DecodeEpsPacket(f.packet); }
void DecodeAdcsAAction(FrameUnderTest& f) { DecodeAdcsAPacket(f.packet); }
void DecodeAdcsBAction(FrameUnderTest& f) { DecodeAdcsBPacket(f.packet); }
void DecodeComInEpsAction(FrameUnderTest& f) { DecodeComInEpsPacket(f.packet); }
void DecodeComAction(FrameUnderTest& f) { DecodeComPacket(f.packet); }
void DecodeCom2Action(FrameUnderTest& f) { DecodeCom2Packet(f.packet); }
void DecodeCdhsAction(FrameUnderTest& f) { DecodeCdhsPacket(f.packet); }

void DecodeCamAction(FrameUnderTest& f) {
  const CamChunkHeader h = DecodeCamPacket(f.packet.frame, f.packet.stores.CamCount, f.images);
  // The counter is read after DecodeCamPacket has run on this chunk.
  f.outputs.AddCamChunk(f.packet.stores.CamCount, h.slotId, h.address, h.length);
}

RequestIdentifiers RequestIdentifierTexts(std::span<const std::uint8_t> payload) {
  std::string head;
  // At three characters a byte, frame holds the first four bytes' 11 characters. Command is the 11
  // after the following space, present only from five bytes on.
  AppendHexDump(head, payload.data(), std::min<std::size_t>(payload.size(), 8));
  RequestIdentifiers ids;
  ids.frame = head.substr(0, 11);
  if (head.size() >= 13) ids.command = head.substr(12, 11);
  return ids;
}

void ListTelemetryRequest(FrameUnderTest& f) {
  // The time text stays in the time pool rather than copied: a request line
  // may be one byte of log behind a time text of 511.
  f.outputs.AddRequest(f.timeIndex, f.payload);
}

}  // namespace norvala
