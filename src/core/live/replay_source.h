#pragma once
// A recorded log fed through the live path at the pace of its stamps, so
// that a pass can be watched again as it came: panels, alarms and pictures
// change as they did during the pass.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/unique_fd.h"
#include "kiss/byte_source.h"
#include "kiss/kiss_framer.h"
#include "kiss/satnogs_export.h"

namespace norvala {

class ReplaySource : public ByteSource {
 public:
  using Clock = std::chrono::steady_clock;
  // How the source waits; tests give a fake clock that sleeping advances.
  struct Timing {
    std::function<Clock::time_point()> now = [] { return Clock::now(); };
    std::function<void(Clock::duration)> sleep;  // empty: the thread sleeps
  };
  static constexpr double kAsFastAsPossible = 0;
  // A longer pause between two stamps is shortened to this, but as fast as possible.
  static constexpr double kLongestGapSeconds = 10;

  // speed: log seconds per wall second, or kAsFastAsPossible.
  ReplaySource(std::string path, double speed);
  ReplaySource(std::string path, double speed, Timing timing);
  ~ReplaySource() override;
  ReplaySource(const ReplaySource&) = delete;
  ReplaySource& operator=(const ReplaySource&) = delete;

  // Opens the log; fails when it is missing or not a regular file.
  Status Start() override;
  SourceRead Read(std::uint8_t* buffer, std::size_t capacity, int timeoutMs) override;
  std::string Name() const override { return path_; }

  // Pauses between stamps that were shortened so far.
  std::uint64_t ShortenedGaps() const { return shortenedGaps_; }
  // Where in the replay the bytes handed on so far end: the (shortened)
  // log seconds from its first stamp at which the last of them was due.
  double SentSeconds() const { return sentDue_; }

  // A SatNOGS export (told by its content once started) is replayed as the
  // KISS log its lines read as: a text stamp and a data frame per line.
  bool IsSatnogsExport() const { return export_ != nullptr; }
  // Its bad lines, all of them once the whole log has been framed.
  ExportBadLines BadLines() const { return badLines_; }

 private:
  // The file's bytes up to `end` are handed on once `due` seconds of the
  // (shortened) log have passed.
  struct Piece {
    std::uint64_t end;
    double due;
  };
  Status ReadBlock();
  Status ReadExportBlock();
  // The log's bytes all framed: what waits goes out last.
  void LogEnded();
  void OnFrame(const std::uint8_t* head, std::uint64_t length, std::uint64_t end);
  // Spreads the frames waiting since the last stamp evenly up to `until`.
  void ReleaseWaiting(double until);
  Clock::time_point DueAt(const Piece& piece) const;
  bool IsDue(const Piece& piece, Clock::time_point now) const;
  void Sleep(Clock::duration d);

  std::string path_;
  double speed_;
  Timing timing_;
  UniqueFd fd_;
  std::uint64_t size_ = 0;
  std::uint64_t readOffset_ = 0;
  std::uint64_t sentOffset_ = 0;
  bool allRead_ = false;
  KissFramer framer_;
  std::vector<std::uint8_t> block_;
  std::deque<Piece> ready_;
  std::vector<std::uint64_t> waiting_;  // ends of frames since the last stamp
  std::optional<double> lastStampTime_;  // the log's own seconds at the last stamp
  double lastStampDue_ = 0;
  double cursor_ = 0;          // due of the last piece
  double secondsPerFrame_ = 0;  // the pace between the last two stamps
  std::optional<Clock::time_point> start_;
  std::uint64_t shortenedGaps_ = 0;
  double sentDue_ = 0;
  // An export's KISS bytes from heldAt_ on, framed but not all handed on:
  // they are made, not read again from the file.
  std::unique_ptr<FileBytes> exportFile_;
  std::unique_ptr<ExportAsKiss> export_;
  std::vector<std::uint8_t> held_;
  std::uint64_t heldAt_ = 0;
  ExportBadLines badLines_;
};

}  // namespace norvala
