/*
 * Turns a record value into a value box's text in one of the channel table's BoxFormat styles;
 * FormatBox picks the formatter, and FormatFixed2 rounds on the decimal digits the value prints
 * with rather than on its binary value.
 */
#include "decoders/box_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kiss/frame_buffer.h"

namespace norvala {

std::string FormatFixed2(double v) {
  // Infinities and NaN take std::to_string's text, without two decimals.
  if (!std::isfinite(v)) return std::to_string(v);
  // Decimal digits as the value prints with 15 significant digits: d.dddddddddddddd e X
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
  std::string digits;
  digits += buf[0];
  digits.append(buf + 2, 14);
  const int exponent = std::atoi(std::strchr(buf, 'e') + 1);
  // Value = 0.digits * 10^(exponent + 1). Keep the digits up to 10^-2.
  const int keep = exponent + 1 + 2;  // digits before the cut
  std::string kept;  // integer of value * 100, as decimal digits
  bool roundUp = false;
  // 123.455 prints as 1.23455000000000e+02: exponent 2, keep 5, kept "12345", next digit 5 rounds
  // to "12346", written "123.46". Below 0.001 keep is negative and gives 0.00; 0.005 gives keep 0
  // and rounds up to 0.01.
  if (keep <= 0) {
    kept = "0";
    roundUp = keep == 0 && digits[0] >= '5';
  } else {
    while (static_cast<int>(digits.size()) < keep) digits += '0';
    kept = digits.substr(0, static_cast<std::size_t>(keep));
    roundUp = keep < static_cast<int>(digits.size()) && digits[static_cast<std::size_t>(keep)] >= '5';
  }
  // Carries through trailing nines, adding a digit when all are nines: 9.995 keeps "999", becomes
  // "1000", written 10.00.
  if (roundUp) {
    int i = static_cast<int>(kept.size()) - 1;
    while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') kept[static_cast<std::size_t>(i--)] = '0';
    if (i < 0) kept.insert(kept.begin(), '1');
    else ++kept[static_cast<std::size_t>(i)];
  }
  while (kept.size() < 3) kept.insert(kept.begin(), '0');
  const std::size_t intDigits = kept.size() - 2;
  std::string intPart = kept.substr(0, intDigits);
  const std::size_t nz = intPart.find_first_not_of('0');
  intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
  // Zero and minus zero print without a sign.
  std::string out = std::signbit(v) && v != 0 ? "-" : "";
  out += intPart;
  out += '.';
  out += kept.substr(intDigits);
  return out;
}

std::string FormatWhole(double v) {
  const double r = std::nearbyint(v);  // default rounding: halves to even
  char buf[320];  // the largest double has 309 digits before the point
  // Minus zero, and values that round to it, print as "0".
  std::snprintf(buf, sizeof buf, "%.0f", r == 0 ? 0.0 : r);
  return buf;
}

std::string FormatPlain(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v == 0 ? 0.0 : v);
  return buf;
}

std::optional<std::string> FormatBits8(double v) {
  // The negated test also turns away NaN; fractions fail the floor test.
  if (!(v >= 0 && v <= 255) || v != std::floor(v)) return std::nullopt;
  return Bits8(static_cast<std::uint8_t>(v));
}

std::optional<std::string> FormatBox(BoxFormat format, double v) {
  switch (format) {
    case BoxFormat::Fixed2: return FormatFixed2(v);
    case BoxFormat::Whole: return FormatWhole(v);
    case BoxFormat::Plain: return FormatPlain(v);
    case BoxFormat::Bits8: return FormatBits8(v);
    case BoxFormat::None: return std::nullopt;
  }
  // Reached only by a value outside the five enumerators.
  return std::nullopt;
}

}  // namespace norvala
