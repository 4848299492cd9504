/*
 * Reads conf.ini text line by line into ConfSettings. ParseConfIni splits the text at CR, LF or CR
 * LF and hands each line to ApplyLine, which acts only on IMAGE_PATH and SCREENSHOT, so a later
 * line with the same key overwrites an earlier one. LoadConfIni builds the path from the program
 * folder. It treats a missing file as the defaults with no failure, and reports any other read
 * error with the path in front.
 */
#include "core/view/conf_ini.h"

#include <cerrno>

#include "base/read_file.h"
#include "base/text_util.h"

namespace norvala {

namespace {

// The old platform's Trim: blanks only, not tabs.
std::string_view TrimBlanks(std::string_view s) { return TrimOf(s, " "); }

// ASCII letters only: the keys and "YES" are ASCII.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only a to z are upper-cased; every other byte, UTF-8 included, must match exactly.
    auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

void ApplyLine(std::string_view line, ConfSettings& s) {
  if (line.empty() || line.front() == '#') return;
  const auto eq = line.find('=');
  if (eq == std::string_view::npos) return;
  const std::string_view key = TrimBlanks(line.substr(0, eq));
  const std::string_view value = TrimBlanks(line.substr(eq + 1));
  if (EqualsIgnoringCase(key, "IMAGE_PATH")) {
    s.imagePath.assign(value);
  } else if (EqualsIgnoringCase(key, "SCREENSHOT")) {
    // Any value other than YES in some letter case, an empty value included, hides the button.
    s.screenshotVisible = EqualsIgnoringCase(value, "YES");
  }
  // HEXFILE is accepted and has no effect; other keys are ignored.
}

}  // namespace

ConfSettings ParseConfIni(std::string_view text, ConfSettings defaults) {
  ConfSettings s = std::move(defaults);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    ApplyLine(text.substr(start, end - start), s);
    // A CR followed directly by LF counts as one line end, while a lone CR or LF ends a line on
    // its own, so "a\r\rb" yields an empty line between a and b.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return s;
}

ConfSettings DefaultConfSettings(const std::string& programFolder) {
  ConfSettings s;
  s.imagePath = programFolder;
  if (s.imagePath.empty() || s.imagePath.back() != '/') s.imagePath += '/';
  s.screenshotVisible = true;
  return s;
}

LoadedConf LoadConfIni(const std::string& programFolder, ConfSettings defaults) {
  std::string path = programFolder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += "conf.ini";
  const Result<std::string> file = ReadSmallFile(path);
  if (!file.ok()) {
    if (file.errnum() == ENOENT) return {std::move(defaults), Status()};
    return {std::move(defaults), Failure{path + ": " + file.error(), file.errnum()}};
  }
  return {ParseConfIni(file.value(), std::move(defaults)), Status()};
}

}  // namespace norvala
