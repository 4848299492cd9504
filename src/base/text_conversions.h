#pragma once
// Texts the program shows: paths and single-byte texts as UTF-8, and numbers:
// the one hex writer (upper-case digits, as every dump, list and file of the
// program writes them), decimal digits with a least width, and bit texts.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace norvala {

inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// "XY": two hex digits of a byte.
inline char* WriteHex2(char* out, std::uint8_t b) {
  *out++ = kHexDigits[b >> 4];
  *out++ = kHexDigits[b & 15];
  return out;
}
std::string Hex2(std::uint8_t b);

// The hex dump of bytes: "XY " for each, so 3 * n characters.
inline char* WriteHexDump(char* out, const std::uint8_t* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    out = WriteHex2(out, bytes[i]);
    *out++ = ' ';
  }
  return out;
}
void AppendHexDump(std::string& out, const std::uint8_t* bytes, std::size_t n);

// A whole number in decimal digits, zero-padded to at least minDigits.
char* WriteDecimal(char* out, std::uint64_t v, int minDigits);
void AppendDecimal(std::string& out, std::uint64_t v, int minDigits);

// Eight binary digits, bit 7 first.
std::string Bits8(std::uint8_t b);

// A text of '0'/'1' characters, last character bit 0. Fails on any other
// character, or on a '1' beyond bit 31.
std::optional<std::int32_t> BitsToInt(std::string_view text);

// 2^i for i in 0..30 and the top bit for 31.
class PowerOfTwoTable {
 public:
  static std::optional<std::int32_t> Lookup(int i);
};

// A single-byte text as UTF-8, each byte the code point of the same value.
std::string Latin1ToUtf8(std::string_view text);

// A path as the user gave it in UTF-8 when it is well-formed UTF-8 (no
// overlong forms, surrogates or code points past U+10FFFF); otherwise every
// byte becomes one character, as Latin1ToUtf8 makes them.
std::string PathToUtf8(std::string_view path);

}  // namespace norvala
