#include "decoders/eps_decoder.h"

#include <algorithm>
#include <cstring>

#include "base/text_conversions.h"

namespace norvala {

namespace {

// A field's number, below 10,000, in decimal with at least `digits` (at
// most 4) digits: as WriteDecimal writes it, without its loop.
char* WriteField(char* out, unsigned v, int digits) {
  const char all[4] = {static_cast<char>('0' + v / 1000), static_cast<char>('0' + v / 100 % 10),
                       static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)};
  const int shown = std::max(v >= 1000 ? 4 : v >= 100 ? 3 : v >= 10 ? 2 : 1, digits);
  std::memcpy(out, all + 4 - shown, static_cast<std::size_t>(shown));
  return out + shown;
}

// Every field is a byte plus its addition: below 10,000, in at most 4 digits.
static_assert(std::all_of(EpsClockLayout.begin(), EpsClockLayout.end(),
                          [](const ClockField& f) { return f.add >= 0 && f.add + 255 < 10000 && f.digits <= 4; }));

}  // namespace

void WriteEpsClockText(const FrameBuffer& fb, std::string& text) {
  // Written out in a buffer and handed over once: every EPS record has one.
  char buffer[EpsClockLayout.size() * 5];
  char* end = buffer;
  for (const ClockField& field : EpsClockLayout) {
    if (field.before != '\0') *end++ = field.before;
    if (const auto b = ReadU8(fb, field.position)) end = WriteField(end, static_cast<unsigned>(field.add + *b), field.digits);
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
