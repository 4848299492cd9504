#include "decoders/eps_decoder.h"

#include "base/text_conversions.h"

namespace norvala {

std::string EpsClockText(const FrameBuffer& fb) {
  std::string text;
  for (const ClockField& field : EpsClockLayout) {
    if (field.before != '\0') text += field.before;
    if (const auto b = ReadU8(fb, field.position)) AppendDecimal(text, static_cast<std::uint64_t>(field.add + *b), field.digits);
  }
  return text;
}

void DecodeEpsPacket(PacketContext& ctx) {
  if (EpsRecord* rec = ctx.stores.AppendEps(ctx.timeText)) {
    rec->ObcTime = EpsClockText(ctx.frame);
    ApplyRows(ctx.frame, EpsPacketLayout, *rec);
  }
}

}  // namespace norvala
