#pragma once
// COM readings riding in the EPS packet, the COM and COM-2 packets, and the
// CDHS housekeeping packet.

#include <array>

#include "decoders/packet_context.h"

namespace norvala {

enum class FieldReader : std::uint8_t { S8, S16LE, U16LE, U32LE, U32BE };

// One field of a packet: slot := reader(position), stored as read.
struct FieldRow {
  int slot;
  int position;
  FieldReader reader;
};

// Reads one field; empty when the reader fails.
std::optional<double> ReadField(const FrameBuffer& fb, const FieldRow& row);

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

// The COM readings of the EPS packet: two 16-bit readings scaled by
// 1000 * r * 3.3 / 1024 into slots 51 and 52, and a signed byte / 4 into 55.
inline constexpr int kComInEpsSlot51Position = 128;
inline constexpr int kComInEpsSlot52Position = 130;
inline constexpr int kComInEpsTempPosition = 132;

void DecodeComInEpsPacket(PacketContext& ctx);
void DecodeComPacket(PacketContext& ctx);
void DecodeCom2Packet(PacketContext& ctx);
void DecodeCdhsPacket(PacketContext& ctx);

}  // namespace norvala
