#include "support/kiss_log_builder.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace norvala::test {

FrameBytes FrameBytes::Packet(const Identifiers& ids, std::size_t length) {
  FrameBytes f(length);
  for (std::size_t i = 0; i < ids.size() && 18 + i <= length; ++i) f.Set(static_cast<int>(18 + i), ids[i]);
  return f;
}

FrameBytes& FrameBytes::Set(int position, std::uint8_t b) {
  if (position < 1) throw std::out_of_range("frame positions start at 1");
  if (static_cast<std::size_t>(position) > bytes_.size()) bytes_.resize(static_cast<std::size_t>(position), 0);
  bytes_[static_cast<std::size_t>(position - 1)] = b;
  return *this;
}

FrameBytes& FrameBytes::Put(int position, std::initializer_list<std::uint8_t> bytes) {
  for (const auto b : bytes) Set(position++, b);
  return *this;
}

FrameBytes& FrameBytes::S16LE(int position, std::int16_t v) { return U16LE(position, static_cast<std::uint16_t>(v)); }

FrameBytes& FrameBytes::U16LE(int position, std::uint16_t v) {
  return Set(position, static_cast<std::uint8_t>(v & 0xFF)).Set(position + 1, static_cast<std::uint8_t>(v >> 8));
}

FrameBytes& FrameBytes::U32LE(int position, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) Set(position + i, static_cast<std::uint8_t>(v >> (8 * i)));
  return *this;
}

FrameBytes& FrameBytes::U32BE(int position, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) Set(position + i, static_cast<std::uint8_t>(v >> (8 * (3 - i))));
  return *this;
}

FrameBytes EpsFrame() { return FrameBytes::Packet(kEpsIds, 144); }
FrameBytes ComFrame() { return FrameBytes::Packet(kComIds, 47); }
FrameBytes Com2Frame() { return FrameBytes::Packet(kCom2Ids, 26); }
FrameBytes CdhsFrame() { return FrameBytes::Packet(kCdhsIds, 86); }
FrameBytes AdcsAFrame() { return FrameBytes::Packet(kAdcsAIds, 132); }
FrameBytes AdcsBFrame() { return FrameBytes::Packet(kAdcsBIds, 118); }
FrameBytes TlmFrame() { return FrameBytes::Packet(kTlmIds, 26); }

FrameBytes CamFrame(std::uint8_t slotId, std::uint32_t address, std::uint32_t length,
                    const std::array<std::uint8_t, 200>& groups) {
  FrameBytes f(235);
  f.Put(18, {0x05, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
  f.Set(26, slotId).U32LE(27, address).U32LE(31, length);
  for (std::size_t i = 0; i < groups.size(); ++i) f.Set(35 + static_cast<int>(i), groups[i]);
  return f;
}

FrameBytes CamFrameOfPixels(std::uint8_t slotId, std::uint32_t address, const std::array<std::uint16_t, 160>& pixels) {
  std::array<std::uint8_t, 200> groups{};
  for (std::size_t g = 0; g < 40; ++g) {
    std::uint64_t bits = 0;
    for (std::size_t k = 0; k < 4; ++k) bits = (bits << 10) | (pixels[4 * g + k] & 0x3FF);
    for (std::size_t i = 0; i < 5; ++i) groups[5 * g + i] = static_cast<std::uint8_t>(bits >> (8 * (4 - i)));
  }
  return CamFrame(slotId, address, 200, groups);
}

Bytes Escape(const Bytes& bytes) {
  Bytes out;
  out.reserve(bytes.size() + 8);
  for (const auto b : bytes) {
    if (b == 0xC0) {
      out.push_back(0xDB);
      out.push_back(0xDC);
    } else if (b == 0xDB) {
      out.push_back(0xDB);
      out.push_back(0xDD);
    } else {
      out.push_back(b);
    }
  }
  return out;
}

KissLogBuilder& KissLogBuilder::Raw(const Bytes& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

KissLogBuilder& KissLogBuilder::Frame(const Bytes& bytes) {
  bytes_.push_back(0xC0);
  const Bytes escaped = Escape(bytes);
  bytes_.insert(bytes_.end(), escaped.begin(), escaped.end());
  bytes_.push_back(0xC0);
  return *this;
}

KissLogBuilder& KissLogBuilder::Timestamp(std::string_view text) {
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
  return path;
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "norvala-test-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

}  // namespace norvala::test
