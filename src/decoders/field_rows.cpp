/*
 * Reads one field from the frame by its reader kind and widens it to double, giving nothing when
 * the read fails.
 */
#include "decoders/field_rows.h"

namespace norvala {

namespace {

template <typename Read>
std::optional<double> Widened(const Read& read) {
  if (!read) return std::nullopt;
  return static_cast<double>(*read);
}

}  // namespace

std::optional<double> ReadRaw(const FrameBuffer& fb, FieldReader reader, int position) {
  switch (reader) {
    case FieldReader::U8: return Widened(ReadU8(fb, position));
    case FieldReader::S8: return Widened(ReadS8(fb, position));
    case FieldReader::S16LE: return Widened(ReadS16LE(fb, position));
    case FieldReader::U16LE: return Widened(ReadU16LE(fb, position));
    case FieldReader::U32LE: return Widened(ReadU32LE(fb, position));
    case FieldReader::U32BE: return Widened(ReadU32BE(fb, position));
    case FieldReader::S16LETimes1000: {
      const auto raw = ReadS16LE(fb, position);
      if (!raw) return std::nullopt;
      // The product is formed in 32 bits before any gain is applied, and it always fits: raw
      // -32768 gives -32,768,000, and raw -5 gives exactly -5000.
      return static_cast<double>(1000 * static_cast<std::int32_t>(*raw));
    }
  }
  // Reached only for a value outside the listed readers.
  return std::nullopt;
}

}  // namespace norvala
