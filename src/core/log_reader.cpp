// The log reader: DecodeLogFile, the per-frame work of the core and the frame lists it fills.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "base/read_file.h"
#include "base/text_conversions.h"
#include "core/decoder_core.h"
#include "core/hexdump_line.h"
#include "core/hexdump_matcher.h"
#include "core/packet_tests.h"
#include "core/time_text.h"
#include "images/cam_decoder.h"
#include "kiss/kiss_framer.h"
#include "kiss/time_stamp.h"

namespace norvala {

namespace {

// One read call takes at most 1 MiB, and never more than is left before `to`.
constexpr std::size_t kReadBlock = std::size_t{1} << 20;

}  // namespace

// Decodes the bytes from offset `from` up to `to` (or end of file) and hands each complete KISS
// frame to HandleFrame. The sink's OnFileStart and OnFileEnd calls wrap the run even when the file
// cannot be opened or the seek fails. ShowFileSummary is called in every case.
FileResult DecoderCore::DecodeLogFile(const std::string& path, std::uint64_t from, std::uint64_t to) {
  FileResult result;
  framesInFile_ = 0;
  if (sink_ != nullptr) sink_->OnFileStart(path);
  observer_->BusyPointer(true);
  observer_->LetEventsRun();

  const OpenedFile file = OpenRegularFile(path);
  const int fd = file.fd.Get();
  if (!file.fd.Valid()) {
    result = {false, file.error, 0};
  } else if (from > 0 && ::lseek(fd, static_cast<off_t>(from), SEEK_SET) < 0) {
    result = {false, std::strerror(errno), 0};
  } else {
    // Progress covers only the bytes the file really has in range: a 1000-byte file read from 200
    // with a huge `to` gives 800.
    const auto size = std::min(file.size, to);
    observer_->ProgressStart(size > from ? size - from : 0);
    // When `to` is not past `from`, left is 0 and the loop ends at once.
    std::uint64_t left = to > from ? to - from : 0;
    progress_ = 0;
    KissFramer framer;
    // Not zeroed: a one-frame log should not pay for a megabyte of memory.
    const auto block = std::make_unique_for_overwrite<std::uint8_t[]>(kReadBlock);
    for (;;) {
      // Cancellation is checked before each block, so it is seen within one block of reading.
      if (cancelled_ && cancelled_()) {
        result.cancelled = true;
        break;
      }
      if (left == 0) break;
      const ssize_t got = ::read(fd, block.get(), static_cast<std::size_t>(std::min<std::uint64_t>(kReadBlock, left)));
      if (got < 0) {
        // An interrupted read is tried again; any other error marks the result unreadable and
        // stops.
        if (errno == EINTR) continue;
        result.readable = false;
        result.error = std::strerror(errno);
        break;
      }
      // Zero bytes means end of file, even if `to` lies further on.
      if (got == 0) break;
      left -= static_cast<std::uint64_t>(got);
      result.bytes += static_cast<std::uint64_t>(got);
      framer.Feed(block.get(), static_cast<std::size_t>(got),
                  [this](const std::uint8_t* head, std::uint64_t length) { HandleFrame(head, length); });
    }
  }
  // `from` is set on every outcome, failures included.
  result.from = from;
  ShowFileSummary();
  if (sink_ != nullptr) sink_->OnFileEnd(path, result);
  return result;
}

// The same framing and per-frame work as DecodeLogFile over bytes already in memory, with no sink
// start or end calls and no cancellation check.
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

// Sends a frame whose first stored byte is the stamp command to the time handling and every other
// frame to the data-frame decoding.
void DecoderCore::HandleFrame(const std::uint8_t* bytes, std::uint64_t length) {
  // Only this frame's bytes reach the buffer, and never more than 512 of them,
  // however long the frame.
  frame_.Store(bytes, static_cast<std::size_t>(std::min<std::uint64_t>(length, FrameBuffer::kLast)));
  if (ReadU8(frame_, FrameBuffer::kFirst) == kStampCommand) {
    HandleTimestamp(length);
    if (sink_ != nullptr) {
      // A stamp frame reaches the sink with number 0, the stamp flag set, no passed tests and the
      // Unk tag.
      sink_->OnFrame({currentLogPath_, 0, timeText_}, {length, frame_.Run(FrameBuffer::kFirst, FrameBuffer::kLast)->data(), true, 0, PacketTag::Unk});
    }
  } else {
    HandleDataFrame(length);
  }
}

// Called after each packet test that passed, to pass what that test just recorded to the sink.
void DecoderCore::AfterTest(std::size_t test, const RecordPlace& at, std::span<const std::uint8_t> payload) {
  // The camera coverage follows every chunk, with or without a sink.
  const SinkEvent event = kPacketTests[test].event;
  if (event == SinkEvent::Chunk) {
    // The chunk's slot and address are read from fixed positions in the stored frame.
    const unsigned slot = *ReadU8(frame_, kCamSlotIdPosition);
    const std::uint32_t address = *ReadU32LE(frame_, kCamAddressPosition);
    coverage_.AddChunk(slot, address, timeText_);
    if (sink_ != nullptr) {
      sink_->OnCamChunk(at, {records_.CamCount, slot, address, *ReadU32LE(frame_, kCamLengthPosition),
                             outputs_[outputs_.size() - 1]});
    }
    return;
  }
  if (sink_ == nullptr) return;
  switch (event) {
    // A Latest call may return null, and then the sink hears nothing for that test.
    case SinkEvent::Eps: if (const auto* r = records_.LatestEps()) sink_->OnEps(at, *r); break;
    case SinkEvent::Adcs: if (const auto* r = records_.LatestAdcs()) sink_->OnAdcs(at, *r); break;
    case SinkEvent::Com: if (const auto* r = records_.LatestCom()) sink_->OnCom(at, *r); break;
    case SinkEvent::Cdhs: if (const auto* r = records_.LatestCdhs()) sink_->OnCdhs(at, *r); break;
    case SinkEvent::Request: {
      const RequestIdentifiers ids = RequestIdentifierTexts(payload);
      sink_->OnRequest(at, {outputs_[outputs_.size() - 1], ids.frame, ids.command});
      break;
    }
    case SinkEvent::Chunk: break;
  }
}

// The stamp's text replaces the current time text. Clearing timeListed_ makes the next data frame
// add that text to the time pool once. Progress counts the whole frame length, not only the stored
// part.
void DecoderCore::HandleTimestamp(std::uint64_t length) {
  const auto stored = static_cast<std::size_t>(std::min<std::uint64_t>(length, FrameBuffer::kLast));
  AssignStampFrameText(timeText_, *frame_.Run(FrameBuffer::kFirst, stored), length);
  timeListed_ = false;
  progress_ += length;
  observer_->ProgressValue(progress_);
}

void DecoderCore::HandleDataFrame(std::uint64_t length) {
  ++framesInFile_;
  // last is the last stored position. With the payload starting at 18, as the comment below
  // states, a 40-byte frame gives last 39 and a 22-byte payload. Frames too short to reach the
  // payload give an empty one.
  const auto last = static_cast<int>(std::min<std::uint64_t>(length - 1, FrameBuffer::kLast));
  const std::size_t payloadLength = last >= kPayloadFirst ? static_cast<std::size_t>(last - kPayloadFirst + 1) : 0;
  // Positions 18 .. last and 18 .. 25 always lie inside the buffer.
  const auto payload = *frame_.Run(kPayloadFirst, payloadLength);
  // The identifier bytes are packed into one 64-bit value, so each test is one mask and compare.
  const std::uint64_t identifiers = PackedIdentifiers(*frame_.Run(kIdentifiersFirst, kAllIdentifierBytes.size()));

  progress_ += length;
  observer_->ProgressValue(progress_);

  PacketTag tag = PacketTag::Unk;
  // Must come before the index below is taken: timePool_.size() - 1 is then this frame's time
  // text.
  ListTime();
  FrameUnderTest work{{frame_, timeText_, records_}, images_, outputs_, payload,
                 static_cast<std::uint32_t>(timePool_.size() - 1)};
  const RecordPlace at{currentLogPath_, static_cast<std::uint64_t>(framesInFile_), timeText_};
  std::uint16_t passed = 0;
  // Every test is tried and several may pass. The last one that passes gives the tag, and bit t of
  // passed marks test t.
  for (std::size_t t = 0; t < kPacketTests.size(); ++t) {
    const PacketTest& test = kPacketTests[t];
    if (payloadLength >= test.needs && (identifiers & test.mask) == test.ids) {
      tag = test.tag;
      test.action(work);
      passed = static_cast<std::uint16_t>(passed | 1u << t);
      AfterTest(t, at, payload);
    }
  }

  FrameEntry entry{};
  // The payload goes to the shared payload store; the entry keeps only its offset and length.
  entry.payloadOffset = payloads_.Append(reinterpret_cast<const char*>(payload.data()), payloadLength);
  entry.number = static_cast<std::uint64_t>(framesInFile_);
  entry.timeIndex = static_cast<std::uint32_t>(timePool_.size() - 1);
  entry.payloadLength = static_cast<std::uint16_t>(payloadLength);
  entry.tag = tag;
  // The frame first: a hex dump row never names a frame that failed to be listed.
  frames_.push_back(entry);
  // Rows hold frame numbers that count dropped frames too, so they stay right after frames are
  // dropped from the front.
  hexDump_.push_back(framesDropped_ + frames_.size() - 1);
  if (sink_ != nullptr) sink_->OnFrame(at, {length, frame_.Run(FrameBuffer::kFirst, FrameBuffer::kLast)->data(), false, passed, tag});
  // In live mode the lists are cut back after every frame.
  if (liveCapped_) KeepLiveCap();
}

// Keeps at most liveFrameCap_ frames and output lines. The dropped counts add up, so absolute
// indices can still be turned into positions.
void DecoderCore::KeepLiveCap() {
  if (frames_.size() > liveFrameCap_) {
    const std::size_t n = frames_.size() - liveFrameCap_;
    frames_.pop_front(n);
    framesDropped_ += n;
    // The hex dump list holds frames in order; a filter may have left out some.
    std::size_t gone = 0;
    while (gone < hexDump_.size() && hexDump_[gone] < framesDropped_) ++gone;
    hexDump_.pop_front(gone);
    hexDumpDropped_ += gone;
    // Payload bytes before the first kept frame's offset belong to no kept frame any more.
    payloads_.DropBefore(frames_[0].payloadOffset);
    dropsSincePoolTrim_ += n;
  }
  if (outputs_.size() > liveFrameCap_) {
    const std::size_t n = outputs_.size() - liveFrameCap_;
    outputs_.DropFront(n);
    outputsDropped_ += n;
  }
  // Time texts no kept frame or line names go too; looked for only now and
  // then, since a line without a time text may stand far from the next one
  // with one.
  if (dropsSincePoolTrim_ >= kPoolTrimEvery) {
    dropsSincePoolTrim_ = 0;
    // The lowest time index that is still named, by the first kept frame or by any output line,
    // bounds what may go.
    timePool_.DropBefore(std::min<std::size_t>(frames_[0].timeIndex, outputs_.LowestHead(SIZE_MAX)));
  }
}

// Adds the current time text to the pool once per stamp, however many data frames share it.
void DecoderCore::ListTime() {
  if (!timeListed_) {
    timePool_.Append(timeText_);
    timeListed_ = true;
  }
}

void DecoderCore::AppendPayloadDump(std::size_t i, std::string& out) const {
  const FrameEntry& e = frames_[i];
  AppendHexDump(out, PayloadOf(e), e.payloadLength);
}

std::string DecoderCore::PayloadDumpOf(std::size_t i) const {
  std::string out;
  AppendPayloadDump(i, out);
  return out;
}

void DecoderCore::AppendHexDumpLine(std::size_t row, std::string& out) const {
  // A row holds an absolute frame index; subtracting framesDropped_ gives its place in frames_.
  const FrameEntry& e = frames_[static_cast<std::size_t>(hexDump_[row] - framesDropped_)];
  norvala::AppendHexDumpLine(out, PacketTagText(e.tag), e.number, PayloadOf(e), e.payloadLength);
}

std::string DecoderCore::HexDumpLine(std::size_t row) const {
  std::string out;
  AppendHexDumpLine(row, out);
  return out;
}

// Keeps in place, and in order, only the rows whose line would contain the needle.
void DecoderCore::FilterHexDump(std::string_view needle) {
  // An empty text is in every line; the matcher reads the frames' bytes
  // directly, so a million lines are never written out as text.
  if (needle.empty()) return;
  const HexDumpMatcher matcher(needle);
  std::size_t kept = 0;
  for (std::size_t row = 0; row < hexDump_.size(); ++row) {
    const std::uint64_t i = hexDump_[row];
    const FrameEntry& e = frames_[static_cast<std::size_t>(i - framesDropped_)];
    if (matcher.Matches(PacketTagText(e.tag), e.number, PayloadOf(e), e.payloadLength)) hexDump_[kept++] = i;
  }
  // Rows past the kept ones are dropped.
  hexDump_.truncate(kept);
}

}  // namespace norvala
