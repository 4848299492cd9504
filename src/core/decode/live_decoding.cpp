// A live session in the core: whole frames from a TNC or a followed log,
// decoded one handful at a time through the same framer as a log file.

#include "core/decode/decoder_core.h"

#include <sys/stat.h>

namespace norvala {

void DecoderCore::BeginLive() {
  BeginBatch();
  records_.SetRolling(true);
  liveCapped_ = true;
  liveFramer_.Reset();
  liveFed_ = 0;
  liveRecording_.clear();
  liveRecordingIdentity_.reset();
  frames_.FromMemory();
  framesInFile_ = 0;
  progress_ = 0;
}

void DecoderCore::FeedLive(const std::uint8_t* data, std::size_t n, const Recorded* recorded) {
  if (recorded != nullptr && recorded->path != liveRecording_) {
    // The recording's identity once per file: a recording replaced later is
    // then seen as changed when its frames are read again.
    liveRecording_ = recorded->path;
    struct stat st {};
    liveRecordingIdentity_.reset();
    if (::stat(recorded->path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      liveRecordingIdentity_ = LogIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    }
  }
  const bool inFile = recorded != nullptr && liveRecordingIdentity_.has_value();
  const std::uint64_t base = liveFed_;
  liveFed_ += n;
  bool listingFromFile = false;
  frames_.FromMemory();
  liveFramer_.Feed(data, n, [&](const std::uint8_t* head, std::uint64_t length) {
    // A frame begun in an earlier call lies where that call's bytes did: its
    // payload stays in memory.
    const bool fromFile = inFile && liveFramer_.FrameStart() >= base;
    if (fromFile != listingFromFile) {
      listingFromFile = fromFile;
      if (fromFile) {
        frames_.FromFile(recorded->path, *liveRecordingIdentity_, /*anew=*/false);
      } else {
        frames_.FromMemory();
      }
    }
    frameOffset_ = fromFile ? recorded->offset + (liveFramer_.FrameStart() - base) : 0;
    HandleFrame(head, length);
  });
  frames_.FromMemory();
}

void DecoderCore::EndLive(std::uint64_t bytes) {
  FileResult result;
  result.bytes = bytes;
  result.live = true;
  if (sink_ != nullptr) sink_->OnFileEnd(currentLogPath_, result);
}

}  // namespace norvala
