#pragma once
// File names, and any text from a file, a user or a server that a message
// quotes, as a terminal may show them: such text is bytes, and may hold
// control bytes that would set colours, move the cursor or forge lines.

#include <string>
#include <string_view>

namespace norvala {

// The path with every control byte (C0, DEL, and C1 whether raw or UTF-8
// encoded), every byte that is not part of valid UTF-8, and the backslash
// written as \xNN; the rest (printable ASCII and UTF-8) as it is.
std::string PrintableText(std::string_view text);
inline std::string PrintablePath(std::string_view path) { return PrintableText(path); }

}  // namespace norvala
