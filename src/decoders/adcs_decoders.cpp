#include "decoders/adcs_decoders.h"

namespace norvala {

namespace {

void DecodeAdcs(PacketContext& ctx, const AdcsLayout& layout) {
  if (AdcsRecord* rec = ctx.stores.AppendAdcs(ctx.timeText)) {
    for (std::size_t i = 0; i < rec->Sun.size(); ++i) {
      StoreIf(rec->Sun[i], ReadS16LE(ctx.frame, layout.sunFirst + 2 * static_cast<int>(i)));
    }
    for (const auto& row : layout.slots) {
      if (row.position != 0) StoreIf(rec->Slot(row.slot), ReadField(ctx.frame, row));
    }
  }
  // The selector follows the counter, also past a full store.
  ctx.stores.AdcsSelectorMax = ctx.stores.AdcsCount;
}

}  // namespace

void DecodeAdcsAPacket(PacketContext& ctx) { DecodeAdcs(ctx, AdcsALayout); }
void DecodeAdcsBPacket(PacketContext& ctx) { DecodeAdcs(ctx, AdcsBLayout); }

}  // namespace norvala
