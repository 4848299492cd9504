// The log reader: DecodeLogFile, the per-frame work of the core and the frame lists it fills.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "base/read_file.h"
#include "base/text_conversions.h"
#include "core/decode/decoder_core.h"
#include "core/decode/hexdump_line.h"
#include "core/decode/hexdump_matcher.h"
#include "core/decode/packet_tests.h"
#include "core/decode/time_text.h"
#include "images/cam_decoder.h"
#include "kiss/kiss_framer.h"
#include "kiss/time_stamp.h"

namespace norvala {

namespace {

constexpr std::size_t kReadBlock = std::size_t{1} << 20;

// Whether a log read from its start is a SatNOGS export, by its first
// non-empty line; a recording read on from `from` is a KISS log. A failed
// read is said in the result.
bool IsExport(int fd, std::uint64_t from, std::uint64_t size, FileResult& result) {
  if (from != 0) return false;
  FileBytes bytes(fd);
  const Result<bool> is = IsSatnogsExport(bytes, size);
  if (!is.ok()) result.read = is.failure();
  return is.ok() && is.value();
}

}  // namespace

FileResult DecoderCore::DecodeLogFile(const std::string& path, std::uint64_t from, std::uint64_t to) {
  FileResult result;
  framesInFile_ = 0;
  if (sink_ != nullptr) sink_->OnFileStart(path);
  observer_->BusyPointer(true);
  observer_->LetEventsRun();

  const Result<OpenedFile> file = OpenRegularFile(path);
  const int fd = file.ok() ? file->fd.Get() : -1;
  struct stat identity {};
  if (!file.ok()) {
    result.read = file.failure();
  } else if ((from > 0 && ::lseek(fd, static_cast<off_t>(from), SEEK_SET) < 0) || ::fstat(fd, &identity) != 0) {
    result.read = ErrnoFailure();
  } else if (const LogIdentity logIdentity{static_cast<std::uint64_t>(identity.st_dev),
                                           static_cast<std::uint64_t>(identity.st_ino)};
             IsExport(fd, from, file->size, result)) {
    DecodeExport(fd, path, logIdentity, file->size, to, result);
  } else if (result.read.ok()) {
    // The frames' payloads are read again from here when they are shown.
    frames_.FromFile(path, logIdentity);
    const auto size = std::min(file->size, to);
    observer_->ProgressStart(size > from ? size - from : 0);
    std::uint64_t left = to > from ? to - from : 0;
    progress_ = 0;
    KissFramer framer;
    // Not zeroed: a one-frame log should not pay for a megabyte of memory.
    const auto block = std::make_unique_for_overwrite<std::uint8_t[]>(kReadBlock);
    for (;;) {
      if (cancelled_ && cancelled_()) {
        result.cancelled = true;
        break;
      }
      if (left == 0) break;
      const ssize_t got = ::read(fd, block.get(), static_cast<std::size_t>(std::min<std::uint64_t>(kReadBlock, left)));
      if (got < 0) {
        if (errno == EINTR) continue;
        result.read = ErrnoFailure();
        break;
      }
      if (got == 0) break;
      left -= static_cast<std::uint64_t>(got);
      result.bytes += static_cast<std::uint64_t>(got);
      framer.Feed(block.get(), static_cast<std::size_t>(got), [this, &framer, from](const std::uint8_t* head, std::uint64_t length) {
        frameOffset_ = from + framer.FrameStart();
        HandleFrame(head, length);
      });
    }
  }
  result.from = from;
  ShowFileSummary();
  if (sink_ != nullptr) sink_->OnFileEnd(path, result);
  return result;
}

void DecoderCore::DecodeExport(int fd, const std::string& path, LogIdentity identity, std::uint64_t size,
                               std::uint64_t to, FileResult& result) {
  result.form = LogForm::SatnogsExport;
  FileBytes bytes(fd);
  SatnogsExportReader reader(bytes, size);
  if (Status begun = reader.Begin(); !begun.ok()) {
    result.read = std::move(begun);
    return;
  }
  // The payloads are read again from the lines' digits when shown.
  frames_.FromFile(path, identity, true, LogForm::SatnogsExport, reader.Reversed() ? size : 0);
  const std::uint64_t end = std::min(size, to);
  observer_->ProgressStart(end);
  // Back to the frames' own count however the reading ends (out of memory too).
  struct ByFile {
    bool& flag;
    explicit ByFile(bool& f) : flag(f) { flag = true; }
    ~ByFile() { flag = false; }
  } byFile(progressByFile_);
  std::uint64_t nextCancelCheck = 0;
  SatnogsExportReader::Item item;
  for (;;) {
    const std::uint64_t passed = reader.Passed();
    if (passed >= end && end < size) break;
    if (passed >= nextCancelCheck) {
      // As often as a KISS log asks: once per block of its bytes.
      if (cancelled_ && cancelled_()) {
        result.cancelled = true;
        break;
      }
      nextCancelCheck = passed + kReadBlock;
    }
    if (!reader.Next(item)) break;
    frameOffset_ = item.hexOffset;
    HandleFrame(item.stamp.data(), item.stamp.size());
    HandleFrame(item.frame.data(), item.frame.size());
    observer_->ProgressValue(reader.Passed());
  }
  if (!reader.Reading().ok()) result.read = reader.Reading();
  result.bytes = reader.Passed();
  result.badLines = reader.BadLines();
}

void DecoderCore::DecodeLogBytes(const std::uint8_t* data, std::size_t n) {
  framesInFile_ = 0;
  observer_->BusyPointer(true);
  observer_->LetEventsRun();
  observer_->ProgressStart(n);
  progress_ = 0;
  frames_.FromMemory();
  KissFramer framer;
  framer.Feed(data, n, [this](const std::uint8_t* head, std::uint64_t length) { HandleFrame(head, length); });
  ShowFileSummary();
}

void DecoderCore::HandleFrame(const std::uint8_t* bytes, std::uint64_t length) {
  // Only this frame's bytes reach the buffer, and never more than 512 of them,
  // however long the frame.
  frame_.Store(bytes, static_cast<std::size_t>(std::min<std::uint64_t>(length, FrameBuffer::kLast)));
  if (ReadU8(frame_, FrameBuffer::kFirst) == kStampCommand) {
    HandleTimestamp(length);
    if (sink_ != nullptr) {
      sink_->OnFrame({currentLogPath_, 0, timeText_}, {length, frame_.Run(FrameBuffer::kFirst, FrameBuffer::kLast)->data(), true, 0, PacketTag::Unk});
    }
  } else {
    HandleDataFrame(length);
  }
}

void DecoderCore::AfterTest(std::size_t test, const RecordPlace& at, std::span<const std::uint8_t> payload) {
  // The camera coverage follows every chunk, with or without a sink.
  const SinkEvent event = kPacketTests[test].event;
  if (event == SinkEvent::Chunk) {
    const unsigned slot = *ReadU8(frame_, kCamSlotIdPosition);
    const std::uint32_t address = *ReadU32LE(frame_, kCamAddressPosition);
    coverage_.AddChunk(slot, address, static_cast<std::uint32_t>(timePool_.size() - 1));
    if (sink_ != nullptr) {
      sinkLine_.clear();
      if (sink_->ReadsOutputsLines()) outputs_.AppendTo(outputs_.size() - 1, sinkLine_);
      sink_->OnCamChunk(at, {records_.CamCount, slot, address, *ReadU32LE(frame_, kCamLengthPosition), sinkLine_});
    }
    return;
  }
  if (sink_ == nullptr) return;
  switch (event) {
    case SinkEvent::Eps: if (const auto* r = records_.LatestEps()) sink_->OnRecord(at, RecordSeen(*r)); break;
    case SinkEvent::Adcs: if (const auto* r = records_.LatestAdcs()) sink_->OnRecord(at, RecordSeen(*r)); break;
    case SinkEvent::Com: if (const auto* r = records_.LatestCom()) sink_->OnRecord(at, RecordSeen(*r)); break;
    case SinkEvent::Cdhs: if (const auto* r = records_.LatestCdhs()) sink_->OnRecord(at, RecordSeen(*r)); break;
    case SinkEvent::Request: {
      sinkLine_.clear();
      if (!sink_->ReadsOutputsLines()) {
        sink_->OnRequest(at, {sinkLine_, {}, {}});
        break;
      }
      const RequestIdentifiers ids = RequestIdentifierTexts(payload);
      outputs_.AppendTo(outputs_.size() - 1, sinkLine_);
      sink_->OnRequest(at, {sinkLine_, ids.frame, ids.command});
      break;
    }
    case SinkEvent::Chunk: break;
  }
}

void DecoderCore::HandleTimestamp(std::uint64_t length) {
  const auto stored = static_cast<std::size_t>(std::min<std::uint64_t>(length, FrameBuffer::kLast));
  AssignStampFrameText(timeText_, *frame_.Run(FrameBuffer::kFirst, stored), length);
  timeListed_ = false;
  if (!progressByFile_) {
    progress_ += length;
    observer_->ProgressValue(progress_);
  }
}

void DecoderCore::HandleDataFrame(std::uint64_t length) {
  ++framesInFile_;
  const auto last = static_cast<int>(std::min<std::uint64_t>(length - 1, FrameBuffer::kLast));
  const std::size_t payloadLength = last >= kPayloadFirst ? static_cast<std::size_t>(last - kPayloadFirst + 1) : 0;
  // Positions 18 .. last and 18 .. 25 always lie inside the buffer.
  const auto payload = *frame_.Run(kPayloadFirst, payloadLength);
  const std::uint64_t identifiers = PackedIdentifiers(*frame_.Run(kIdentifiersFirst, kAllIdentifierBytes.size()));

  if (!progressByFile_) {
    progress_ += length;
    observer_->ProgressValue(progress_);
  }

  PacketTag tag = PacketTag::Unk;
  ListTime();
  FrameUnderTest work{{frame_, timeText_, records_}, images_, outputs_, payload,
                 static_cast<std::uint32_t>(timePool_.size() - 1)};
  const RecordPlace at{currentLogPath_, static_cast<std::uint64_t>(framesInFile_), timeText_};
  std::uint16_t passed = 0;
  for (std::size_t t = 0; t < kPacketTests.size(); ++t) {
    const PacketTest& test = kPacketTests[t];
    if (payloadLength >= test.needs && (identifiers & test.mask) == test.ids) {
      tag = test.tag;
      test.action(work);
      passed = static_cast<std::uint16_t>(passed | 1u << t);
      AfterTest(t, at, payload);
    }
  }

  const std::uint64_t index = framesDropped_ + frames_.size();
  const auto timeIndex = static_cast<std::uint32_t>(timePool_.size() - 1);
  if (timeRuns_.empty() || timeRuns_[timeRuns_.size() - 1].timeIndex != timeIndex) timeRuns_.push_back({index, timeIndex});
  // The frame first: a hex dump row never names a frame that failed to be listed.
  frames_.Add(static_cast<std::uint64_t>(framesInFile_), frameOffset_, payload, tag);
  if (hexDumpFiltered_) hexDump_.push_back(index);
  if (sink_ != nullptr) sink_->OnFrame(at, {length, frame_.Run(FrameBuffer::kFirst, FrameBuffer::kLast)->data(), false, passed, tag});
  if (liveCapped_) KeepLiveCap();
}

void DecoderCore::KeepLiveCap() {
  if (frames_.size() > liveFrameCap_) {
    const std::size_t n = frames_.size() - liveFrameCap_;
    const std::uint64_t rowsFrom = std::max(hexDumpFirst_, framesDropped_);
    frames_.PopFront(n);
    framesDropped_ += n;
    if (hexDumpFiltered_) {
      // The hex dump list holds frames in order; a filter may have left out some.
      std::size_t gone = 0;
      while (gone < hexDump_.size() && hexDump_[gone] < framesDropped_) ++gone;
      hexDump_.pop_front(gone);
      hexDumpDropped_ += gone;
    } else if (framesDropped_ > rowsFrom) {
      hexDumpDropped_ += framesDropped_ - rowsFrom;
    }
    // The run that holds the first frame kept stays.
    std::size_t runsGone = 0;
    while (runsGone + 1 < timeRuns_.size() && timeRuns_[runsGone + 1].first <= framesDropped_) ++runsGone;
    timeRuns_.pop_front(runsGone);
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
    std::size_t keep = std::min<std::size_t>(TimeIndexOf(0), outputs_.LowestTime(SIZE_MAX));
    for (int slot = 1; slot < ImageStore::kSlots; ++slot) {
      if (coverage_.LastTime(slot) != CamCoverage::kNoTime) keep = std::min<std::size_t>(keep, coverage_.LastTime(slot));
    }
    timePool_.DropBefore(keep);
  }
}

void DecoderCore::ListTime() {
  if (!timeListed_) {
    // A stamp that repeats the time before it (a stamp before every frame)
    // adds nothing: the frames share the text already listed.
    if (timePool_[timePool_.size() - 1] != timeText_) timePool_.Append(timeText_);
    timeListed_ = true;
  }
}

std::uint32_t DecoderCore::TimeIndexOf(std::size_t i) const {
  const std::size_t run =
      LastAtOrBefore(timeRuns_, framesDropped_ + i, [](const TimeRun& r) { return r.first; }, timeRunHint_);
  return timeRuns_[run].timeIndex;
}

FrameEntry DecoderCore::Entry(std::size_t i) const {
  const ListedFrame f = frames_.At(i);
  return {f.number, TimeIndexOf(i), f.payloadLength, f.tag};
}

bool DecoderCore::AppendPayloadDump(std::size_t i, std::string& out) const {
  const auto payload = frames_.Payload(i);
  if (!payload) {
    out += kLogChanged;
    return false;
  }
  AppendHexDump(out, payload->data(), payload->size());
  return true;
}

std::string DecoderCore::PayloadDumpOf(std::size_t i) const {
  std::string out;
  AppendPayloadDump(i, out);
  return out;
}

bool DecoderCore::AppendHexDumpLine(std::size_t row, std::string& out) const {
  const auto i = static_cast<std::size_t>(HexDumpFrame(row));
  const ListedFrame f = frames_.At(i);
  const auto payload = frames_.Payload(i);
  if (!payload) {
    // The row keeps its tag and number; its bytes are gone.
    norvala::AppendHexDumpLine(out, PacketTagText(f.tag), f.number, nullptr, 0);
    out.insert(out.size() - 2, kLogChanged);
    return false;
  }
  norvala::AppendHexDumpLine(out, PacketTagText(f.tag), f.number, payload->data(), payload->size());
  return true;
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
  ChunkedVector<std::uint64_t> kept;
  for (std::size_t row = 0; row < HexDumpCount(); ++row) {
    const auto i = static_cast<std::size_t>(HexDumpFrame(row));
    const ListedFrame f = frames_.At(i);
    // A frame whose log changed has no bytes to match.
    const auto payload = frames_.Payload(i);
    if (payload && matcher.Matches(PacketTagText(f.tag), f.number, payload->data(), payload->size())) {
      kept.push_back(framesDropped_ + i);
    }
  }
  hexDump_ = std::move(kept);
  hexDumpFiltered_ = true;
}

}  // namespace norvala
