// Rules of the window that need no window: captions, row labels, the old
// dialog's room for names.

#include <gtest/gtest.h>

#include "decoders/channel_table.h"
#include "core/view/window_rules.h"

namespace norvala {
namespace {

// Each pair is a channel number and the exact caption expected for it; channel 0 gives "TIME"
// while 98 gives "Time", and channels 78 and 79 are told apart only by their "#1" and "#2"
// suffixes.
TEST(ChartFrameCaption, Rules) {
  const std::pair<int, const char*> cases[] = {
      {3, "MPB >1230 [V]"},          {5, "3V3 A Curr [mA]"},     {19, "Batt A Temperature (C)"},
      {23, "Batt B Temperature (C)"}, {51, "Bootcount"},          {52, "Power fwd [mW]"},
      {55, "COM Temperature (C)"},    {67, "Ext RTC Temperature (C)"}, {78, "Temperature (C) #1"},
      {79, "Temperature (C) #2"},     {80, "x axis [\xB0/s]"},    {92, "x axis"},
      {98, "Time"},                   {0, "TIME"},                {49, "XA Reg Batt"},
  };
  for (const auto& [channel, caption] : cases) EXPECT_EQ(ChartFrameCaption(channel), caption) << channel;
}

// Every channel of ChannelTable is checked, so a caption that is added later and contains "Current
// (mA)" fails here with its number.
TEST(ChartFrameCaption, NoCaptionOfTheTableHitsTheCsRule) {
  for (const Channel& ch : ChannelTable) {
    EXPECT_EQ(ChartFrameCaption(ch.number).find("Current (mA)"), std::string::npos) << ch.number;
  }
}

// The label is taken from characters 13 to 17, which are indices 12 to 16, so for "15-Nov-2014
// 10:23:45.67 UTC" it is "10:23".
TEST(ChartRowLabel, CharactersThirteenToSeventeenOrTheRecordNumber) {
  EXPECT_EQ(ChartRowLabel("15-Nov-2014 10:23:45.67 UTC", 7), "10:23");
  // Only an empty time text falls back to the record number; a text shorter than 13 characters
  // gives an empty label instead.
  EXPECT_EQ(ChartRowLabel("", 7), "7");
  EXPECT_EQ(ChartRowLabel("short", 7), "");
  EXPECT_EQ(ChartRowLabel("15-Nov-2014 10:2", 7), "10:2");
  // "15-Nov-2014 1" has exactly 13 characters, so its one character past index 11 is the label, as
  // far as it goes.
  EXPECT_EQ(ChartRowLabel("15-Nov-2014 1", 1), "1");
}

// Everything from index 11 onward, the blank included, is kept; an 11-character text gives an
// empty label.
TEST(SunChartTimeLabel, FromTheTwelfthCharacter) {
  EXPECT_EQ(SunChartTimeLabel("15-Nov-2014 10:23:45.67 UTC"), " 10:23:45.67 UTC");
  EXPECT_EQ(SunChartTimeLabel("15-Nov-2014"), "");
  EXPECT_EQ(SunChartTimeLabel("15-Nov-2014 "), " ");
}

// A single file counts as its own full path, so "/logs/a.kss" is 11 characters; 2048 characters
// fit the room and 2049 do not.
TEST(OldDialogRoom, OneFileIsItsFullPath) {
  EXPECT_EQ(OldDialogSelectionLength({"/logs/a.kss"}), 11u);
  EXPECT_TRUE(FitsOldDialogRoom({"/" + std::string(2047, 'a')}));
  EXPECT_FALSE(FitsOldDialogRoom({"/" + std::string(2048, 'a')}));
  EXPECT_EQ(OldDialogSelectionLength({}), 0u);
}

TEST(OldDialogRoom, SeveralFilesAreTheFolderThenEachNameWithSeparators) {
  // "/logs" NUL "a.kss" NUL "bb.kss" NUL
  EXPECT_EQ(OldDialogSelectionLength({"/logs/a.kss", "/logs/bb.kss"}), 6u + 6u + 7u);
  // For "/a.kss" and "/b.kss" the folder is "/" plus a NUL, which makes 2, and each name is 5
  // characters plus a NUL, which makes 6.
  EXPECT_EQ(OldDialogSelectionLength({"/a.kss", "/b.kss"}), 2u + 6u + 6u);
  // Characters, not bytes: "ä" counts once.
  EXPECT_EQ(OldDialogSelectionLength({"/l\xC3\xA4/a.kss", "/l\xC3\xA4/b.kss"}), 4u + 6u + 6u);
}

}  // namespace
}  // namespace norvala
