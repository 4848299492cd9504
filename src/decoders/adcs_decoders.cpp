#include "decoders/adcs_decoders.h"

namespace norvala {

namespace {

void DecodeAdcs(PacketContext& ctx, std::span<const FieldRow> layout) {
  if (AdcsRecord* rec = ctx.stores.AppendAdcs(ctx.timeText)) ApplyRows(ctx.frame, layout, *rec);
  // The selector follows the counter, also past a full store.
  ctx.stores.AdcsSelectorMax = ctx.stores.AdcsCount;
}

}  // namespace

void DecodeAdcsAPacket(PacketContext& ctx) { DecodeAdcs(ctx, AdcsALayout); }
void DecodeAdcsBPacket(PacketContext& ctx) { DecodeAdcs(ctx, AdcsBLayout); }

}  // namespace norvala
