#pragma once
// conf.ini, the settings file in the program's folder. Plain C++,
// no Qt, so that a fuzz target and the window share one parser.

#include <string>
#include <string_view>

namespace norvala {

struct ConfSettings {
  std::string imagePath;          // ImagePath: folder prefix of snapshots
  bool screenshotVisible = true;  // visibility of Command2 ("S")
};

// Applies every line of a conf.ini text, in file order, to `defaults` and
// returns the result. Lines end in CR LF, LF or CR. A line that is empty or
// whose first character is "#" is skipped (blanks before "#" make no
// comment); a line without "=" is skipped. The key is the text before the
// first "=", the value the text after it, both without surrounding blanks.
// Keys and the value "YES" match in any letter case. Mended for case-
// sensitive file systems: the IMAGE_PATH value keeps its letters as written
// (the old program upper-cased the whole line, path included).
ConfSettings ParseConfIni(std::string_view text, ConfSettings defaults);

// The defaults of start-up: ImagePath is the program's folder followed by
// "/", and the "S" button is shown.
ConfSettings DefaultConfSettings(const std::string& programFolder);

// Reads `programFolder`/conf.ini; a missing or unreadable file gives `defaults`.
ConfSettings LoadConfIni(const std::string& programFolder, ConfSettings defaults);

}  // namespace norvala
