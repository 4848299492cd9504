/*
 * Writes a hex dump line into a char buffer in three steps: the prefix, the dump, then CR LF.
 * AppendHexDumpLine sizes the string for the longest possible line and then trims it.
 */
#include "core/decode/hexdump_line.h"

#include <algorithm>

#include "base/text_conversions.h"

namespace norvala {

char* WriteHexDumpPrefix(char* out, std::string_view tag, std::uint64_t number) {
  out = std::copy(tag.begin(), tag.end(), out);
  *out++ = '|';
  out = WriteDecimal(out, number, 3);
  *out++ = ':';
  *out++ = ' ';
  return out;
}

void AppendHexDumpLine(std::string& out, std::string_view tag, std::uint64_t number, const std::uint8_t* payload,
                       std::size_t length) {
  const std::size_t at = out.size();
  // The reserved space is the prefix room plus three characters per byte plus CR LF. For example,
  // tag "EPS" with 10 bytes reserves 3+24+30+2 = 59.
  out.resize(at + HexDumpPrefixRoom(tag) + 3 * length + 2);
  char* o = WriteHexDumpPrefix(out.data() + at, tag, number);
  o = WriteHexDump(o, payload, length);
  o = WriteLineEnd(o);
  // This trims the string to what was written, since the prefix rarely fills its room.
  out.resize(static_cast<std::size_t>(o - out.data()));
}

}  // namespace norvala
