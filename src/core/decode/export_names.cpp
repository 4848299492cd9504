/*
 * Builds the names and texts that every export writes: channel export names taken from
 * ChannelTable, the 24 sun value names, record kind names, a tab-separated channel table, and
 * numbers and strings formatted for CSV and JSON. Both name lists are built on the first call and
 * kept in function-local statics. WriteChannelTable takes its names from ChannelExportName, and
 * AppendJsonNumber formats through AppendNumber.
 */
#include "core/decode/export_names.h"

#include <charconv>
#include <cmath>
#include <map>
#include <vector>

#include "base/text_conversions.h"
#include "decoders/value_id.h"

namespace norvala {

namespace {

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The first pass builds every name and counts how often each one occurs. The second pass appends
// the channel number to each name that occurs more than once. For example, two channels named
// "Temp [C]" at 5 and 9 become "Temp [C] (ch 5)" and "Temp [C] (ch 9)". Entry 0 stays empty.
std::vector<std::string> MakeChannelNames() {
  std::vector<std::string> names(kChannelCount);
  std::map<std::string, int> uses;
  for (int ch = 1; ch < kChannelCount; ++ch) {
    const Channel& c = ChannelTable[static_cast<std::size_t>(ch)];
    std::string name(Trimmed(c.frame));
    // The space goes in only when there is a panel, so a channel with an empty frame gets just its
    // caption.
    if (!name.empty()) name += ' ';
    name += Trimmed(c.caption);
    if (!c.unit.empty()) {
      name += " [";
      name += c.unit;
      name += ']';
    }
    names[static_cast<std::size_t>(ch)] = Latin1ToUtf8(name);
    // Names are counted after conversion, so duplicates are judged on the final UTF-8 text.
    ++uses[names[static_cast<std::size_t>(ch)]];
  }
  for (int ch = 1; ch < kChannelCount; ++ch) {
    auto& name = names[static_cast<std::size_t>(ch)];
    if (uses[name] > 1) name += " (ch " + std::to_string(ch) + ")";
  }
  return names;
}

}  // namespace

void AppendUnsigned(std::string& out, std::uint64_t v) {
  // 24 characters hold the 20 digits of the largest uint64, so to_chars always fits and r.ptr
  // marks the end of the digits.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

const std::string& ChannelExportName(int channel) {
  // Out-of-range channels, including 0, get one shared empty string, so the returned reference
  // always stays valid.
  static const std::vector<std::string> names = MakeChannelNames();
  static const std::string none;
  if (channel < 1 || channel >= kChannelCount) return none;
  return names[static_cast<std::size_t>(channel)];
}

const std::string& SunExportName(int i) {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (int k = 1; k <= 24; ++k) n.push_back("Sun " + std::to_string(k));
    return n;
  }();
  // The caller must keep i in 0..23.
  return names[static_cast<std::size_t>(i)];
}

std::string_view RecordKindName(RecordKind kind) {
  switch (kind) {
    case RecordKind::Eps: return "eps";
    case RecordKind::Com: return "com";
    case RecordKind::Cdhs: return "cdhs";
    case RecordKind::Adcs: return "adcs";
  }
  // This line is reached only for a value outside the four enumerators.
  return "";
}

void WriteChannelTable(std::ostream& out) {
  out << "number\tname\tunit\tkind\tpanel\tfield\n";
  for (int ch = 1; ch < kChannelCount; ++ch) {
    const Channel& c = ChannelTable[static_cast<std::size_t>(ch)];
    // The field column is ValueIdentifier of the deduplicated export name, so it carries any " (ch
    // N)" suffix.
    out << ch << '\t' << ChannelExportName(ch) << '\t' << Latin1ToUtf8(c.unit) << '\t' << RecordKindName(c.kind)
        << '\t' << Latin1ToUtf8(Trimmed(c.frame)) << '\t' << ValueIdentifier(ChannelExportName(ch)) << '\n';
  }
}

void AppendNumber(std::string& out, double v) {
  // NaN and infinity append nothing. Otherwise to_chars without a format writes the shortest text
  // that reads back exactly.
  if (!std::isfinite(v)) return;
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

std::string JsonString(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (const char ch : text) {
    // The cast to unsigned keeps bytes above 0x7F out of the c < 0x20 test, so UTF-8 bytes pass
    // through unchanged.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHexDigits[c >> 4];
          out += kHexDigits[c & 15];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

void AppendJsonNumber(std::string& out, double v) {
  if (std::isfinite(v)) {
    AppendNumber(out, v);
  } else {
    out += "null";
  }
}

}  // namespace norvala
