/*
 * Turns arbitrary bytes into text a terminal shows as written. ASCII passes unless it is a control
 * byte or a backslash, and multibyte input passes only when Utf8Length accepts a whole sequence.
 * Everything else goes through Escape as \xNN.
 */
#include "base/path_text.h"

#include <cstdint>

namespace norvala {

namespace {

void Escape(std::string& out, std::uint8_t b) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += "\\x";
  out += kDigits[b >> 4];
  out += kDigits[b & 15];
}

// Length of the valid UTF-8 sequence at s[i], 0 when there is none.
std::size_t Utf8Length(std::string_view s, std::size_t i, std::uint32_t& cp) {
  const auto b0 = static_cast<std::uint8_t>(s[i]);
  std::size_t n;
  std::uint32_t min;
  // Lead bytes C0 and C1 are rejected here, since they could only begin overlong two-byte forms.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<std::uint8_t>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

std::string PrintableText(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size();) {
    const auto b = static_cast<std::uint8_t>(path[i]);
    if (b < 0x80) {
      if (b < 0x20 || b == 0x7F || b == '\\') {
        Escape(out, b);
      } else {
        out += static_cast<char>(b);
      }
      ++i;
      continue;
    }
    std::uint32_t cp = 0;
    const std::size_t n = Utf8Length(path, i, cp);
    // C1 controls arrive as C2 80 to C2 9F. For example, C2 85 becomes \xC2\x85, and a lone FF
    // that begins no sequence becomes \xFF.
    if (n == 0 || (cp >= 0x80 && cp < 0xA0)) {
      // Bytes of a C1 control too: escaped one by one.
      const std::size_t bytes = n == 0 ? 1 : n;
      for (std::size_t k = 0; k < bytes; ++k) Escape(out, static_cast<std::uint8_t>(path[i + k]));
      i += bytes;
      continue;
    }
    out.append(path.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace norvala
