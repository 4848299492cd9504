#pragma once
// SiDS forwarding: each data frame with a readable time becomes one form,
// identified by its time text, its bytes and which occurrence of that pair
// it is within the run of frames that share its time text.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/decode/decoder_core.h"
#include "net/forwarder.h"
#include "net/outbox.h"
#include "orbit/station.h"

namespace norvala {

// A frame's time in milliseconds since 1970: a text stamp's fraction as
// written (hundredths), or nothing when the text does not read as a time.
std::optional<std::uint64_t> TimeTextMillis(std::string_view timeText);
// "2024-03-14T09:41:07.080Z".
std::string IsoMillis(std::uint64_t millis);

// The milliseconds of what follows each stamp: a binary stamp's own while
// its time text holds, else the text's hundredths.
class StampMillis {
 public:
  // Every timestamp frame, as the decoder hands it on.
  void OnStamp(const RecordPlace& at, const FrameSeen& frame);
  std::optional<std::uint64_t> Of(std::string_view timeText) const;

 private:
  std::optional<std::uint64_t> binaryMillis_;  // of the last stamp, when it was binary
  std::string binaryText_;                     // the time text that stamp made
};

// What the outbox keeps of a frame: its time and its bytes after the KISS
// command byte.
struct SidsFrame {
  std::uint64_t millis = 0;
  std::string bytes;
};
std::string SidsPayload(const SidsFrame& frame);
std::optional<SidsFrame> ReadSidsPayload(std::string_view payload);

// The urlencoded form: noradID, source, timestamp, frame, locator,
// longitude, latitude, version, in this order.
std::string SidsForm(const Station& station, const SidsFrame& frame, std::string_view version);

// How a SiDS server gets the outbox's frames: one form per POST.
RequestShape SidsRequestShape(const std::string& url, const Station& station, const std::string& version);

// "application/x-www-form-urlencoded" escaping: letters, digits and "-._~"
// as they are, every other byte as %XX.
std::string UrlEncode(std::string_view text);

// Hands on every data frame that has a readable time, with its identity.
class SidsFrameSink : public RecordSink {
 public:
  using Take = std::function<void(const FrameId& id, const SidsFrame& frame)>;
  explicit SidsFrameSink(Take take) : take_(std::move(take)) {}

  void OnFrame(const RecordPlace& at, const FrameSeen& frame) override;
  void OnFileStart(std::string_view path) override;
  bool ReadsOutputsLines() const override { return false; }

  std::uint64_t WithoutTime() const { return withoutTime_; }
  // Frames over 512 bytes, whose end the decoder does not keep: not sent.
  std::uint64_t TooLong() const { return tooLong_; }
  // Frames of the command byte alone: no bytes for a form to carry.
  std::uint64_t Empty() const { return empty_; }

 private:
  Take take_;
  // (time text, bytes) -> occurrences, for the frames of the current time
  // text only: a frame of another text can never share their identity, and
  // a live session's frames would otherwise be counted here for ever.
  std::unordered_map<FrameId, std::uint64_t, FrameIdHash> seen_;
  std::string seenTimeText_;
  StampMillis stamps_;
  std::uint64_t withoutTime_ = 0;
  std::uint64_t tooLong_ = 0;
  std::uint64_t empty_ = 0;
};

}  // namespace norvala
