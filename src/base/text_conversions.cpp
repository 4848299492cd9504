/*
 * Produces display text: digit writers that fill caller buffers, with string wrappers on top; bit
 * strings read through a table of powers of two; and Latin-1 to UTF-8 conversion, which a path
 * gets only when it is not already valid UTF-8.
 */
#include "base/text_conversions.h"

namespace norvala {

std::string Hex2(std::uint8_t b) {
  std::string text(2, '0');
  WriteHex2(text.data(), b);
  return text;
}

void AppendHexDump(std::string& out, const std::uint8_t* bytes, std::size_t n) {
  const std::size_t at = out.size();
  // Grows the string first, then writes its 3 * n characters in place.
  out.resize(at + 3 * n);
  WriteHexDump(out.data() + at, bytes, n);
}

char* WriteDecimal(char* out, std::uint64_t v, int minDigits) {
  char digits[24];
  int n = 0;
  // Digits come out lowest first and are reversed on copying: 42 with minDigits 4 gives 2, 4, 0,
  // 0, written as 0042.
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n < minDigits) digits[n++] = '0';
  while (n > 0) *out++ = digits[--n];
  return out;
}

void AppendDecimal(std::string& out, std::uint64_t v, int minDigits) {
  char text[24];
  // Capped at 20, the most digits a 64-bit value has, so the 24-byte buffer holds any result.
  out.append(text, WriteDecimal(text, v, minDigits < 20 ? minDigits : 20));
}

std::string Bits8(std::uint8_t b) {
  std::string text;
  text.reserve(8);
  for (unsigned mask = 128; mask != 0; mask >>= 1) text.push_back((b & mask) == mask ? '1' : '0');
  return text;
}

namespace {

constexpr std::array<std::int32_t, 32> kPowersOfTwo = [] {
  std::array<std::int32_t, 32> p{};
  p[0] = 1;
  for (std::size_t k = 1; k <= 30; ++k) p[k] = 2 * p[k - 1];
  p[31] = static_cast<std::int32_t>(0x80000000u);
  return p;
}();

}  // namespace

std::optional<std::int32_t> PowerOfTwoTable::Lookup(int i) {
  if (i < 0 || i > 31) return std::nullopt;
  return kPowersOfTwo[static_cast<std::size_t>(i)];
}

std::optional<std::int32_t> BitsToInt(std::string_view text) {
  std::int32_t result = 0;
  int k = 0;
  // Reads from the last character up: 101 sets bits 0 and 2, giving 5; an empty text gives 0.
  for (auto it = text.rbegin(); it != text.rend(); ++it, ++k) {
    if (*it == '0') continue;
    if (*it != '1') return std::nullopt;
    const auto bit = PowerOfTwoTable::Lookup(k);
    if (!bit) return std::nullopt;
    result |= *bit;
  }
  return result;
}

std::string Latin1ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else {
      // 0xE9 becomes 0xC3 0xA9: the top two bits go in the first byte, the low six in the second.
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

std::string PathToUtf8(std::string_view path) {
  // Well-formed UTF-8 stays as it is.
  std::size_t i = 0;
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(path[k]); };
  while (i < path.size()) {
    const unsigned char b = byte(i);
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      n = 1, cp = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 2, cp = b & 0x0Fu;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 3, cp = b & 0x07u;
    } else {
      // Any byte that cannot lead a sequence sends the whole path, valid parts included, through
      // Latin1ToUtf8.
      return Latin1ToUtf8(path);
    }
    for (std::size_t k = 1; k <= n; ++k) {
      if (i + k >= path.size() || (byte(i + k) & 0xC0) != 0x80) return Latin1ToUtf8(path);
      cp = (cp << 6) | (byte(i + k) & 0x3Fu);
    }
    // Overlong forms fail here: E0 80 80 decodes to 0, under the least value of 0x800 for three
    // bytes.
    const std::uint32_t least = n == 1 ? 0x80 : n == 2 ? 0x800 : 0x10000;
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return Latin1ToUtf8(path);
    i += n + 1;
  }
  return std::string(path);
}

}  // namespace norvala
