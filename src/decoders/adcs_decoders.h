#pragma once
// The two ADCS packet kinds: 24 sun sensor values, gyros, magnetometers,
// temperatures (B only) and the big-endian ADCS time.

#include <array>

#include "decoders/com_cdhs_decoders.h"

namespace norvala {

// Where each kind keeps its fields. Slot 98 is the big-endian time at 26.
struct AdcsLayout {
  int sunFirst;                    // Sun i at sunFirst + 2i
  std::array<FieldRow, 21> slots;  // slots 78..98; position 0 means not carried
};

namespace detail {
constexpr AdcsLayout MakeAdcsA() {
  AdcsLayout l{32, {}};
  l.slots[0] = {78, 0, FieldReader::S16LE};
  l.slots[1] = {79, 0, FieldReader::S16LE};
  for (int k = 80; k <= 91; ++k) l.slots[k - 78] = {k, 88 + 2 * (k - 80), FieldReader::S16LE};
  for (int k = 92; k <= 97; ++k) l.slots[k - 78] = {k, 120 + 2 * (k - 92), FieldReader::S16LE};
  l.slots[20] = {98, 26, FieldReader::U32BE};
  return l;
}
constexpr AdcsLayout MakeAdcsB() {
  AdcsLayout l{30, {}};
  for (int k = 78; k <= 97; ++k) l.slots[k - 78] = {k, 2 * k - 78, FieldReader::S16LE};
  l.slots[20] = {98, 26, FieldReader::U32BE};
  return l;
}
}  // namespace detail

inline constexpr AdcsLayout AdcsALayout = detail::MakeAdcsA();
inline constexpr AdcsLayout AdcsBLayout = detail::MakeAdcsB();

void DecodeAdcsAPacket(PacketContext& ctx);
void DecodeAdcsBPacket(PacketContext& ctx);

}  // namespace norvala
