#pragma once
// Builds KISS logs byte by byte for tests through the one KISS writer: frames
// are escaped and wrapped in FENDs, data frames are laid out by 1-based frame
// positions.

#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "decoders/packet_ids.h"
#include "kiss/kiss_writer.h"

namespace norvala::test {

using Bytes = std::vector<std::uint8_t>;

// Identifier bytes of frame positions 18 to 25 (kEpsIds and the others come
// with the core).
using Identifiers = PacketIdentifiers;
using norvala::kAdcsAIds;
using norvala::kAdcsBIds;
using norvala::kCdhsIds;
using norvala::kCom2Ids;
using norvala::kComIds;
using norvala::kEpsIds;
using norvala::kTlmIds;

// The de-escaped bytes of one frame, written by 1-based position.
using norvala::FrameBytes;

// Packets with room for every field their decoder reads, plus the trailing byte.
FrameBytes EpsFrame();     // 144 bytes
FrameBytes ComFrame();     // 47 bytes
FrameBytes Com2Frame();    // 26 bytes
FrameBytes CdhsFrame();    // 86 bytes
FrameBytes AdcsAFrame();   // 132 bytes
FrameBytes AdcsBFrame();   // 118 bytes
FrameBytes TlmFrame();     // 26 bytes
// A camera chunk: slot id, address, length and 40 groups of five bytes.
FrameBytes CamFrame(std::uint8_t slotId, std::uint32_t address, std::uint32_t length = 200,
                    const std::array<std::uint8_t, 200>& groups = {});
// A camera chunk whose 160 pixels are given as 10-bit values.
FrameBytes CamFrameOfPixels(std::uint8_t slotId, std::uint32_t address, const std::array<std::uint16_t, 160>& pixels);

// A gr-satellites binary stamp: command byte 9, then the milliseconds since
// 1970 in eight big-endian bytes.
Bytes BinaryStampFrame(std::uint64_t millis);

class KissLogBuilder {
 public:
  // Bytes as they stand, no FEND and no escaping.
  KissLogBuilder& Raw(const Bytes& bytes);
  KissLogBuilder& Raw(std::initializer_list<std::uint8_t> bytes) { return Raw(Bytes(bytes)); }
  // FEND, the escaped bytes, FEND.
  KissLogBuilder& Frame(const Bytes& bytes);
  KissLogBuilder& Frame(const FrameBytes& frame) { return Frame(frame.bytes()); }
  // A timestamp frame: 9, the text, and one trailing byte that is not part of it.
  KissLogBuilder& Timestamp(std::string_view text);
  // A timestamp frame that sets the time text to stamp + " UTC"; a stamp of
  // 23 characters, e.g. Utc("15-Nov-2014 10:23:45.67"), puts "UTC" at 25.
  KissLogBuilder& Utc(std::string_view time);

  const Bytes& bytes() const { return bytes_; }
  // Writes the log and returns its path.
  std::filesystem::path WriteTo(const std::filesystem::path& path) const;

 private:
  Bytes bytes_;
};

// A fresh empty folder for one test, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace norvala::test
