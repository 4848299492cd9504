/*
 * Writes and reads the SatNOGS export text format for tests. ExportLine turns a time and bytes
 * into one "time|HEX" line, and SatnogsExportBuilder joins such lines with a chosen line end.
 * ExportedPass renders one pass both as an export and as a KISS log with matching text stamps.
 * SatnogsExportOf works the other way, from a test server's record: it decodes each form body with
 * FormFields and UrlDecode, then sorts the frames into export order.
 */
#include "support/satnogs_export_writer.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>

namespace norvala::test {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  throw std::runtime_error(std::string("not a hex digit in a form: ") + c);
}

std::string UrlDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A '%' followed by fewer than two characters is copied as it stands; "%41" becomes 'A', and
    // '+' becomes a space.
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

std::map<std::string, std::string> FormFields(std::string_view body) {
  std::map<std::string, std::string> fields;
  while (!body.empty()) {
    const std::size_t amp = body.find('&');
    const std::string_view pair = body.substr(0, amp);
    const std::size_t eq = pair.find('=');
    // A pair without '=' maps its key to ""; when a key appears twice, its last value wins.
    fields[UrlDecode(pair.substr(0, eq))] = eq == std::string_view::npos ? "" : UrlDecode(pair.substr(eq + 1));
    body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
  }
  return fields;
}

}  // namespace

std::string ExportLine(std::string_view time, std::span<const std::uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string line(time);
  line += '|';
  for (const std::uint8_t b : bytes) {
    // High nibble first, then low: byte 0x86 gives "86".
    line += kHex[b >> 4];
    line += kHex[b & 15];
  }
  return line;
}

SatnogsExportBuilder& SatnogsExportBuilder::Line(std::string_view time, std::span<const std::uint8_t> bytes) {
  text_ += ExportLine(time, bytes);
  text_ += end_;
  return *this;
}

SatnogsExportBuilder& SatnogsExportBuilder::Text(std::string_view line) {
  text_ += line;
  text_ += end_;
  return *this;
}

SatnogsExportBuilder& SatnogsExportBuilder::Raw(std::string_view bytes) {
  text_ += bytes;
  return *this;
}

std::string StampOfExportTime(std::string_view time) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Relies on the fixed layout "YYYY-MM-DD HH:MM:SS": "2024-03-14 09:41:07" gives month 3, so the
  // result is "14-Mar-2024 09:41:07.00".
  const int month = std::stoi(std::string(time.substr(5, 2)));
  return std::string(time.substr(8, 2)) + "-" + kMonths[month - 1] + "-" + std::string(time.substr(0, 4)) + " " +
         std::string(time.substr(11, 8)) + ".00";
}

std::string ExportedPass::Export(bool newestFirst, const std::string& end) const {
  SatnogsExportBuilder out(end);
  for (std::size_t k = 0; k < frames.size(); ++k) {
    const Frame& f = frames[newestFirst ? frames.size() - 1 - k : k];
    // subspan(1) drops the KISS command byte, which the export leaves out.
    out.Line(f.time, std::span<const std::uint8_t>(f.bytes).subspan(1));
  }
  return out.text();
}

KissLogBuilder ExportedPass::Kiss() const {
  KissLogBuilder log;
  // Each frame, oldest first, follows its own text stamp.
  for (const Frame& f : frames) log.Utc(StampOfExportTime(f.time)).Frame(f.bytes);
  return log;
}

std::string SatnogsExportOf(const std::vector<HttpSeen>& requests) {
  struct Received {
    std::string timestamp;  // "2024-03-14T09:41:07.080Z"
    std::string frame;
    std::size_t arrival;
  };
  std::vector<Received> frames;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    auto fields = FormFields(requests[i].body);
    const std::string& t = fields["timestamp"];
    // A SiDS timestamp is 24 characters, "YYYY-MM-DDTHH:MM:SS.mmmZ"; a form with anything else
    // throws.
    if (t.size() != 24 || t[10] != 'T' || t[23] != 'Z') throw std::runtime_error("no SiDS timestamp in " + requests[i].body);
    frames.push_back({t, fields["frame"], i});
  }
  // The same width everywhere: text order is time order.
  std::sort(frames.begin(), frames.end(), [](const Received& a, const Received& b) {
    // Sorts newest first; for equal timestamps, the later arrival comes first.
    return a.timestamp != b.timestamp ? a.timestamp > b.timestamp : a.arrival > b.arrival;
  });
  std::string text;
  for (const Received& f : frames) {
    // Keeps the date and the time to the second, so "2024-03-14T09:41:07.080Z" becomes "2024-03-14
    // 09:41:07"; the frame field goes in as the form decoded it.
    text += f.timestamp.substr(0, 10) + ' ' + f.timestamp.substr(11, 8) + '|' + f.frame + '\n';
  }
  return text;
}

}  // namespace norvala::test
