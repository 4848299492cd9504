#pragma once
// The one row shape of every packet layout and the one loop that applies a
// layout: slot := gain * reader(position) + offset, for each row in order.
// A row whose reader fails leaves its slot as it was.

#include <cstdint>
#include <optional>
#include <span>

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

// The raw reading of a row's reader, widened; empty when it fails. In line,
// as the readers are: it runs for every field of every record.
inline std::optional<double> ReadRaw(const FrameBuffer& fb, FieldReader reader, int position) {
  switch (reader) {
    case FieldReader::U8: return detail::Widened(ReadU8(fb, position));
    case FieldReader::S8: return detail::Widened(ReadS8(fb, position));
    case FieldReader::S16LE: return detail::Widened(ReadS16LE(fb, position));
    case FieldReader::U16LE: return detail::Widened(ReadU16LE(fb, position));
    case FieldReader::U32LE: return detail::Widened(ReadU32LE(fb, position));
    case FieldReader::U32BE: return detail::Widened(ReadU32BE(fb, position));
    case FieldReader::S16LETimes1000: {
      const auto raw = ReadS16LE(fb, position);
      if (!raw) return std::nullopt;
      return static_cast<double>(1000 * static_cast<std::int32_t>(*raw));
    }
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

}  // namespace norvala
