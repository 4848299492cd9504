#include "decoders/adcs_decoders.h"

namespace norvala {

namespace {

template <const auto& Layout>
void DecodeAdcs(PacketContext& ctx) {
  if (AdcsRecord* rec = ctx.stores.AppendAdcs(ctx.timeText)) ApplyLayout<Layout>(ctx.frame, *rec);
  // The selector follows the counter, also past a full store.
  ctx.stores.AdcsSelectorMax = ctx.stores.AdcsCount;
}

}  // namespace

void DecodeAdcsAPacket(PacketContext& ctx) { DecodeAdcs<AdcsALayout>(ctx); }
void DecodeAdcsBPacket(PacketContext& ctx) { DecodeAdcs<AdcsBLayout>(ctx); }

}  // namespace norvala
