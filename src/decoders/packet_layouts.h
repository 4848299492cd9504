#pragma once
// Every packet layout with the packet kind and record kind it writes: what
// the layout lint and the demo pass walk.

#include <array>
#include <span>

#include "decoders/adcs_decoders.h"
#include "decoders/com_cdhs_decoders.h"
#include "decoders/eps_decoder.h"

namespace norvala {

struct PacketLayout {
  std::uint8_t packet;  // a Packet:: bit
  RecordKind kind;
  std::span<const FieldRow> rows;
};

inline constexpr std::array<PacketLayout, 7> PacketLayouts{{
    {Packet::kEps, RecordKind::Eps, EpsPacketLayout},
    {Packet::kComInEps, RecordKind::Com, ComInEpsLayout},
    {Packet::kCom, RecordKind::Com, ComPacketLayout},
    {Packet::kCom2, RecordKind::Com, Com2PacketLayout},
    {Packet::kCdhs, RecordKind::Cdhs, CdhsPacketLayout},
    {Packet::kAdcsA, RecordKind::Adcs, AdcsALayout},
    {Packet::kAdcsB, RecordKind::Adcs, AdcsBLayout},
}};

}  // namespace norvala
