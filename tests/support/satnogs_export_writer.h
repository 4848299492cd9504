#pragma once
// SatNOGS DB's frame exports written by our own code, for tests: one frame a
// line, "YYYY-MM-DD HH:MM:SS|HEX" (the time in UTC to the second, the frame's
// bytes after the KISS command byte in upper-case hex), newest first, as the
// DB lists a satellite's frames.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/kiss_log_builder.h"
#include "support/test_http_server.h"

namespace norvala::test {

// "2024-03-14 09:41:07|86A24040..." without a line end.
std::string ExportLine(std::string_view time, std::span<const std::uint8_t> bytes);

// Lines in the order given, each ended by `end` ("\n" or "\r\n").
class SatnogsExportBuilder {
 public:
  explicit SatnogsExportBuilder(std::string end = "\n") : end_(std::move(end)) {}
  SatnogsExportBuilder& Line(std::string_view time, std::span<const std::uint8_t> bytes);
  // Any text, as it stands, and the line end.
  SatnogsExportBuilder& Text(std::string_view line);
  // Bytes as they stand, no line end.
  SatnogsExportBuilder& Raw(std::string_view bytes);
  const std::string& text() const { return text_; }

 private:
  std::string end_;
  std::string text_;
};

// A pass written both ways: as an export, and as the KISS log it must read
// as, each frame behind a text stamp of its time with hundredths ".00".
struct ExportedPass {
  struct Frame {
    std::string time;  // "2024-03-14 09:41:07"
    Bytes bytes;       // the whole frame, its command byte (0) first
  };
  std::vector<Frame> frames;  // oldest first

  ExportedPass& Add(std::string time, Bytes bytes) {
    frames.push_back({std::move(time), std::move(bytes)});
    return *this;
  }
  // The lines newest first (or oldest first), each ended by `end`.
  std::string Export(bool newestFirst = true, const std::string& end = "\n") const;
  KissLogBuilder Kiss() const;
};

// "2024-03-14 09:41:07" as a station log's stamp, "14-Mar-2024 09:41:07.00".
std::string StampOfExportTime(std::string_view time);

// What a SiDS server was sent (the forms' `timestamp` and `frame`) as the
// DB exports it: newest first by timestamp, and of forms with the same
// timestamp the one received last first, so that reading the lines from the
// last gives the order they came in.
std::string SatnogsExportOf(const std::vector<HttpSeen>& requests);

}  // namespace norvala::test
