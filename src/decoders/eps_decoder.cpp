#include "decoders/eps_decoder.h"

#include "base/text_conversions.h"

namespace norvala {

void WriteEpsClockText(const FrameBuffer& fb, std::string& text) {
  text.clear();
  for (const ClockField& field : EpsClockLayout) {
    if (field.before != '\0') text += field.before;
    if (const auto b = ReadU8(fb, field.position)) AppendDecimal(text, static_cast<std::uint64_t>(field.add + *b), field.digits);
  }
}

std::string EpsClockText(const FrameBuffer& fb) {
  std::string text;
  WriteEpsClockText(fb, text);
  return text;
}

void DecodeEpsPacket(PacketContext& ctx) {
  if (EpsRecord* rec = ctx.stores.AppendEps(ctx.timeText)) {
    // Written in place: a record past the 500th reuses one spare's text.
    WriteEpsClockText(ctx.frame, rec->ObcTime);
    ApplyLayout<EpsPacketLayout>(ctx.frame, *rec);
  }
}

}  // namespace norvala
