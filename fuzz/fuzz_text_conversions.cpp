// The text conversions: BitsToInt on any text, the box formats on any
// double (NaN, infinities, subnormals and huge values included), Hex2 and
// Bits8 on every byte the input holds. Each result is read back and must
// give the value it was made from.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "decoders/box_format.h"
#include "fuzz_check.h"
#include "kiss/frame_buffer.h"

namespace {

using namespace norvala;

// BitsToInt as its rule reads: '0' and '1' only, a '1' at most at bit 31.
std::optional<std::int32_t> BitsRule(std::string_view text) {
  std::uint32_t v = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char c = text[text.size() - 1 - k];
    if (c == '0') continue;
    if (c != '1' || k > 31) return std::nullopt;
    v |= std::uint32_t{1} << k;
  }
  return static_cast<std::int32_t>(v);
}

void CheckFixed2(double v, const std::string& s) {
  if (!std::isfinite(v)) return;
  // An optional minus, at least one digit, a point and exactly two digits.
  std::size_t i = s[0] == '-' ? 1 : 0;
  const std::size_t point = s.find('.');
  FUZZ_CHECK(point != std::string::npos && point > i && point + 3 == s.size());
  for (; i < s.size(); ++i) FUZZ_CHECK(i == point || (s[i] >= '0' && s[i] <= '9'));
  FUZZ_CHECK((s[0] == '-') == (v < 0));
  if (std::fabs(v) < 1e12) {
    // Within half a hundredth, plus the slack of rounding on 15 digits.
    const double back = std::strtod(s.c_str(), nullptr);
    FUZZ_CHECK(std::fabs(back - v) <= 0.005 + std::fabs(v) * 1e-14);
  }
}

void CheckWhole(double v, const std::string& s) {
  if (!std::isfinite(v)) return;
  const double back = std::strtod(s.c_str(), nullptr);
  FUZZ_CHECK(back == std::nearbyint(v) || (back == 0 && std::nearbyint(v) == 0));
  FUZZ_CHECK(s != "-0");
}

void CheckPlain(double v, const std::string& s) {
  if (!std::isfinite(v)) return;
  // Read back wider: 15 digits of the largest doubles round past their range.
  const long double back = std::strtold(s.c_str(), nullptr);
  FUZZ_CHECK(std::fabs(back - v) <= std::fabs(static_cast<long double>(v)) * 1e-14L);
}

void CheckBits8(double v, const std::optional<std::string>& s) {
  const bool byte = v >= 0 && v <= 255 && v == std::floor(v);
  FUZZ_CHECK(s.has_value() == byte);
  if (!byte) return;
  FUZZ_CHECK(s->size() == 8);
  FUZZ_CHECK(BitsToInt(*s) == static_cast<std::int32_t>(v));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  FUZZ_CHECK(BitsToInt(text) == BitsRule(text));

  for (std::size_t i = 0; i < size; ++i) {
    const std::string hex = Hex2(data[i]);
    FUZZ_CHECK(hex.size() == 2 && std::strtoul(hex.c_str(), nullptr, 16) == data[i]);
    FUZZ_CHECK(hex.find_first_not_of("0123456789ABCDEF") == std::string::npos);
    const std::string bits = Bits8(data[i]);
    FUZZ_CHECK(bits.size() == 8 && BitsToInt(bits) == data[i]);
  }

  // Every 8 bytes are one double, as the box formats may meet it.
  for (std::size_t at = 0; at + 8 <= size; at += 8) {
    double v;
    std::memcpy(&v, data + at, 8);
    FUZZ_CHECK(!FormatBox(BoxFormat::None, v).has_value());
    const auto fixed = FormatBox(BoxFormat::Fixed2, v);
    const auto whole = FormatBox(BoxFormat::Whole, v);
    const auto plain = FormatBox(BoxFormat::Plain, v);
    FUZZ_CHECK(fixed && whole && plain);
    CheckFixed2(v, *fixed);
    CheckWhole(v, *whole);
    CheckPlain(v, *plain);
    CheckBits8(v, FormatBox(BoxFormat::Bits8, v));
  }
  return 0;
}
