// The log reader: DecodeLogFile and the per-frame work of the core.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "decoders/adcs_decoders.h"
#include "decoders/com_cdhs_decoders.h"
#include "decoders/eps_decoder.h"
#include "decoders/packet_ids.h"
#include "images/cam_decoder.h"
#include "core/decoder_core.h"
#include "core/hexdump_matcher.h"
#include "kiss/kiss_framer.h"

namespace norvala {

namespace {

constexpr int kPayloadFirst = 18;
constexpr std::size_t kReadBlock = std::size_t{1} << 20;

struct IdentifierTest {
  const PacketIdentifiers& ids;
  PacketTag tag;
  void (*decode)(PacketContext&);
};

// Tests 1 to 7, in the order they run; a frame may match several. ID1 and ID2
// equal the two texts exactly when the payload holds at least the eight
// identifier bytes and they are these, so the bytes are compared directly.
constexpr std::array<IdentifierTest, 7> kIdentifierTests{{
    {kEpsIds, PacketTag::Eps, DecodeEpsPacket},
    {kAdcsAIds, PacketTag::Adc, DecodeAdcsAPacket},
    {kAdcsBIds, PacketTag::Adc, DecodeAdcsBPacket},
    {kEpsIds, PacketTag::Com, DecodeComInEpsPacket},
    {kComIds, PacketTag::Com, DecodeComPacket},
    {kCom2Ids, PacketTag::Com, DecodeCom2Packet},
    {kCdhsIds, PacketTag::Cdh, DecodeCdhsPacket},
}};

void AppendHex(std::string& out, const char* bytes, std::size_t n) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const std::size_t at = out.size();
  out.resize(at + 3 * n);
  char* o = out.data() + at;
  for (std::size_t i = 0; i < n; ++i) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    *o++ = kDigits[b >> 4];
    *o++ = kDigits[b & 15];
    *o++ = ' ';
  }
}

}  // namespace

std::string_view PacketTagText(PacketTag tag) {
  static constexpr std::array<std::string_view, 7> kTexts{"UNK", "EPS", "ADC", "COM", "CDH", "TLM", "CAM"};
  return kTexts[static_cast<std::size_t>(tag)];
}

FileResult DecoderCore::DecodeLogFile(const std::string& path) {
  FileResult result;
  framesInFile_ = 0;
  observer_->BusyPointer(true);
  observer_->LetEventsRun();

  // Without blocking: a FIFO that no one writes to must not hold the batch up.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st {};
  if (fd < 0) {
    result = {false, std::strerror(errno), 0};
  } else if (::fstat(fd, &st) != 0) {
    result = {false, std::strerror(errno), 0};
  } else if (!S_ISREG(st.st_mode)) {
    // Only a regular file has an end: a device such as /dev/zero never would.
    result = {false, S_ISDIR(st.st_mode) ? "is a folder" : "not a regular file", 0};
  } else {
    observer_->ProgressStart(static_cast<std::uint64_t>(st.st_size));
    progress_ = 0;
    KissFramer framer;
    std::vector<std::uint8_t> block(kReadBlock);
    for (;;) {
      const ssize_t got = ::read(fd, block.data(), block.size());
      if (got < 0) {
        if (errno == EINTR) continue;
        result.readable = false;
        result.error = std::strerror(errno);
        break;
      }
      if (got == 0) break;
      result.bytes += static_cast<std::uint64_t>(got);
      framer.Feed(block.data(), static_cast<std::size_t>(got),
                  [this](const std::uint8_t* head, std::uint64_t length) { HandleFrame(head, length); });
    }
  }
  if (fd >= 0) ::close(fd);
  ShowFileSummary();
  return result;
}

void DecoderCore::DecodeLogBytes(const std::uint8_t* data, std::size_t n) {
  framesInFile_ = 0;
  observer_->BusyPointer(true);
  observer_->LetEventsRun();
  observer_->ProgressStart(n);
  progress_ = 0;
  KissFramer framer;
  framer.Feed(data, n, [this](const std::uint8_t* head, std::uint64_t length) { HandleFrame(head, length); });
  ShowFileSummary();
}

void DecoderCore::HandleFrame(const std::uint8_t* bytes, std::uint64_t length) {
  // Only this frame's bytes reach the buffer, and never more than 512 of them,
  // however long the frame.
  frame_.Store(bytes, static_cast<std::size_t>(std::min<std::uint64_t>(length, FrameBuffer::kLast)));
  if (bytes[0] == 9) {
    HandleTimestamp(length);
  } else {
    HandleDataFrame(length);
  }
}

