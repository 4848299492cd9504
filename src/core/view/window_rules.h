#pragma once
// Rules of the main window that need no window: the chart frame's caption,
// the value chart's row labels, the old open-file dialog's room for names,
// and twips. Plain C++, no Qt, so tests and fuzz targets can use them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace norvala {

// The window's positions and sizes are in twips, 15 to a screen pixel.
inline constexpr int kTwipsPerPixel = 15;
constexpr int Px(int twips) { return twips / kTwipsPerPixel; }

// The caption of Frame5 after selecting channel n (the unit, " CS" and "Temp" rules):
// caption [unit], the " CS" rule and the "Temp" rule. Single-byte text.
std::string ChartFrameCaption(int channel);

// Row label of record r in the value chart: characters 13 to 17 of its
// UtcText (as many as there are), or r when the UtcText is empty.
std::string ChartRowLabel(std::string_view utcText, std::int64_t record);

// The sun chart's time label for a record: its UtcText from the 12th character to the end.
std::string SunChartTimeLabel(std::string_view utcText);

// The old platform's open-file dialog had room for 2048 characters of names.
inline constexpr std::size_t kOldDialogRoom = 2048;
// The room a selection of full paths takes as the old dialog returned it:
// one file is its full path; several are the folder, then each name, each
// part followed by one separator. Characters are counted, not bytes (UTF-8
// paths). The folder is the first path's folder.
std::size_t OldDialogSelectionLength(const std::vector<std::string>& paths);
inline bool FitsOldDialogRoom(const std::vector<std::string>& paths) {
  return OldDialogSelectionLength(paths) <= kOldDialogRoom;
}

}  // namespace norvala
