/*
 * Builds window texts from plain strings and the channel table: a chart caption read from
 * ChannelTable, row and time labels cut at fixed positions of a UtcText, and the characters a file
 * selection would take in the old dialog. The functions share no state.
 */
#include "core/view/window_rules.h"

#include "base/text_util.h"
#include "decoders/channel_table.h"

namespace norvala {

namespace {

// ASCII-only case folding, tried at every start position; an empty needle matches any text, even
// an empty one.
bool ContainsIgnoringCase(std::string_view text, std::string_view needle) {
  auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
  if (needle.size() > text.size()) return false;
  for (std::size_t i = 0; i + needle.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < needle.size() && up(text[i + k]) == up(needle[k])) ++k;
    if (k == needle.size()) return true;
  }
  return false;
}

// Counts each byte that is not a UTF-8 continuation byte (10xxxxxx), so each encoded character
// counts once.
std::size_t Utf8Characters(std::string_view s) {
  std::size_t n = 0;
  for (const char c : s) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

}  // namespace

std::string ChartFrameCaption(int channel) {
  if (channel < 0 || channel >= kChannelCount) return {};
  const Channel& ch = ChannelTable[static_cast<std::size_t>(channel)];
  // A channel without a unit label (98) counts as one without a unit.
  const bool hasUnit = !ch.unit.empty() && ch.unitLabel != UnitLabel::Absent;
  std::string caption(ch.caption);
  if (hasUnit) {
    caption += " [";
    caption += ch.unit;
    caption += "]";
  }
  // Both rules rebuild from the bare caption, so the bracketed unit is dropped and a Temp match
  // overrides a CS one: channel 19 gives "Batt A Temperature (C)", not "Batt A Temp [C]".
  if (ContainsIgnoringCase(caption, " CS")) caption = ReplaceAll(ch.caption, "CS", "Current (mA)");
  if (ContainsIgnoringCase(caption, "Temp")) caption = ReplaceAll(ch.caption, "Temp", "Temperature (C)");
  return caption;
}

std::string ChartRowLabel(std::string_view utcText, std::int64_t record) {
  if (utcText.empty()) return std::to_string(record);
  if (utcText.size() < 13) return {};
  return std::string(utcText.substr(12, 5));
}

std::string SunChartTimeLabel(std::string_view utcText) {
  if (utcText.size() < 12) return {};
  return std::string(utcText.substr(11));
}

std::size_t OldDialogSelectionLength(const std::vector<std::string>& paths) {
  if (paths.empty()) return 0;
  if (paths.size() == 1) return Utf8Characters(paths.front());
  // For "/a/b.txt" and "/a/cc.txt": folder "/a" 2+1, names 5+1 and 6+1, 16 in all; a path without
  // "/" has an empty folder, one at the root the folder "/".
  auto folderOf = [](std::string_view p) -> std::string_view {
    const auto slash = p.find_last_of('/');
    if (slash == std::string_view::npos) return {};
    return slash == 0 ? p.substr(0, 1) : p.substr(0, slash);
  };
  auto nameOf = [](std::string_view p) -> std::string_view {
    const auto slash = p.find_last_of('/');
    return slash == std::string_view::npos ? p : p.substr(slash + 1);
  };
  std::size_t n = Utf8Characters(folderOf(paths.front())) + 1;
  for (const auto& p : paths) n += Utf8Characters(nameOf(p)) + 1;
  return n;
}

}  // namespace norvala
