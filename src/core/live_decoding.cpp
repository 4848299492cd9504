// A live session in the core: whole frames from a TNC or a followed log,
// decoded one handful at a time through the same framer as a log file.

#include "core/decoder_core.h"

namespace norvala {

void DecoderCore::BeginLive() {
  BeginBatch();
  records_.SetRolling(true);
  liveCapped_ = true;
  liveFramer_.Reset();
  frames_.FromMemory();
  framesInFile_ = 0;
  progress_ = 0;
}

void DecoderCore::FeedLive(const std::uint8_t* data, std::size_t n) {
  liveFramer_.Feed(data, n, [this](const std::uint8_t* head, std::uint64_t length) { HandleFrame(head, length); });
}

void DecoderCore::EndLive(std::uint64_t bytes) {
  FileResult result;
  result.bytes = bytes;
  result.live = true;
  if (sink_ != nullptr) sink_->OnFileEnd(currentLogPath_, result);
}

}  // namespace norvala
