#include "core/live/replay_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <thread>

#include "base/read_file.h"
#include "base/saturating.h"
#include "core/decode/time_text.h"
#include "kiss/time_stamp.h"

namespace norvala {

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;
// Frames between two stamps are held back to be spread over the pause; a
// log with stamps this far apart goes on at the last pace instead of
// holding more.
constexpr std::size_t kMostWaiting = 65536;

}  // namespace

ReplaySource::ReplaySource(std::string path, double speed) : ReplaySource(std::move(path), speed, Timing{}) {}

ReplaySource::ReplaySource(std::string path, double speed, Timing timing)
    : path_(std::move(path)), speed_(speed), timing_(std::move(timing)) {}

ReplaySource::~ReplaySource() = default;

Status ReplaySource::Start() {
  if (fd_.Valid()) return Status();
  Result<OpenedFile> file = OpenRegularFile(path_);
  if (!file.ok()) return std::move(file).failure();
  fd_ = std::move(file->fd);
  size_ = file->size;
  FileBytes bytes(fd_.Get());
  const Result<bool> isExport = norvala::IsSatnogsExport(bytes, size_);
  if (!isExport.ok()) return isExport.failure();
  if (isExport.value()) {
    exportFile_ = std::make_unique<FileBytes>(fd_.Get());
    export_ = std::make_unique<ExportAsKiss>(*exportFile_, size_);
    if (Status begun = export_->Begin(); !begun.ok()) return begun;
  }
  return Status();
}

void ReplaySource::Sleep(Clock::duration d) {
  if (timing_.sleep) {
    timing_.sleep(d);
  } else {
    std::this_thread::sleep_for(d);
  }
}

void ReplaySource::ReleaseWaiting(double until) {
  const double from = std::max(cursor_, lastStampDue_);
  const double step = waiting_.empty() ? 0 : std::max(0.0, until - from) / static_cast<double>(waiting_.size());
  for (std::size_t k = 0; k < waiting_.size(); ++k) {
    ready_.push_back(Piece{waiting_[k], from + step * static_cast<double>(k)});
  }
  if (!waiting_.empty()) cursor_ = ready_.back().due;
  waiting_.clear();
}

void ReplaySource::OnFrame(const std::uint8_t* head, std::uint64_t length, std::uint64_t end) {
  std::optional<double> time;
  if (head[0] == kStampCommand) {
    std::string text;
    AssignStampFrameText(
        text, std::span(head, static_cast<std::size_t>(std::min<std::uint64_t>(length, KissFramer::kKept))), length);
    if (const auto t = ParseTimeText(text)) time = t->seconds;
  }
  if (!time) {
    waiting_.push_back(end);
    if (waiting_.size() >= kMostWaiting) {
      const std::size_t n = waiting_.size();
      ReleaseWaiting(std::max(cursor_, lastStampDue_) + secondsPerFrame_ * static_cast<double>(n));
    }
    return;
  }
  double due = 0;
  if (lastStampTime_) {
    double pause = *time - *lastStampTime_;
    // A log that goes back in time (several passes in one file) goes on at once.
    pause = std::max(pause, 0.0);
    if (speed_ != kAsFastAsPossible && pause > kLongestGapSeconds) {
      ++shortenedGaps_;
      char said[96];
      std::snprintf(said, sizeof said, "replay: a pause of %.1f s in the log shortened to %.0f s", pause,
                    kLongestGapSeconds);
      Report(LinkState::Following, said);
      pause = kLongestGapSeconds;
    }
    due = std::max(lastStampDue_ + pause, cursor_);
  }
  const std::size_t n = waiting_.size();
  ReleaseWaiting(due);
  if (n > 0 && lastStampTime_) secondsPerFrame_ = (due - lastStampDue_) / static_cast<double>(n);
  ready_.push_back(Piece{end, due});
  cursor_ = due;
  lastStampDue_ = due;
  lastStampTime_ = time;
}

void ReplaySource::LogEnded() {
  allRead_ = true;
  // What follows the last frame (an unterminated one) goes last, as the
  // live path would have seen it.
  ReleaseWaiting(std::max(cursor_, lastStampDue_) + secondsPerFrame_ * static_cast<double>(waiting_.size()));
  const std::uint64_t lastEnd = ready_.empty() ? sentOffset_ : ready_.back().end;
  if (size_ > lastEnd) ready_.push_back(Piece{size_, cursor_});
}

