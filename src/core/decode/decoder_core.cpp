#include "core/decode/decoder_core.h"

#include "decoders/box_format.h"

namespace norvala {

DecoderCore::DecoderCore() { timePool_.Append(timeText_); }

DecoderCore::~DecoderCore() = default;

void DecoderCore::ResetRecords() {
  framesInFile_ = 0;
  records_.Reset();
  for (int ch = 1; ch <= kLastClearedBox; ++ch) {
    boxes_[static_cast<std::size_t>(ch)].clear();
    boxValues_[static_cast<std::size_t>(ch)].reset();
  }
}

void DecoderCore::BeginBatch() {
  ResetRecords();
  ClearImageStore(-32768);
  coverage_.Clear();
  framesInFile_ = 0;
  hexDump_.clear();
  hexDumpFiltered_ = false;
  hexDumpFirst_ = framesDropped_ + frames_.size();
  liveCapped_ = false;
}

void DecoderCore::ResetToStart() {
  frame_ = FrameBuffer{};
  timeText_.clear();
  timeListed_ = true;
  framesInFile_ = 0;
  progress_ = 0;
  records_.ResetToStart();
  records_.DecodePastCapacity(false);
  images_.Clear(0);
  coverage_.Clear();
  currentLogPath_.clear();
  // Cleared rather than made anew: what the stores hold is not handed back,
  // so that the next run does not pay for fresh pages.
  timePool_.Clear();
  outputs_.Clear();
  frames_.Clear();
  timeRuns_.clear();
  hexDump_.clear();
  hexDumpFiltered_ = false;
  hexDumpFirst_ = 0;
  liveCapped_ = false;
  framesDropped_ = 0;
  outputsDropped_ = 0;
  hexDumpDropped_ = 0;
  dropsSincePoolTrim_ = 0;
  for (auto& box : boxes_) box.clear();
  boxValues_.fill(std::nullopt);
  obcLabel_.clear();
  timePool_.Append(timeText_);
}

namespace {

struct KindRange {
  RecordKind kind;
  int first;
  int last;
};

// The order in which the summary fills the boxes: CDHS, COM, EPS, then ADCS.
constexpr std::array<KindRange, 4> kSummaryOrder{{
    {RecordKind::Cdhs, kCdhsFirst, kCdhsLast},
    {RecordKind::Com, kComFirst, kComLast},
    {RecordKind::Eps, 1, kEpsLast},
    {RecordKind::Adcs, kAdcsFirst, kAdcsLast},
}};

}  // namespace

void DecoderCore::ShowFileSummary() {
  UpdateBoxes();
  observer_->FileSummary();
}

void DecoderCore::UpdateBoxes() {
  // Each box shows its channel in the last stored record of its kind; where
  // the format cannot show that value, the latest earlier record that it can.
  for (const auto& range : kSummaryOrder) {
    const std::int64_t last = records_.StoredCount(range.kind);
    for (int ch = range.first; ch <= range.last; ++ch) {
      const BoxFormat format = ChannelTable[static_cast<std::size_t>(ch)].box;
      for (std::int64_t r = last; r >= 1; --r) {
        const auto value = records_.ChannelValue(ch, r);
        if (!value) continue;
        if (auto text = FormatBox(format, *value)) {
          boxes_[static_cast<std::size_t>(ch)] = std::move(*text);
          boxValues_[static_cast<std::size_t>(ch)] = *value;
          break;
        }
      }
    }
    if (range.kind == RecordKind::Eps && last > 0) obcLabel_ = records_.Eps(last)->ObcTime;
  }
}

}  // namespace norvala
