#pragma once
// The one writer of a hex dump line, for the hex dump list, its filter and
// the JSON: the tag, "|", the frame number (at least three digits), ": ", the
// payload's hex dump and CR LF.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace norvala {

// Characters the prefix of a line with this tag can take at most.
constexpr std::size_t HexDumpPrefixRoom(std::string_view tag) { return tag.size() + 24; }

// "TAG|NNN: "
char* WriteHexDumpPrefix(char* out, std::string_view tag, std::uint64_t number);

inline char* WriteLineEnd(char* out) {
  *out++ = '\r';
  *out++ = '\n';
  return out;
}

void AppendHexDumpLine(std::string& out, std::string_view tag, std::uint64_t number, const std::uint8_t* payload,
                       std::size_t length);

}  // namespace norvala