void DecoderCore::HandleTimestamp(std::uint64_t length) {
  const auto textLength = static_cast<std::size_t>(std::min<std::uint64_t>(length - 1, FrameBuffer::kLast));
  const auto* bytes = reinterpret_cast<const char*>(frame_.Bytes().data());
  const std::string_view text(bytes, textLength);
  const std::size_t utc = text.find("UTC");
  // "UTC" at character 25 or later: keep the 24 characters before it and "UTC".
  if (utc != std::string_view::npos && utc >= 24) {
    timeText_.assign(text.substr(utc - 24, 27));
  } else {
    timeText_.assign(text);
  }
  timeListed_ = false;
  progress_ += length;
  observer_->ProgressValue(progress_);
}

void DecoderCore::HandleDataFrame(std::uint64_t length) {
  ++framesInFile_;
  const auto last = static_cast<int>(std::min<std::uint64_t>(length - 1, FrameBuffer::kLast));
  const std::size_t payloadLength = last >= kPayloadFirst ? static_cast<std::size_t>(last - kPayloadFirst + 1) : 0;
  const char* payload = reinterpret_cast<const char*>(frame_.Bytes().data()) + (kPayloadFirst - 1);

  PacketTag tag = PacketTag::Unk;

  progress_ += length;
  observer_->ProgressValue(progress_);

  PacketContext ctx{frame_, timeText_, records_};
  for (const auto& test : kIdentifierTests) {
    if (payloadLength >= test.ids.size() && std::memcmp(payload, test.ids.data(), test.ids.size()) == 0) {
      tag = test.tag;
      test.decode(ctx);
    }
  }
  const auto& fb = frame_.Bytes();
  if (fb[17] == 0x02 && fb[18] == 0x06 && fb[21] == 0x02 && fb[22] == 0x21) {
    tag = PacketTag::Tlm;
    // ID1 and ID2 are pieces of the payload dump (characters 1-11 and 13-23).
    std::string head;
    AppendHex(head, payload, std::min<std::size_t>(payloadLength, 8));
    const std::string_view dumpHead(head);
    const std::string_view id1 = dumpHead.substr(0, 11);
    const std::string_view id2 = dumpHead.size() >= 13 ? dumpHead.substr(12, 11) : std::string_view{};
    std::string line = timeText_;
    line += " | tlm on request | frame: ";
    line += id1;
    line += " | cmd: ";
    line += id2;
    outputs_.Append(line);
  }
  // ID1 begins with "05 06": the payload's first two bytes.
  if (payloadLength >= 2 && payload[0] == 0x05 && payload[1] == 0x06) {
    tag = PacketTag::Cam;
    DecodeCamPacket(frame_, records_.CamCount, images_, outputs_);
  }

  if (!timeListed_) {
    timePool_.Append(timeText_);
    timeListed_ = true;
  }
  FrameEntry entry{};
  entry.payloadOffset = payloads_.Append(payload, payloadLength);
  entry.number = static_cast<std::uint64_t>(framesInFile_);
  entry.timeIndex = static_cast<std::uint32_t>(timePool_.size() - 1);
  entry.payloadLength = static_cast<std::uint16_t>(payloadLength);
  entry.tag = tag;
  hexDump_.push_back(frames_.size());
  frames_.push_back(entry);
}

void DecoderCore::AppendPayloadDump(std::size_t i, std::string& out) const {
  const FrameEntry& e = frames_[i];
  AppendHex(out, payloads_.At(e.payloadOffset), e.payloadLength);
}

std::string DecoderCore::PayloadDumpOf(std::size_t i) const {
  std::string out;
  AppendPayloadDump(i, out);
  return out;
}

void DecoderCore::AppendHexDumpLine(std::size_t row, std::string& out) const {
  const std::size_t i = static_cast<std::size_t>(hexDump_[row]);
  const FrameEntry& e = frames_[i];
  out += PacketTagText(e.tag);
  out += '|';
  char number[32];
  std::snprintf(number, sizeof number, "%03llu", static_cast<unsigned long long>(e.number));
  out += number;
  out += ": ";
  AppendPayloadDump(i, out);
  out += "\r\n";
}

std::string DecoderCore::HexDumpLine(std::size_t row) const {
  std::string out;
  AppendHexDumpLine(row, out);
  return out;
}

void DecoderCore::FilterHexDump(std::string_view needle) {
  // An empty text is in every line; the matcher reads the frames' bytes
  // directly, so a million lines are never written out as text.
  if (needle.empty()) return;
  const HexDumpMatcher matcher(needle);
  std::size_t kept = 0;
  for (std::size_t row = 0; row < hexDump_.size(); ++row) {
    const std::uint64_t i = hexDump_[row];
    const FrameEntry& e = frames_[static_cast<std::size_t>(i)];
    const auto* payload = reinterpret_cast<const std::uint8_t*>(payloads_.At(e.payloadOffset));
    if (matcher.Matches(PacketTagText(e.tag), e.number, payload, e.payloadLength)) hexDump_[kept++] = i;
  }
  hexDump_.truncate(kept);
}

}  // namespace norvala
