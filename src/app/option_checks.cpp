/*
 * Reads command-line options strictly before CLI11 sees them. ParseRefusingEmptyValues attaches an
 * empty-value check to every option that takes a value, turns a trailing "--name=" into a name
 * followed by an empty argument so that check catches it, and hands CLI11 the arguments. DecimalIn
 * and WholeIn build validators that accept only plain decimal text in a range; both use
 * ParseDecimal or from_chars rather than CLI11's own number reading.
 */
#include "option_checks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/path_text.h"

namespace norvala {

void ParseRefusingEmptyValues(CLI::App& app, int argc, const char* const* argv) {
  // Built once and shared by every option; returning a non-empty string is how a CLI11 validator
  // reports failure.
  static const CLI::Validator notEmpty(
      [](std::string& value) { return value.empty() ? std::string("an empty value") : std::string(); }, "",
      "not empty");
  for (CLI::Option* option : app.get_options()) {
    // A type size of 0 marks a flag, which takes no value and so is left unchecked.
    if (option->get_type_size() > 0) option->check(notEmpty);
  }

  std::vector<std::string> args;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // From "--" on, arguments are positional, so a log named like "--x=" is passed through
    // unchanged.
    if (arg == "--") optionsEnded = true;
    // Only "--name=" itself: in "--json=out=" the value is "out=".
    if (!optionsEnded && arg.size() > 3 && arg.starts_with("--") && arg.find('=') == arg.size() - 1) {
      // "--json=" becomes "--json" and "", so the empty value is validated and refused instead of
      // CLI11 taking the next argument.
      args.push_back(arg.substr(0, arg.size() - 1));
      args.emplace_back();
    } else {
      args.push_back(arg);
    }
  }
  // CLI11 takes the arguments last first.
  app.parse(std::vector<std::string>(args.rbegin(), args.rend()));
}

namespace {

// A range's end as a user would write it: 86400, 0.001.
std::string NumberText(double v) {
  char text[32];
  // Whole values print without a fraction (86400 gives "86400"); others use %g (0.001 gives
  // "0.001"). The 1e15 bound keeps huge values from printing as long digit strings.
  std::snprintf(text, sizeof text, v == std::floor(v) && std::fabs(v) < 1e15 ? "%.0f" : "%g", v);
  return text;
}

}  // namespace

std::optional<double> ParseDecimal(std::string_view text) {
  // The digits are checked first: from_chars alone takes "inf", "nan" and "infinity".
  std::size_t i = 0;
  // The sign is skipped here and reapplied at the end, because from_chars refuses a leading "+".
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t numberStart = i;
  std::size_t digits = 0;
  const auto skipDigits = [&] {
    std::size_t n = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++n;
    return n;
  };
  digits += skipDigits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    digits += skipDigits();
  }
  // At least one digit is needed before or after the point: ".5" and "5." pass, "." and "-" do
  // not.
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // An exponent marker with no digits, as in "2e" or "2e+", is refused.
    if (skipDigits() == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  double v = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data() + numberStart, end, v);
  // An overflow such as "1e400" comes back as an error from from_chars and is refused.
  if (error != std::errc() || stop != end || !std::isfinite(v)) return std::nullopt;
  // For "-2e3", from_chars reads "2e3" as 2000 and the result is -2000.
  return text.front() == '-' ? -v : v;
}

CLI::Validator DecimalIn(double min, double max) {
  // The range text is built once and captured, so each check only parses and compares.
  const std::string range = NumberText(min) + " to " + NumberText(max);
  return CLI::Validator(
      [min, max, range](std::string& value) {
        const std::optional<double> v = ParseDecimal(value);
        if (!v || *v < min || *v > max) return "not a decimal number from " + range + ": " + PrintablePath(value);
        return std::string();
      },
      "", "decimal");
}

CLI::Validator WholeIn(std::uint64_t min, std::uint64_t max) {
  const std::string range = std::to_string(min) + " to " + std::to_string(max);
  return CLI::Validator(
      [min, max, range](std::string& value) {
        std::uint64_t v = 0;
        // One leading "+" is dropped; "-5" or "++5" then fail the digit test.
        const std::string_view text = std::string_view(value).substr(value.starts_with('+') ? 1 : 0);
        const char* end = text.data() + text.size();
        const bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
          return c >= '0' && c <= '9';
        });
        const auto [stop, error] = std::from_chars(text.data(), end, v);
        // An empty text, any non-digit, or a value past 2^64-1 (reported as out of range by
        // from_chars) gives the same message as a value outside min..max.
        if (!digits || error != std::errc() || stop != end || v < min || v > max) {
          return "not a whole number from " + range + ": " + PrintablePath(value);
        }
        // The value is rewritten in canonical form ("+010" becomes "10"), so CLI11 never sees a
        // leading zero it could read as octal.
        value = std::to_string(v);
        return std::string();
      },
      "", "whole");
}

}  // namespace norvala
