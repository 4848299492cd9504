#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <string_view>

namespace norvala {

// Parses the command line as CLI::App::parse does, except that every option
// taking a value (a FILE, DIR, HOST:PORT, number or log) refuses an empty one
// as a usage error: "--csv $UNSET" is a slip of the shell, not a request.
// "--json=" counts as an empty value too, where CLI11 alone would take the
// next argument (a log) as the file to write. Throws what parse throws.
void ParseRefusingEmptyValues(CLI::App& app, int argc, const char* const* argv);

// A number as a user writes it in decimal: an optional sign, digits with an
// optional fraction, an optional exponent ("60", "0.25", "-1", "2e3"). Hex,
// "inf", "nan", a number past what a double holds, and any other text are
// none.
std::optional<double> ParseDecimal(std::string_view text);

// The checks of the options that take a number: every number is decimal,
// finite and in its range, or the run is a usage error naming the option
// ("--sids-wait: not a decimal number from 0 to 86400: nan"). CLI11 alone
// would take "nan", "inf" and hex, and read "010" as octal.
CLI::Validator DecimalIn(double min, double max);
// A whole number in decimal digits, a "+" before them allowed; given to an
// option with ->transform, which hands CLI11 the number without leading
// zeros.
CLI::Validator WholeIn(std::uint64_t min, std::uint64_t max);

}  // namespace norvala
