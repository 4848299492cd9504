#include "decoders/com_cdhs_decoders.h"

namespace norvala {

namespace {

void DecodeCom(PacketContext& ctx, std::span<const FieldRow> layout) {
  if (ComRecord* rec = ctx.stores.AppendCom(ctx.timeText)) ApplyRows(ctx.frame, layout, *rec);
}

}  // namespace

void DecodeComInEpsPacket(PacketContext& ctx) { DecodeCom(ctx, ComInEpsLayout); }
void DecodeComPacket(PacketContext& ctx) { DecodeCom(ctx, ComPacketLayout); }
void DecodeCom2Packet(PacketContext& ctx) { DecodeCom(ctx, Com2PacketLayout); }

void DecodeCdhsPacket(PacketContext& ctx) {
  if (CdhsRecord* rec = ctx.stores.AppendCdhs(ctx.timeText)) ApplyRows(ctx.frame, CdhsPacketLayout, *rec);
}

}  // namespace norvala
