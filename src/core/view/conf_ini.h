#pragma once
// conf.ini, the settings file in the program's folder. Plain C++,
// no Qt, so that a fuzz target and the window share one parser.

#include <string>
#include <string_view>

#include "base/result.h"

namespace norvala {

struct ConfSettings {
  std::string imagePath;          // ImagePath: folder prefix of snapshots
  bool screenshotVisible = true;  // visibility of the snapshot button ("S")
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

struct LoadedConf {
  ConfSettings settings;
  // Failed, with "PATH: why", when a conf.ini that is there cannot be read
  // (a missing one is no failure: the defaults are what it would hold).
  Status status;
};

// Reads `programFolder`/conf.ini; a missing or unreadable file gives
// `defaults`. Only a regular file of at most kSmallFileLimit bytes is read.
LoadedConf LoadConfIni(const std::string& programFolder, ConfSettings defaults);

}  // namespace norvala
