#pragma once

#include <CLI/CLI.hpp>

namespace norvala {

// Parses the command line as CLI::App::parse does, except that every option
// taking a value (a FILE, DIR, HOST:PORT, number or log) refuses an empty one
// as a usage error: "--csv $UNSET" is a slip of the shell, not a request.
// "--json=" counts as an empty value too, where CLI11 alone would take the
// next argument (a log) as the file to write. Throws what parse throws.
void ParseRefusingEmptyValues(CLI::App& app, int argc, const char* const* argv);

}  // namespace norvala
