#include "core/live/replay_feed.h"

#include <algorithm>
#include <chrono>

#include "base/saturating.h"

namespace norvala {

namespace {

using Clock = ReplaySource::Clock;

// Far enough ahead that every piece of any log is due: "as fast as possible"
// on a source whose own pace is one log second per second.
constexpr double kEverythingDue = 1e9;

Clock::time_point At(double seconds) {
  return Clock::time_point{} + SaturatingSeconds<Clock::duration>(seconds);
}

}  // namespace

ReplayFeed::ReplayFeed(std::string path) : path_(std::move(path)) {}

ReplayFeed::~ReplayFeed() {
  stopMeasuring_ = true;
  if (measuring_.valid()) measuring_.wait();
}

Status ReplayFeed::Open() {
  // The source runs at one log second per second on a clock of ours: the
  // speed, pauses and jumps are all in how that clock moves.
  ReplaySource::Timing timing;
  timing.now = [this] { return At(sourceNow_); };
  timing.sleep = [](Clock::duration) {};
  source_ = std::make_unique<ReplaySource>(path_, 1.0, std::move(timing));
  if (Status started = source_->Start(); !started.ok()) return started;
  // Its pace is counted from its first read: from the replay's zero.
  sourceNow_ = 0;
  std::uint8_t none = 0;
  source_->Read(&none, 0, 0);
  stream_ = std::make_unique<LiveStream>(*source_);
  ended_ = false;
  return Status();
}

Status ReplayFeed::Start() {
  if (Status opened = Open(); !opened.ok()) return opened;
  // The log's length, measured on a thread of its own: a large log must not hold the window.
  measuring_ = std::async(std::launch::async, [path = path_, this] {
    // Its pace counted from zero, then everything due at once.
    double scanNow = 0;
    ReplaySource::Timing timing;
    timing.now = [&scanNow] { return At(scanNow); };
    timing.sleep = [](Clock::duration) {};
    ReplaySource scan(path, 1.0, std::move(timing));
    std::vector<std::uint8_t> block(std::size_t{1} << 16);
    scan.Read(block.data(), 0, 0);
    scanNow = kEverythingDue;
    while (!stopMeasuring_) {
      const SourceRead got = scan.Read(block.data(), block.size(), 0);
      if (got.status != SourceStatus::Bytes) break;
    }
    return scan.SentSeconds();
  });
  return Status();
}

std::optional<double> ReplayFeed::Duration() {
  if (!duration_ && measuring_.valid() && measuring_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    duration_ = measuring_.get();
  }
  return duration_;
}

double ReplayFeed::WaitForDuration() {
  if (!duration_ && measuring_.valid()) duration_ = measuring_.get();
  return duration_.value_or(0);
}

double ReplayFeed::Position(std::int64_t nowMs) const {
  if (!source_) return 0;
  // As fast as possible, the replay is where its bytes are.
  if (speed_ == kAsFastAsPossible || !playing_) {
    return speed_ == kAsFastAsPossible ? source_->SentSeconds() : anchorSeconds_;
  }
  double at = anchorSeconds_ + static_cast<double>(nowMs - anchorMs_) / 1000.0 * speed_;
  if (duration_) at = std::min(at, std::max(*duration_, anchorSeconds_));
  return at;
}

void ReplayFeed::Anchor(std::int64_t nowMs) {
  anchorSeconds_ = Position(nowMs);
  anchorMs_ = nowMs;
}

void ReplayFeed::SetSpeed(double speed, std::int64_t nowMs) {
  Anchor(nowMs);
  speed_ = speed;
}

void ReplayFeed::Play(std::int64_t nowMs) {
  Anchor(nowMs);
  playing_ = true;
}

void ReplayFeed::Pause(std::int64_t nowMs) {
  Anchor(nowMs);
  playing_ = false;
}

bool ReplayFeed::SeekTo(double seconds, std::int64_t nowMs) {
  seconds = std::max(seconds, 0.0);
  const bool back = source_ && seconds < source_->SentSeconds();
  if (back) {
    if (Status opened = Open(); !opened.ok()) {
      reading_ = std::move(opened);
      return true;
    }
  }
  anchorSeconds_ = seconds;
  anchorMs_ = nowMs;
  // As fast as possible goes on from the new place as fast as before.
  return back;
}

bool ReplayFeed::Take(std::vector<std::uint8_t>& out, std::int64_t nowMs, std::size_t budget) {
  if (!stream_ || ended_ || !reading_.ok()) return false;
  const bool fastest = speed_ == kAsFastAsPossible && playing_;
  // Paused or slowed, whatever lies before the place jumped to still comes at once.
  sourceNow_ = fastest ? kEverythingDue : std::max(Position(nowMs), anchorSeconds_);
  const std::size_t start = out.size();
  while (out.size() - start < budget) {
    const LiveStream::Step step = stream_->Read(out, 0);
    if (step.status == SourceStatus::Bytes) continue;
    if (step.status == SourceStatus::End) ended_ = true;
    if (step.status == SourceStatus::Failed) reading_ = step.failure;
    return false;
  }
  return true;
}

}  // namespace norvala
