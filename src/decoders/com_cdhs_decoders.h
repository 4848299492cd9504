#pragma once
// COM readings riding in the EPS packet, the COM and COM-2 packets, and the
// CDHS housekeeping packet.

#include <array>
#include <span>

#include "decoders/field_rows.h"

namespace norvala {

// The COM readings of the EPS packet: two readings counted in thousandths,
// scaled by 3.3 / 1024, and the temperature in quarter degrees (a one-byte
// reading never reaches the 10-bit branch (reading - 1024) / 4).
inline constexpr std::array<FieldRow, 3> ComInEpsLayout{{
    {51, 128, FieldReader::S16LETimes1000, 3.3 / 1024},  // Bootcount
    {52, 130, FieldReader::S16LETimes1000, 3.3 / 1024},  // Power fwd
    {55, 132, FieldReader::S8, 0.25},                    // COM Temp
}};

inline constexpr std::array<FieldRow, 8> ComPacketLayout{{
    {51, 26, FieldReader::S16LE},  // Bootcount
    {52, 28, FieldReader::S16LE},  // Power fwd
    {53, 30, FieldReader::S16LE},  // Power refl
    {54, 32, FieldReader::S8},     // RSSI
    {55, 34, FieldReader::S8},     // COM Temp
    {56, 35, FieldReader::U32LE},  // Pkts to GS
    {57, 39, FieldReader::U32LE},  // Pkts from GS
    {58, 43, FieldReader::U32LE},  // Pkts dropped
}};

// COM-2 only stamps a new COM record: every value stays 0.
inline constexpr std::span<const FieldRow> Com2PacketLayout{};

// Slots 63..66 read the same positions as 59..62 again.
inline constexpr std::array<FieldRow, 19> CdhsPacketLayout{{
    {59, 26, FieldReader::U32LE}, {60, 30, FieldReader::U32LE}, {61, 34, FieldReader::U32LE},
    {62, 38, FieldReader::U32LE}, {63, 26, FieldReader::U32LE}, {64, 30, FieldReader::U32LE},
    {65, 34, FieldReader::U32LE}, {66, 38, FieldReader::U32LE}, {67, 42, FieldReader::U32LE},
    {68, 46, FieldReader::U32LE}, {69, 50, FieldReader::U32LE}, {70, 54, FieldReader::U32LE},
    {71, 58, FieldReader::U32LE}, {72, 62, FieldReader::U32LE}, {73, 66, FieldReader::U32LE},
    {74, 70, FieldReader::U32LE}, {75, 74, FieldReader::U32LE}, {76, 78, FieldReader::U32LE},
    {77, 82, FieldReader::U32LE},
}};

void DecodeComInEpsPacket(PacketContext& ctx);
void DecodeComPacket(PacketContext& ctx);
void DecodeCom2Packet(PacketContext& ctx);
void DecodeCdhsPacket(PacketContext& ctx);

}  // namespace norvala
