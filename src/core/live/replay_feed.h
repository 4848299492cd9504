#pragma once
// A recorded log replayed into a window that must never wait: whole frames
// due at a given moment, with play and pause, a speed that can change, and
// jumps to a place in the log. The pace is that of the log's stamps (see
// ReplaySource); the moment is the caller's clock in milliseconds, so tests
// step it themselves.

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/live/replay_source.h"
#include "kiss/live_stream.h"

namespace norvala {

class ReplayFeed {
 public:
  static constexpr double kAsFastAsPossible = ReplaySource::kAsFastAsPossible;

  explicit ReplayFeed(std::string path);
  ~ReplayFeed();
  ReplayFeed(const ReplayFeed&) = delete;
  ReplayFeed& operator=(const ReplayFeed&) = delete;

  // Opens the log and starts measuring its length.
  Status Start();
  const std::string& Path() const { return path_; }

  // Log seconds per second, or kAsFastAsPossible. Playing, it takes effect from nowMs on.
  void SetSpeed(double speed, std::int64_t nowMs);
  double Speed() const { return speed_; }
  void Play(std::int64_t nowMs);
  void Pause(std::int64_t nowMs);
  bool Playing() const { return playing_; }

  // Where the replay stands, in the replay's seconds from the log's first
  // stamp (pauses over 10 s counted as 10 s).
  double Position(std::int64_t nowMs) const;
  // The whole log's length in the same seconds, once measured.
  std::optional<double> Duration();
  // Waits for the measuring (tests, and a window that needs it at once).
  double WaitForDuration();
  // Goes to `seconds`: what lies before it comes at once, then the chosen
  // pace goes on. True when it lies before what was already handed on: the
  // log starts again from its beginning, and so must its decoding.
  bool SeekTo(double seconds, std::int64_t nowMs);

  // Appends the whole frames due at nowMs to out, stopping after about
  // `budget` bytes; true when more is due at once.
  bool Take(std::vector<std::uint8_t>& out, std::int64_t nowMs, std::size_t budget);
  // The log has been handed on to its end.
  bool Ended() const { return ended_; }
  // Failed when the log could not be read on.
  const Status& Reading() const { return reading_; }

  std::uint64_t DataFrames() const { return stream_ ? stream_->DataFrames() : 0; }
  std::uint64_t LooseBytes() const { return stream_ ? stream_->LooseBytes() : 0; }
  std::uint64_t ShortenedGaps() const { return source_ ? source_->ShortenedGaps() : 0; }
  // A SatNOGS export is replayed as the KISS log its lines read as; its bad
  // lines are known once it has been read to its end.
  bool IsSatnogsExport() const { return source_ && source_->IsSatnogsExport(); }
  ExportBadLines BadLines() const { return source_ ? source_->BadLines() : ExportBadLines{}; }

 private:
  // The replay's clock from nowMs on: fixed while paused, running at speed while playing.
  void Anchor(std::int64_t nowMs);
  Status Open();

  std::string path_;
  Status reading_;
  double speed_ = 1;
  bool playing_ = false;
  bool ended_ = false;
  // The replay's seconds at anchorMs_.
  double anchorSeconds_ = 0;
  std::int64_t anchorMs_ = 0;
  // What the source's clock says: the replay's seconds it may hand on up to.
  double sourceNow_ = 0;
  std::unique_ptr<ReplaySource> source_;
  std::unique_ptr<LiveStream> stream_;
  std::atomic<bool> stopMeasuring_{false};
  std::future<double> measuring_;
  std::optional<double> duration_;
};

}  // namespace norvala
