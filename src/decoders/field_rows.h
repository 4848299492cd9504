#pragma once
// The one row shape of every packet layout and the one loop that applies a
// layout: slot := gain * reader(position) + offset, for each row in order.
// A row whose reader fails leaves its slot as it was.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "decoders/packet_context.h"

namespace norvala {

enum class FieldReader : std::uint8_t {
  U8,
  S8,
  S16LE,
  U16LE,
  U32LE,
  U32BE,
  // A signed 16-bit reading times 1000, formed as a 32-bit whole number
  // before any scaling: the COM readings of the EPS packet are counted so.
  S16LETimes1000,
};

// Bytes a reader takes from its position on.
constexpr int ReaderWidth(FieldReader reader) {
  switch (reader) {
    case FieldReader::U8:
    case FieldReader::S8: return 1;
    case FieldReader::S16LE:
    case FieldReader::U16LE:
    case FieldReader::S16LETimes1000: return 2;
    case FieldReader::U32LE:
    case FieldReader::U32BE: return 4;
  }
  return 0;
}

struct FieldRow {
  int slot;
  int position;
  FieldReader reader;
  double gain = 1;
  double offset = 0;
};

namespace detail {
template <typename Read>
std::optional<double> Widened(const Read& read) {
  if (!read) return std::nullopt;
  return static_cast<double>(*read);
}
}  // namespace detail

// The raw reading of a reader, widened; empty when it fails.
template <FieldReader Reader>
[[gnu::always_inline]] inline std::optional<double> ReadRawAs(const FrameBuffer& fb, int position) {
  if constexpr (Reader == FieldReader::U8) return detail::Widened(ReadU8(fb, position));
  if constexpr (Reader == FieldReader::S8) return detail::Widened(ReadS8(fb, position));
  if constexpr (Reader == FieldReader::S16LE) return detail::Widened(ReadS16LE(fb, position));
  if constexpr (Reader == FieldReader::U16LE) return detail::Widened(ReadU16LE(fb, position));
  if constexpr (Reader == FieldReader::U32LE) return detail::Widened(ReadU32LE(fb, position));
  if constexpr (Reader == FieldReader::U32BE) return detail::Widened(ReadU32BE(fb, position));
  if constexpr (Reader == FieldReader::S16LETimes1000) {
    const auto raw = ReadS16LE(fb, position);
    if (!raw) return std::nullopt;
    return static_cast<double>(1000 * static_cast<std::int32_t>(*raw));
  }
}

inline std::optional<double> ReadRaw(const FrameBuffer& fb, FieldReader reader, int position) {
  switch (reader) {
    case FieldReader::U8: return ReadRawAs<FieldReader::U8>(fb, position);
    case FieldReader::S8: return ReadRawAs<FieldReader::S8>(fb, position);
    case FieldReader::S16LE: return ReadRawAs<FieldReader::S16LE>(fb, position);
    case FieldReader::U16LE: return ReadRawAs<FieldReader::U16LE>(fb, position);
    case FieldReader::U32LE: return ReadRawAs<FieldReader::U32LE>(fb, position);
    case FieldReader::U32BE: return ReadRawAs<FieldReader::U32BE>(fb, position);
    case FieldReader::S16LETimes1000: return ReadRawAs<FieldReader::S16LETimes1000>(fb, position);
  }
  return std::nullopt;
}

// gain * raw + offset: two roundings, never fused into one.
inline std::optional<double> ReadRow(const FrameBuffer& fb, const FieldRow& row) {
  const auto raw = ReadRaw(fb, row.reader, row.position);
  if (!raw) return std::nullopt;
  return row.gain * *raw + row.offset;
}

template <typename Record>
void ApplyRows(const FrameBuffer& fb, std::span<const FieldRow> rows, Record& rec) {
  for (const FieldRow& row : rows) StoreIf(rec.Slot(row.slot), ReadRow(fb, row));
}

// ApplyRows over a layout known when the program is built, unrolled and in
// line: each row's reader, position and factors are constants, so a row
// costs a load, a product and a sum. The decoders run it for every record the window's
// statistics and alarms see.
template <FieldRow Row>
[[gnu::always_inline]] inline std::optional<double> ReadRowAs(const FrameBuffer& fb) {
  const auto raw = ReadRawAs<Row.reader>(fb, Row.position);
  if (!raw) return std::nullopt;
  return Row.gain * *raw + Row.offset;
}
template <FieldRow Row, typename Record>
[[gnu::always_inline]] inline void ApplyRow(const FrameBuffer& fb, Record& rec) {
  StoreIf(rec.Slot(Row.slot), ReadRowAs<Row>(fb));
}
template <const auto& Rows, typename Record>
void ApplyLayout(const FrameBuffer& fb, Record& rec) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (ApplyRow<Rows[I]>(fb, rec), ...);
  }(std::make_index_sequence<Rows.size()>{});
}

}  // namespace norvala
