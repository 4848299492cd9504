#pragma once
// An account of what a batch of logs held: bytes, frames and their kinds,
// framing faults, repeated payloads, camera coverage and time gaps. It
// reads what the decoder reports through a RecordSink and scans each file's
// bytes once more for the faults the framer passes over, so it never
// changes what is decoded.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/text_list.h"
#include "core/health/channel_statistics.h"
#include "core/decode/decoder_core.h"
#include "core/decode/packet_tests.h"
#include "images/cam_coverage.h"

namespace norvala {

struct ReportCounts {
  std::uint64_t bytes = 0;
  std::uint64_t frames = 0;
  std::uint64_t dataFrames = 0;
  std::uint64_t textStamps = 0;    // timestamp frames holding a time text
  std::uint64_t binaryStamps = 0;  // gr-satellites' 8-byte millisecond stamps
  std::string firstTime;           // time texts of the first and last timestamp frame
  std::string lastTime;
  std::array<std::uint64_t, kPacketTests.size()> kinds{};  // frames that passed each packet test
  std::uint64_t noTest = 0;         // data frames that match no test
  std::uint64_t tooShort = 0;       // data frames too short for the identifier tests (< 26 bytes)
  std::uint64_t over512 = 0;        // frames longer than 512 bytes
  std::uint64_t badEscapes = 0;     // FESC followed by neither TFEND nor TFESC
  std::uint64_t unterminated = 0;   // bytes of a frame still open at the end of a file
  std::uint64_t beforeFirst = 0;    // bytes before a file's first FEND
  std::uint64_t repeats = 0;        // data frames whose payload repeats an earlier one of the batch
  std::array<std::int64_t, 4> chunks{};       // camera chunks per slot id 0..3
  std::array<std::int64_t, 4> cellsWritten{}; // cells written per slot 1..3

  void Add(const ReportCounts& other);
};

// A gap names its file and its two time texts by number: a log of stamps
// jumping back and forth holds a gap per stamp, and must not cost a copy of
// its path and texts for each.
struct TimeGap {
  std::size_t file = 0;  // into LogReport::files
  std::uint32_t from = 0;  // into LogReport::gapTimes
  std::uint32_t to = 0;
  double seconds = 0;
};

struct FileReport {
  std::string path;
  Status read;
  ReportCounts counts;
  LogForm form = LogForm::Kiss;
  ExportBadLines badLines{};  // of an export
};

struct LogReport {
  std::vector<FileReport> files;
  ReportCounts batch;
  std::vector<TimeGap> gaps;  // between consecutive readable stamps, longer than a minute
  TextList gapTimes;          // the gaps' time texts, each stamp's once
  std::string_view GapFrom(const TimeGap& g) const { return gapTimes[g.from]; }
  std::string_view GapTo(const TimeGap& g) const { return gapTimes[g.to]; }
  ChannelStatistics statistics;  // every channel over every record of the batch
};

// Collects the report while a batch is decoded: attach it to the core (on
// its own or among other sinks), decode, then take Report().
class LogReportSink : public RecordSink {
 public:
  LogReportSink();
  void OnFrame(const RecordPlace& at, const FrameSeen& frame) override;
  void OnCamChunk(const RecordPlace& at, const CamChunkSeen& chunk) override;
  void OnRecord(const RecordPlace& at, const RecordSeen& r) override { report_.statistics.OnRecord(at, r); }
  void OnFileStart(std::string_view path) override;
  void OnFileEnd(std::string_view path, const FileResult& result) override;
  bool ReadsOutputsLines() const override { return false; }

  // The report of the files decoded so far; the batch's camera coverage from the core.
  const LogReport& Report() const { return report_; }

 private:
  LogReport report_;
  CamCoverage fileCoverage_;
  CamCoverage batchCoverage_;
  std::unordered_set<std::uint64_t> payloads_;
  bool haveStamp_ = false;
  double lastSeconds_ = 0;
  std::string lastStamp_;
  bool lastStampListed_ = false;  // lastStamp_ is gapTimes' newest text
};

// A time text for a terminal: control bytes as \xNN, the rest as UTF-8.
std::string TerminalText(std::string_view text);

// The report as plain text.
void WriteLogReport(const LogReport& report, std::ostream& out);

}  // namespace norvala
