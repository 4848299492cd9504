#pragma once
// The texts the value boxes show for a record value.

#include <optional>
#include <string>

#include "decoders/channel_table.h"

namespace norvala {

// "0.00": two decimals, rounded half away from zero on the value's 15
// significant decimal digits (as the value prints), minus sign for negatives.
std::string FormatFixed2(double v);
// Nearest whole number, halves to even.
std::string FormatWhole(double v);
// Up to 15 significant digits, no trailing zeros.
std::string FormatPlain(double v);
// Eight binary digits when v is a whole number 0..255, else nothing.
std::optional<std::string> FormatBits8(double v);

// The box text for v in a format, or nothing when the format cannot show it.
std::optional<std::string> FormatBox(BoxFormat format, double v);

}  // namespace norvala
