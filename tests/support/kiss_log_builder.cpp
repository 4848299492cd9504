/*
 * Builders for KISS logs in tests: fixed-size packet frames of each kind, camera chunks made from
 * raw groups or from 10-bit pixels, and KissLogBuilder. KissLogBuilder appends raw bytes, escaped
 * frames and timestamp frames to one byte vector, which WriteTo saves. TempDir gives each test its
 * own folder under the system temp directory and deletes the folder and its contents when the
 * object goes away.
 */
#include "support/kiss_log_builder.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "images/cam_decoder.h"

namespace norvala::test {

FrameBytes EpsFrame() { return FrameBytes::Packet(kEpsIds, 144); }
FrameBytes ComFrame() { return FrameBytes::Packet(kComIds, 47); }
FrameBytes Com2Frame() { return FrameBytes::Packet(kCom2Ids, 26); }
FrameBytes CdhsFrame() { return FrameBytes::Packet(kCdhsIds, 86); }
FrameBytes AdcsAFrame() { return FrameBytes::Packet(kAdcsAIds, 132); }
FrameBytes AdcsBFrame() { return FrameBytes::Packet(kAdcsBIds, 118); }
FrameBytes TlmFrame() { return FrameBytes::Packet(kTlmIds, 26); }

FrameBytes CamFrame(std::uint8_t slotId, std::uint32_t address, std::uint32_t length,
                    const std::array<std::uint8_t, 200>& groups) {
  // A camera packet is 235 bytes; PutCamChunk then fills in the slot, the address, the length and
  // the 200 group bytes.
  FrameBytes f = FrameBytes::Packet(kCamIds, 235);
  PutCamChunk(f, slotId, address, length, groups);
  return f;
}

FrameBytes CamFrameOfPixels(std::uint8_t slotId, std::uint32_t address, const std::array<std::uint16_t, 160>& pixels) {
  // 160 pixels of 10 bits make 1600 bits, exactly the 200 bytes of one chunk, so the length here
  // is always 200.
  return CamFrame(slotId, address, 200, PackCamGroups(pixels));
}

KissLogBuilder& KissLogBuilder::Raw(const Bytes& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

KissLogBuilder& KissLogBuilder::Frame(const Bytes& bytes) {
  AppendKissFrame(bytes_, bytes);
  return *this;
}

KissLogBuilder& KissLogBuilder::Timestamp(std::string_view text) {
  // Command byte 9 marks a timestamp frame; the closing 0x0A is the trailing byte that is not part
  // of the text.
  Bytes frame{9};
  frame.insert(frame.end(), text.begin(), text.end());
  frame.push_back(0x0A);
  return Frame(frame);
}

KissLogBuilder& KissLogBuilder::Utc(std::string_view time) {
  // 9, the 23-character stamp, " UTC": the time text becomes stamp + " UTC".
  std::string text(time);
  text += " UTC";
  return Timestamp(text);
}

std::filesystem::path KissLogBuilder::WriteTo(const std::filesystem::path& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
  // Returns the path so a test can pass it straight into a command line.
  return path;
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "norvala-test-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so the string's own writable buffer is passed, and
  // path_ takes the resulting name.
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Owner permissions are added back to the folder first, so remove_all can list and delete it
  // even after a test took them away; ec absorbs any errors.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

Bytes BinaryStampFrame(std::uint64_t millis) {
  Bytes frame{9};
  // Written big-endian, highest byte first: millis 1 gives 9, then seven zeros, then 1, nine bytes
  // in all.
  for (int shift = 56; shift >= 0; shift -= 8) frame.push_back(static_cast<std::uint8_t>(millis >> shift));
  return frame;
}

}  // namespace norvala::test