Status ReplaySource::ReadExportBlock() {
  block_.resize(kBlock);
  const Result<std::size_t> got = export_->Read(block_.data(), block_.size());
  if (!got.ok()) return got.failure();
  if (got.value() == 0) {
    // The KISS log the lines make ends here.
    size_ = readOffset_;
    badLines_ = export_->BadLines();
    LogEnded();
    return Status();
  }
  held_.insert(held_.end(), block_.begin(), block_.begin() + static_cast<std::ptrdiff_t>(got.value()));
  framer_.Feed(block_.data(), got.value(), [&](const std::uint8_t* head, std::uint64_t length, const std::uint8_t* end) {
    OnFrame(head, length, readOffset_ + static_cast<std::uint64_t>(end - block_.data()));
  });
  readOffset_ += got.value();
  // The end is known with the last block, as a file's is by its size; a
  // failed read is said by the next one, once these frames are handed on.
  if (export_->Ended() && export_->Reading().ok()) {
    size_ = readOffset_;
    badLines_ = export_->BadLines();
    LogEnded();
  }
  return Status();
}

Status ReplaySource::ReadBlock() {
  if (export_) return ReadExportBlock();
  block_.resize(kBlock);
  const ssize_t got = ::pread(fd_.Get(), block_.data(), block_.size(), static_cast<off_t>(readOffset_));
  if (got < 0) {
    if (errno == EINTR) return Status();
    return ErrnoFailure();
  }
  if (got == 0 || readOffset_ + static_cast<std::uint64_t>(got) >= size_) {
    // The log as it was when the replay began; a recorder still appending
    // to it is followed with --follow, not replayed.
    const std::uint64_t used = std::min<std::uint64_t>(static_cast<std::uint64_t>(got), size_ - readOffset_);
    framer_.Feed(block_.data(), static_cast<std::size_t>(used),
                 [&](const std::uint8_t* head, std::uint64_t length, const std::uint8_t* end) {
                   OnFrame(head, length, readOffset_ + static_cast<std::uint64_t>(end - block_.data()));
                 });
    readOffset_ = size_;
    LogEnded();
    return Status();
  }
  framer_.Feed(block_.data(), static_cast<std::size_t>(got),
               [&](const std::uint8_t* head, std::uint64_t length, const std::uint8_t* end) {
                 OnFrame(head, length, readOffset_ + static_cast<std::uint64_t>(end - block_.data()));
               });
  readOffset_ += static_cast<std::uint64_t>(got);
  return Status();
}

ReplaySource::Clock::time_point ReplaySource::DueAt(const Piece& piece) const {
  // A slow speed over a long log makes a wait past any clock: it saturates.
  return *start_ + SaturatingSeconds<Clock::duration>(piece.due / speed_);
}

bool ReplaySource::IsDue(const Piece& piece, Clock::time_point now) const {
  return speed_ == kAsFastAsPossible || now >= DueAt(piece);
}

SourceRead ReplaySource::Read(std::uint8_t* buffer, std::size_t capacity, int timeoutMs) {
  if (!fd_.Valid()) {
    if (Status opened = Start(); !opened.ok()) return Fail(std::move(opened).failure());
  }
  if (!start_) start_ = timing_.now();
  while (ready_.empty() && !allRead_) {
    if (Status read = ReadBlock(); !read.ok()) return Fail(std::move(read).failure());
  }
  if (ready_.empty()) return {SourceStatus::End, 0};

  Clock::time_point now = timing_.now();
  if (!IsDue(ready_.front(), now)) {
    Sleep(std::min<Clock::duration>(DueAt(ready_.front()) - now, std::chrono::milliseconds(timeoutMs)));
    now = timing_.now();
    if (!IsDue(ready_.front(), now)) return {SourceStatus::Idle, 0};
  }
  std::size_t n = 0;
  while (!ready_.empty() && n < capacity && IsDue(ready_.front(), now)) {
    const std::uint64_t end = ready_.front().end;
    const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(capacity - n, end - sentOffset_));
    if (export_) {
      std::memcpy(buffer + n, held_.data() + (sentOffset_ - heldAt_), take);
      sentOffset_ += take;
      n += take;
      if (sentOffset_ == end) {
        sentDue_ = ready_.front().due;
        ready_.pop_front();
      }
      if (ready_.empty() && !allRead_) break;
      continue;
    }
    const ssize_t got = ::pread(fd_.Get(), buffer + n, take, static_cast<off_t>(sentOffset_));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      return Fail(got < 0 ? ErrnoFailure() : Failure{"the log became shorter while it was replayed", 0});
    }
    sentOffset_ += static_cast<std::uint64_t>(got);
    n += static_cast<std::size_t>(got);
    if (sentOffset_ == end) {
      sentDue_ = ready_.front().due;
      ready_.pop_front();
    }
    if (ready_.empty() && !allRead_) break;  // more of the log is framed on the next read
  }
  if (export_ && sentOffset_ - heldAt_ >= std::max<std::size_t>(held_.size() / 2, kBlock / 4)) {
    // What was handed on goes, now and then rather than at every read.
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(sentOffset_ - heldAt_));
    heldAt_ = sentOffset_;
  }
  return {SourceStatus::Bytes, n};
}

}  // namespace norvala
