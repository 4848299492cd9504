#pragma once
// The packet tests a data frame goes through: one row each, in the order
// they run. The reader runs them, the report counts frames by them, the
// network sinks tag records with their keys, and FrameSeen::tests has bit i
// set when row i passed.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "decoders/packet_context.h"
#include "decoders/packet_ids.h"

namespace norvala {

class ImageStore;
class OutputList;

enum class PacketTag : std::uint8_t { Unk, Eps, Adc, Com, Cdh, Tlm, Cam };
std::string_view PacketTagText(PacketTag tag);

// Frame positions (from 1, as the frame buffer counts): a data frame's
// payload runs from kPayloadFirst to min(length - 1, 512), and the tests look
// at the identifier bytes from kIdentifiersFirst on.
inline constexpr int kPayloadFirst = 18;
inline constexpr int kIdentifiersFirst = 18;
// A data frame shorter than this cannot pass an identifier test.
inline constexpr std::uint64_t kIdentifiedLength = kIdentifiersFirst + kAllIdentifierBytes.size();

// What a packet test's action reaches.
struct FrameUnderTest {
  PacketContext packet;
  ImageStore& images;
  OutputList& outputs;
  std::span<const std::uint8_t> payload;
  std::uint32_t timeIndex;  // of the frame's time in the time pool
};

// What a passed test hands on to a record sink.
enum class SinkEvent : std::uint8_t { Eps, Adcs, Com, Cdhs, Request, Chunk };

// A frame passes a test when its payload holds `needs` bytes and the
// identifier bytes (positions 18 to 25) equal `ids` wherever `mask` is set.
// The bytes are packed into one number, most significant first.
struct PacketTest {
  std::string_view name;  // in the log report
  std::string_view key;   // the packet tag of a forwarded record
  std::uint64_t ids;
  std::uint64_t mask;
  std::size_t needs;
  PacketTag tag;
  SinkEvent event;
  void (*action)(FrameUnderTest&);
};

constexpr std::uint64_t PackedIdentifiers(std::span<const std::uint8_t> bytes) {
  std::uint64_t v = 0;
  for (const std::uint8_t b : bytes) v = v << 8 | b;
  return v;
}

// The actions, one per row.
void DecodeEpsAction(FrameUnderTest& f);
void DecodeAdcsAAction(FrameUnderTest& f);
void DecodeAdcsBAction(FrameUnderTest& f);
void DecodeComInEpsAction(FrameUnderTest& f);
void DecodeComAction(FrameUnderTest& f);
void DecodeCom2Action(FrameUnderTest& f);
void DecodeCdhsAction(FrameUnderTest& f);
void ListTelemetryRequest(FrameUnderTest& f);
void DecodeCamAction(FrameUnderTest& f);

constexpr PacketTest Identified(std::string_view name, std::string_view key, const PacketIdentifiers& ids,
                                PacketTag tag, SinkEvent event, void (*action)(FrameUnderTest&)) {
  return {name, key, PackedIdentifiers(ids), PackedIdentifiers(kAllIdentifierBytes), ids.size(), tag, event, action};
}

// Every test runs, in this order; a frame may pass several, and the last it
// passes names it. The telemetry request test looks at identifier bytes
// whether or not the frame reaches them.
inline constexpr std::array<PacketTest, 9> kPacketTests{{
    Identified("EPS", "eps", kEpsIds, PacketTag::Eps, SinkEvent::Eps, DecodeEpsAction),
    Identified("ADCS-A", "adcs-a", kAdcsAIds, PacketTag::Adc, SinkEvent::Adcs, DecodeAdcsAAction),
    Identified("ADCS-B", "adcs-b", kAdcsBIds, PacketTag::Adc, SinkEvent::Adcs, DecodeAdcsBAction),
    Identified("COM-in-EPS", "com-in-eps", kEpsIds, PacketTag::Com, SinkEvent::Com, DecodeComInEpsAction),
    Identified("COM", "com", kComIds, PacketTag::Com, SinkEvent::Com, DecodeComAction),
    Identified("COM-2", "com-2", kCom2Ids, PacketTag::Com, SinkEvent::Com, DecodeCom2Action),
    Identified("CDHS", "cdhs", kCdhsIds, PacketTag::Cdh, SinkEvent::Cdhs, DecodeCdhsAction),
    {"TLM", "tlm", PackedIdentifiers(kTlmIds), PackedIdentifiers(kTlmMask), 0, PacketTag::Tlm, SinkEvent::Request,
     ListTelemetryRequest},
    {"CAM", "cam", PackedIdentifiers(kCamIds), PackedIdentifiers(kCamMask), 2, PacketTag::Cam, SinkEvent::Chunk,
     DecodeCamAction},
}};

// Whether a passed test of this event adds a record to the stores.
constexpr bool MakesRecord(SinkEvent event) { return event != SinkEvent::Request && event != SinkEvent::Chunk; }

// The frame and command identifiers a telemetry request names: pieces of its
// payload's dump (characters 1-11 and 13-23), as far as the payload reaches.
struct RequestIdentifiers {
  std::string frame;
  std::string command;
};
RequestIdentifiers RequestIdentifierTexts(std::span<const std::uint8_t> payload);

}  // namespace norvala
