#pragma once
// A second, deliberately plain reading of a KISS log, written straight from
// the framing rules: whole raw frames first, then de-escaping, then the packet
// tests on a model of the never-cleared 512-byte buffer. The core frames in
// one streaming pass with state carried between blocks; comparing the two
// finds the cases where that pass goes wrong.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace norvala::reference {

using Bytes = std::vector<std::uint8_t>;

// The raw (still escaped) frames: runs of bytes between two FENDs, non-empty.
inline std::vector<Bytes> RawFrames(const std::uint8_t* data, std::size_t n) {
  std::vector<Bytes> frames;
  std::size_t i = 0;
  while (i < n && data[i] != 0xC0) ++i;  // bytes before the first FEND belong to no frame
  while (i < n) {
    std::size_t j = i + 1;
    while (j < n && data[j] != 0xC0) ++j;
    if (j == n) break;  // no closing FEND: dropped
    if (j > i + 1) frames.emplace_back(data + i + 1, data + j);
    i = j;
  }
  return frames;
}

inline Bytes DeEscape(const Bytes& raw) {
  Bytes out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == 0xDB && i + 1 < raw.size() && raw[i + 1] == 0xDC) {
      out.push_back(0xC0);
      ++i;
    } else if (raw[i] == 0xDB && i + 1 < raw.size() && raw[i + 1] == 0xDD) {
      out.push_back(0xDB);
      ++i;
    } else {
      out.push_back(raw[i]);
    }
  }
  return out;
}

inline std::string HexDump(const std::uint8_t* bytes, std::size_t n) {
  std::string out;
  char b[4];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02X ", bytes[i]);
    out += b;
  }
  return out;
}

// A binary stamp (gr-satellites, SatNOGS): a timestamp frame of exactly nine
// bytes whose second and third bytes are 0 holds milliseconds since 1970,
// big-endian, in the last eight. Its time text is "DD-Mon-YYYY HH:MM:SS.cc
// UTC", hundredths cut. Worked out here by days from the civil calendar's
// rule (a 400-year era of 146,097 days), not by the library the core uses.
inline bool BinaryStampText(const Bytes& frame, std::string& text) {
  if (frame.size() != 9 || frame[1] != 0 || frame[2] != 0) return false;
  std::uint64_t ms = 0;
  for (std::size_t i = 1; i < 9; ++i) ms = ms << 8 | frame[i];
  const std::uint64_t days = ms / 86'400'000;
  const std::uint64_t inDay = ms % 86'400'000;
  // Days from 1 March of year 0, so that a leap day ends its year.
  const std::uint64_t z = days + 719'468;
  const std::uint64_t era = z / 146'097;
  const std::uint64_t doe = z - era * 146'097;
  const std::uint64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  const std::uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::uint64_t mp = (5 * doy + 2) / 153;
  const unsigned day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const unsigned month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  const std::uint64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char out[64];
  std::snprintf(out, sizeof out, "%02u-%s-%04llu %02u:%02u:%02u.%02u UTC", day, kMonths[month - 1],
                static_cast<unsigned long long>(year), static_cast<unsigned>(inDay / 3'600'000),
                static_cast<unsigned>(inDay / 60'000 % 60), static_cast<unsigned>(inDay / 1000 % 60),
                static_cast<unsigned>(inDay % 1000 / 10));
  text = out;
  return true;
}

// What one data frame should become.
struct DataFrame {
  std::string time;
  std::string dump;
  std::string tag;
};

struct Outcome {
  std::string timeText;
  std::vector<DataFrame> frames;
  std::int64_t eps = 0, com = 0, cdhs = 0, adcs = 0, cam = 0, tlm = 0;
  std::uint64_t longestFrame = 0;
};

// Decodes a log as one file, starting from the given time text and buffer.
inline Outcome Decode(const std::uint8_t* data, std::size_t n, std::string timeText,
                      std::array<std::uint8_t, 512>& buffer) {
  static constexpr std::array<std::array<std::uint8_t, 8>, 6> kIds{{
      {0x00, 0x06, 0x00, 0x7A, 0x02, 0x03, 0x00, 0x76},  // EPS (and COM-in-EPS)
      {0x02, 0x06, 0x00, 0x6E, 0x02, 0x01, 0x20, 0x6A},  // ADCS-A
      {0x02, 0x06, 0x00, 0x60, 0x02, 0x62, 0x20, 0x5C},  // ADCS-B
      {0x01, 0x06, 0x00, 0x19, 0x00, 0x05, 0x00, 0x15},  // COM
      {0x02, 0x06, 0x00, 0x1D, 0x02, 0x02, 0x20, 0x19},  // COM-2
      {0x02, 0x06, 0x00, 0x94, 0x02, 0x36, 0x20, 0x90},  // CDHS
  }};
  Outcome out;
  out.timeText = std::move(timeText);
  for (const Bytes& raw : RawFrames(data, n)) {
    const Bytes frame = DeEscape(raw);
    const std::size_t length = frame.size();
    out.longestFrame = std::max<std::uint64_t>(out.longestFrame, length);
    const std::size_t kept = std::min<std::size_t>(length, 512);
    std::copy_n(frame.begin(), kept, buffer.begin());
    const std::size_t last = std::min<std::size_t>(length - 1, 512);  // last position that counts
    if (frame[0] == 9) {
      if (BinaryStampText(frame, out.timeText)) continue;
      const std::string text(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(last));
      const std::size_t utc = text.find("UTC");
      out.timeText = (utc != std::string::npos && utc >= 24) ? text.substr(utc - 24, 27) : text;
      continue;
    }
    DataFrame df;
    df.time = out.timeText;
    const std::size_t payload = last >= 18 ? last - 17 : 0;
    df.dump = HexDump(buffer.data() + 17, payload);
    df.tag = "UNK";
    const auto ids = [&](std::size_t k) {
      return payload >= 8 && std::equal(kIds[k].begin(), kIds[k].end(), buffer.begin() + 17);
    };
    if (ids(0)) { df.tag = "EPS"; ++out.eps; }
    if (ids(1) || ids(2)) { df.tag = "ADC"; ++out.adcs; }
    if (ids(0)) { df.tag = "COM"; ++out.com; }
    if (ids(3) || ids(4)) { df.tag = "COM"; ++out.com; }
    if (ids(5)) { df.tag = "CDH"; ++out.cdhs; }
    if (buffer[17] == 2 && buffer[18] == 6 && buffer[21] == 2 && buffer[22] == 0x21) { df.tag = "TLM"; ++out.tlm; }
    if (payload >= 2 && buffer[17] == 5 && buffer[18] == 6) { df.tag = "CAM"; ++out.cam; }
    out.frames.push_back(std::move(df));
  }
  return out;
}

}  // namespace norvala::reference
