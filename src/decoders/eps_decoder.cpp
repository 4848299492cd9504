#include "decoders/eps_decoder.h"

#include <algorithm>

#include "base/text_conversions.h"

namespace norvala {

void WriteEpsClockText(const FrameBuffer& fb, std::string& text) {
  // Written out in a buffer and handed over once: every EPS record has one.
  // A field is its character and at most 20 digits.
  static_assert(std::all_of(EpsClockLayout.begin(), EpsClockLayout.end(), [](const ClockField& f) { return f.digits <= 20; }));
  char buffer[EpsClockLayout.size() * 21];
  char* end = buffer;
  for (const ClockField& field : EpsClockLayout) {
    if (field.before != '\0') *end++ = field.before;
    if (const auto b = ReadU8(fb, field.position)) end = WriteDecimal(end, static_cast<std::uint64_t>(field.add + *b), field.digits);
  }
  text.assign(buffer, end);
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
