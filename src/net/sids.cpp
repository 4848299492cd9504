#include "net/sids.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <span>

#include "core/decode/time_text.h"
#include "kiss/frame_buffer.h"
#include "kiss/time_stamp.h"

namespace norvala {

std::optional<std::uint64_t> TimeTextMillis(std::string_view timeText) {
  const auto time = ParseTimeText(timeText);
  if (!time || time->seconds < 0) return std::nullopt;
  // The fraction as written, so that no rounding of the double moves it.
  std::uint64_t fraction = 0;
  const auto dot = time->iso.find('.');
  if (dot != std::string::npos) {
    int digits = 0;
    for (std::size_t i = dot + 1; i < time->iso.size() && digits < 3; ++i) {
      const char c = time->iso[i];
      if (c < '0' || c > '9') break;
      fraction = fraction * 10 + static_cast<std::uint64_t>(c - '0');
      ++digits;
    }
    for (; digits < 3; ++digits) fraction *= 10;
  }
  return static_cast<std::uint64_t>(std::floor(time->seconds)) * 1000 + fraction;
}

std::string IsoMillis(std::uint64_t millis) {
  const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03uZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<unsigned>(millis % 1000));
  return text;
}

std::string SidsPayload(const SidsFrame& frame) {
  std::string payload(8, '\0');
  for (int i = 0; i < 8; ++i) payload[static_cast<std::size_t>(i)] = static_cast<char>(frame.millis >> (56 - 8 * i));
  payload += frame.bytes;
  return payload;
}

std::optional<SidsFrame> ReadSidsPayload(std::string_view payload) {
  if (payload.size() < 8) return std::nullopt;
  SidsFrame frame;
  for (int i = 0; i < 8; ++i) frame.millis = frame.millis << 8 | static_cast<unsigned char>(payload[static_cast<std::size_t>(i)]);
  frame.bytes.assign(payload.substr(8));
  return frame;
}

std::string UrlEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string SidsForm(const Station& station, const SidsFrame& frame, std::string_view version) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(2 * frame.bytes.size());
  for (unsigned char c : frame.bytes) {
    hex += kHex[c >> 4];
    hex += kHex[c & 15];
  }
  std::string form;
  form += "noradID=" + UrlEncode(station.noradId);
  form += "&source=" + UrlEncode(station.callsign);
  form += "&timestamp=" + UrlEncode(IsoMillis(frame.millis));
  form += "&frame=" + hex;
  form += "&locator=longLat";
  form += "&longitude=" + UrlEncode(SidsLongitude(station.longitude.value_or(0)));
  form += "&latitude=" + UrlEncode(SidsLatitude(station.latitude.value_or(0)));
  form += "&version=" + UrlEncode(version);
  return form;
}

RequestShape SidsRequestShape(const std::string& url, const Station& station, const std::string& version) {
  RequestShape shape;
  shape.url = url;
  shape.headers = {"Content-Type: application/x-www-form-urlencoded"};
  shape.body = [station, version](const std::vector<std::string_view>& payloads) {
    const auto frame = ReadSidsPayload(payloads.front());
    return frame ? SidsForm(station, *frame, version) : std::string();
  };
  // A frame of 1 to 512 bytes behind a time: what the sink queues.
  shape.valid = [](std::string_view payload) {
    const auto frame = ReadSidsPayload(payload);
    return frame && !frame->bytes.empty() && frame->bytes.size() <= 512;
  };
  return shape;
}

void StampMillis::OnStamp(const RecordPlace& at, const FrameSeen& frame) {
  const std::size_t stored = static_cast<std::size_t>(std::min<std::uint64_t>(frame.length, FrameBuffer::kLast));
  binaryMillis_ = BinaryStampMillis(std::span<const std::uint8_t>(frame.head, stored));
  binaryText_.assign(at.timeText);
}

std::optional<std::uint64_t> StampMillis::Of(std::string_view timeText) const {
  if (binaryMillis_ && timeText == binaryText_) return binaryMillis_;
  return TimeTextMillis(timeText);
}

void SidsFrameSink::OnFileStart(std::string_view /*path*/) {
  seen_.clear();
  seenTimeText_.clear();
}

void SidsFrameSink::OnFrame(const RecordPlace& at, const FrameSeen& frame) {
  if (frame.timestamp) {
    stamps_.OnStamp(at, frame);
    return;
  }
  const std::optional<std::uint64_t> millis = stamps_.Of(at.timeText);
  if (!millis) {
    ++withoutTime_;
    return;
  }
  if (frame.length > FrameBuffer::kLast) {
    ++tooLong_;
    return;
  }
  if (frame.length <= 1) {
    ++empty_;
    return;
  }
  // Within 512 bytes here: the whole frame.
  const auto stored = static_cast<std::size_t>(frame.length);
  SidsFrame sids;
  sids.millis = *millis;
  sids.bytes.assign(reinterpret_cast<const char*>(frame.head) + 1, stored - 1);
  const FrameId pair = IdHasher().AddNumber(at.timeText.size()).Add(at.timeText).Add(sids.bytes).Id();
  if (at.timeText != seenTimeText_) {
    seen_.clear();
    seenTimeText_.assign(at.timeText);
  }
  const std::uint64_t occurrence = seen_[pair]++;
  const FrameId id = IdHasher().AddNumber(at.timeText.size()).Add(at.timeText).Add(sids.bytes).AddNumber(occurrence).Id();
  take_(id, sids);
}

}  // namespace norvala
