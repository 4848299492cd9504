#pragma once
// The one rule for a CSV text cell: RFC 4180 quotes when it holds a comma, a
// quote or a line break, and a leading apostrophe, inside the quotes, when it
// starts with a character a spreadsheet takes as the start of a formula
// (=, +, -, @, TAB, CR), as OWASP advises. Numbers are written elsewhere and
// stay numbers.

#include <string>
#include <string_view>

namespace norvala {

inline bool CsvCellRunsAsFormula(char first) {
  return first == '=' || first == '+' || first == '-' || first == '@' || first == '\t' || first == '\r';
}

inline void AppendCsvText(std::string& out, std::string_view text) {
  const bool guard = !text.empty() && CsvCellRunsAsFormula(text.front());
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    if (guard) out += '\'';
    out += text;
    return;
  }
  out += '"';
  if (guard) out += '\'';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace norvala
