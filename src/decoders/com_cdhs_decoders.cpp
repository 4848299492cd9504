/*
 * Routes the COM and CDHS packets to the record stores: each decoder appends a record stamped with
 * the current time text, then fills its slots from the frame by a constant layout.
 */
#include "decoders/com_cdhs_decoders.h"

namespace norvala {

namespace {

template <const auto& Layout>
void DecodeCom(PacketContext& ctx) {
  // A refused append returns nullptr, and then the frame is not read at all.
  if (ComRecord* rec = ctx.stores.AppendCom(ctx.timeText)) ApplyLayout<Layout>(ctx.frame, *rec);
}

}  // namespace

void DecodeComInEpsPacket(PacketContext& ctx) { DecodeCom<ComInEpsLayout>(ctx); }
void DecodeComPacket(PacketContext& ctx) { DecodeCom<ComPacketLayout>(ctx); }
void DecodeCom2Packet(PacketContext& ctx) { DecodeCom<Com2PacketLayout>(ctx); }

void DecodeCdhsPacket(PacketContext& ctx) {
  if (CdhsRecord* rec = ctx.stores.AppendCdhs(ctx.timeText)) ApplyLayout<CdhsPacketLayout>(ctx.frame, *rec);
}

}  // namespace norvala
