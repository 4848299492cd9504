#include "decoders/com_cdhs_decoders.h"

namespace norvala {

std::optional<double> ReadField(const FrameBuffer& fb, const FieldRow& row) {
  const auto widen = [](const auto& v) -> std::optional<double> {
    if (!v) return std::nullopt;
    return static_cast<double>(*v);
  };
  switch (row.reader) {
    case FieldReader::S8: return widen(ReadS8(fb, row.position));
    case FieldReader::S16LE: return widen(ReadS16LE(fb, row.position));
    case FieldReader::U16LE: return widen(ReadU16LE(fb, row.position));
    case FieldReader::U32LE: return widen(ReadU32LE(fb, row.position));
    case FieldReader::U32BE: return widen(ReadU32BE(fb, row.position));
  }
  return std::nullopt;
}

namespace {

// 1000 * reading is a whole number (needs more than 16 bits), then * 3.3, then / 1024.
std::optional<double> ScaledComReading(const FrameBuffer& fb, int position) {
  const auto raw = ReadS16LE(fb, position);
  if (!raw) return std::nullopt;
  const std::int32_t thousandfold = 1000 * static_cast<std::int32_t>(*raw);
  return static_cast<double>(thousandfold) * 3.3 / 1024;
}

}  // namespace

void DecodeComInEpsPacket(PacketContext& ctx) {
  ComRecord* rec = ctx.stores.AppendCom(ctx.timeText);
  if (rec == nullptr) return;
  StoreIf(rec->Slot(51), ScaledComReading(ctx.frame, kComInEpsSlot51Position));
  StoreIf(rec->Slot(52), ScaledComReading(ctx.frame, kComInEpsSlot52Position));
  // A one-byte reading never reaches the 10-bit branch (reading - 1024) / 4.
  if (const auto t = ReadS8(ctx.frame, kComInEpsTempPosition)) {
    rec->Slot(55) = static_cast<double>(*t) / 4;
  }
}

void DecodeComPacket(PacketContext& ctx) {
  ComRecord* rec = ctx.stores.AppendCom(ctx.timeText);
  if (rec == nullptr) return;
  for (const auto& row : ComPacketLayout) StoreIf(rec->Slot(row.slot), ReadField(ctx.frame, row));
}

void DecodeCom2Packet(PacketContext& ctx) { ctx.stores.AppendCom(ctx.timeText); }

void DecodeCdhsPacket(PacketContext& ctx) {
  CdhsRecord* rec = ctx.stores.AppendCdhs(ctx.timeText);
  if (rec == nullptr) return;
  for (const auto& row : CdhsPacketLayout) {
    if (const auto v = ReadU32LE(ctx.frame, row.position)) rec->Slot(row.slot) = *v;
  }
}

}  // namespace norvala
