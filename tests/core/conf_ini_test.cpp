// conf.ini: each case is a file text and the settings it gives.

#include <gtest/gtest.h>

#include <fstream>

#include "support/kiss_log_builder.h"
#include "core/view/conf_ini.h"

namespace norvala {
namespace {

// The settings every case starts from. A case whose text sets nothing expects exactly these back.
const ConfSettings kDefaults{"/opt/norvala/", true};

// One conf.ini text with the image path and screenshot flag it must give. The name feeds
// SCOPED_TRACE, so a failure names its case.
struct ConfCase {
  const char* name;
  const char* text;
  std::string imagePath;
  bool screenshotVisible;
};

// Shown by these cases: keys and YES match in any letter case, and spaces around key and value are
// dropped but a tab is kept, so "YES\t" is not YES. Any value but YES turns screenshots off. Only
// the first = splits a line, and a later line overrides an earlier one. # starts a comment only in
// the first column. CR, LF and CRLF all end a line. Unknown keys and HEXFILE change nothing.
const ConfCase kCases[] = {
    {"empty file", "", "/opt/norvala/", true},
    {"comment hides a SCREENSHOT line", "#SCREENSHOT=NO\r\n", "/opt/norvala/", true},
    {"comment whatever follows", "#\r\n#IMAGE_PATH=/x/\r\n", "/opt/norvala/", true},
    {"blanks before # make no comment: key '#SCREENSHOT' matches nothing", "  #SCREENSHOT=NO\r\n",
     "/opt/norvala/", true},
    {"screenshot yes", "SCREENSHOT=YES\r\n", "/opt/norvala/", true},
    {"screenshot no", "SCREENSHOT=NO\r\n", "/opt/norvala/", false},
    {"lower-case key and value with blanks", "  screenshot =  yes \r\n", "/opt/norvala/", true},
    {"mixed case", "ScreenShot=Yes\r\n", "/opt/norvala/", true},
    {"Y is not YES", "SCREENSHOT=Y\r\n", "/opt/norvala/", false},
    {"last line wins", "SCREENSHOT=NO\r\nSCREENSHOT=YES\r\n", "/opt/norvala/", true},
    {"last line wins the other way", "SCREENSHOT=YES\r\nSCREENSHOT=NO\r\n", "/opt/norvala/", false},
    {"image path keeps its letters (mended)", "IMAGE_PATH=/home/Ann/Shots/\r\n", "/home/Ann/Shots/", true},
    {"image path key in any case", "image_path = /data/Pics/ \r\n", "/data/Pics/", true},
    {"image path without separator taken unchanged", "IMAGE_PATH=/data/pics\r\n", "/data/pics", true},
    {"only the first = splits", "IMAGE_PATH=A=B\r\n", "A=B", true},
    {"empty value", "IMAGE_PATH=\r\n", "", true},
    {"HEXFILE has no effect", "HEXFILE=YES\r\nHEXFILE=NO\r\n", "/opt/norvala/", true},
    {"unknown keys ignored", "COLOR=RED\r\nIMAGEPATH=/x/\r\n", "/opt/norvala/", true},
    {"line without = skipped", "SCREENSHOT\r\nIMAGE_PATH=/p/\r\n", "/p/", true},
    {"blank-only line skipped", "   \r\nSCREENSHOT=NO\r\n", "/opt/norvala/", false},
    {"LF line ends", "SCREENSHOT=NO\nIMAGE_PATH=/q/\n", "/q/", false},
    {"CR line ends", "SCREENSHOT=NO\rIMAGE_PATH=/r/\r", "/r/", false},
    {"no line end after the last line", "SCREENSHOT=NO", "/opt/norvala/", false},
    {"tab is no blank", "SCREENSHOT=YES\t\r\n", "/opt/norvala/", false},
};

// Each text is parsed on its own from kDefaults, so no case carries settings into the next.
TEST(ConfIni, Cases) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const ConfSettings s = ParseConfIni(c.text, kDefaults);
    EXPECT_EQ(s.imagePath, c.imagePath);
    EXPECT_EQ(s.screenshotVisible, c.screenshotVisible);
  }
}

TEST(ConfIni, DefaultsAreTheProgramFolderAndSeparator) {
  // The default image path is the folder with "/" appended.
  const ConfSettings s = DefaultConfSettings("/usr/lib/norvala");
  EXPECT_EQ(s.imagePath, "/usr/lib/norvala/");
  EXPECT_TRUE(s.screenshotVisible);
}

TEST(ConfIni, MissingFileGivesDefaults) {
  test::TempDir dir;
  // The fresh temporary folder holds no conf.ini, so the settings must equal the defaults passed
  // in.
  const ConfSettings s = LoadConfIni(dir.path().string(), DefaultConfSettings(dir.path().string())).settings;
  EXPECT_EQ(s.imagePath, dir.path().string() + "/");
  EXPECT_TRUE(s.screenshotVisible);
}

TEST(ConfIni, FileInTheProgramFolderIsRead) {
  test::TempDir dir;
  // Binary mode keeps the CRLF ends as written. Lower-case "no" still turns screenshots off.
  std::ofstream(dir / "conf.ini", std::ios::binary) << "# settings\r\nSCREENSHOT=no\r\nIMAGE_PATH=/Shots/\r\n";
  const ConfSettings s = LoadConfIni(dir.path().string(), DefaultConfSettings(dir.path().string())).settings;
  EXPECT_EQ(s.imagePath, "/Shots/");
  EXPECT_FALSE(s.screenshotVisible);
}

}  // namespace
}  // namespace norvala
