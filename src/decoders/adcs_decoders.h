#pragma once
// The two ADCS packet kinds: 24 sun sensor values, gyros, magnetometers,
// temperatures (B only) and the big-endian ADCS time.

#include <array>
#include <cstddef>
#include <initializer_list>

#include "decoders/channel_table.h"
#include "decoders/field_rows.h"

namespace norvala {

namespace detail {
// Sun sensor i at sunFirst + 2i; then the slots the kind carries, slot k at
// at(k), in runs first..last; the time (slot 98) at 26, big-endian.
struct AdcsRun {
  int first;
  int last;
  int position;  // of slot `first`; each further slot two bytes on
};
template <std::size_t N>
constexpr std::array<FieldRow, N> AdcsLayout(int sunFirst, std::initializer_list<AdcsRun> runs) {
  std::array<FieldRow, N> rows{};
  std::size_t n = 0;
  for (int i = 0; i <= kSunLast - kSunFirst; ++i) rows[n++] = {kSunFirst + i, sunFirst + 2 * i, FieldReader::S16LE};
  for (const AdcsRun& run : runs) {
    for (int k = run.first; k <= run.last; ++k) rows[n++] = {k, run.position + 2 * (k - run.first), FieldReader::S16LE};
  }
  rows[n++] = {kAdcsLast, 26, FieldReader::U32BE};
  if (n != N) throw "row count";  // not a constant expression: the build stops
  return rows;
}
}  // namespace detail

// A carries no temperatures (slots 78 and 79 keep what they held).
inline constexpr auto AdcsALayout = detail::AdcsLayout<43>(32, {{80, 91, 88}, {92, 97, 120}});
inline constexpr auto AdcsBLayout = detail::AdcsLayout<45>(30, {{78, 97, 78}});

void DecodeAdcsAPacket(PacketContext& ctx);
void DecodeAdcsBPacket(PacketContext& ctx);

}  // namespace norvala
