/*
 * Builds the account of a batch of logs and writes it out as text. LogReportSink receives decoder
 * callbacks: OnFileStart opens a FileReport, OnFrame and OnCamChunk add to the newest file's
 * counts, and OnFileEnd completes that file, rescans a KISS file for framing faults and folds its
 * counts into the batch totals. Across all files it keeps the last timestamp for gaps over a
 * minute, a set of payload hashes for repeats, and the batch's camera coverage. WriteLogReport
 * prints each file, the batch, the gaps and the channel statistics, escaping control bytes through
 * TerminalText.
 */
#include "core/health/log_report.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <vector>

#include "base/read_file.h"
#include "core/decode/batch_run.h"
#include "images/coverage_view.h"
#include "base/text_conversions.h"
#include "core/decode/time_text.h"
#include "kiss/kiss_faults.h"
#include "kiss/kiss_framer.h"
#include "kiss/time_stamp.h"

namespace norvala {

namespace {

// Reads again for the framing faults the `length` bytes of a regular file
// from `from` on, which the decoder read; nothing when it cannot.
void ScanFile(const std::string& path, std::uint64_t from, std::uint64_t length, ReportCounts& c) {
  const Result<OpenedFile> file = OpenRegularFile(path);
  const int fd = file.ok() ? file->fd.Get() : -1;
  // The decoder's part starts at `from`, so the file is positioned there first; if the open or the
  // seek fails, the counts stay unchanged.
  if (file.ok() && (from == 0 || ::lseek(fd, static_cast<off_t>(from), SEEK_SET) >= 0)) {
    KissFaultScan scan;
    std::vector<std::uint8_t> block(std::size_t{1} << 20);
    while (length > 0) {
      // Reads at most `length` bytes in 1 MiB blocks; an interrupted read is retried, and end of
      // file or any other error ends the scan with what was fed so far.
      const ssize_t got = ::read(fd, block.data(), static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), length)));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      length -= static_cast<std::uint64_t>(got);
      scan.Feed(block.data(), static_cast<std::size_t>(got));
    }
    // Finish runs even after a short read, so its counts cover the bytes actually read.
    const KissFaults faults = scan.Finish();
    c.badEscapes += faults.badEscapes;
    c.unterminated += faults.unterminated;
    c.beforeFirst += faults.beforeFirst;
  }
}

std::uint64_t HashBytes(const std::uint8_t* p, std::size_t n) {
  // The length is mixed into the seed, then each byte is XORed in and the hash multiplied.
  std::uint64_t h = 1469598103934665603ull ^ n;
  for (std::size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}


void WriteCounts(const ReportCounts& c, std::ostream& out) {
  out << "  bytes: " << c.bytes << "\n";
  out << "  frames: " << c.frames << " (data " << c.dataFrames << ", timestamp " << c.textStamps + c.binaryStamps
      << ": text " << c.textStamps << ", binary " << c.binaryStamps << ")\n";
  // A stamped frame whose time text is empty prints empty; "(none)" means there was no stamp at
  // all.
  out << "  first time: " << (c.firstTime.empty() && c.textStamps + c.binaryStamps == 0 ? "(none)" : TerminalText(c.firstTime))
      << "\n";
  out << "  last time: " << (c.lastTime.empty() && c.textStamps + c.binaryStamps == 0 ? "(none)" : TerminalText(c.lastTime))
      << "\n";
  out << "  frames per packet kind:";
  for (std::size_t k = 0; k < kPacketTests.size(); ++k) {
    out << (k == 0 ? " " : ", ") << kPacketTests[k].name << " " << c.kinds[k];
  }
  out << "\n";
  out << "  frames matching no test: " << c.noTest << "\n";
  out << "  frames too short for the identifier tests: " << c.tooShort << "\n";
  out << "  frames over 512 bytes: " << c.over512 << "\n";
  out << "  FESC not followed by TFEND or TFESC: " << c.badEscapes << "\n";
  out << "  unterminated frame at the end: " << c.unterminated << " bytes\n";
  out << "  bytes before the first frame: " << c.beforeFirst << "\n";
  out << "  frames repeating an earlier payload: " << c.repeats << "\n";
  // Slots 1 to 3 get coverage lines; slot 0 chunks are counted but printed only when there are
  // some.
  for (int slot = 1; slot <= 3; ++slot) {
    const auto s = static_cast<std::size_t>(slot);
    out << "  camera slot " << slot << ": " << c.chunks[s] << " chunks, " << CoveragePercent(c.cellsWritten[s])
        << " % of cells written\n";
  }
  if (c.chunks[0] > 0) out << "  camera slot 0: " << c.chunks[0] << " chunks (never shown)\n";
}

}  // namespace

void ReportCounts::Add(const ReportCounts& o) {
  bytes += o.bytes;
  frames += o.frames;
  dataFrames += o.dataFrames;
  textStamps += o.textStamps;
  binaryStamps += o.binaryStamps;
  if (o.textStamps + o.binaryStamps > 0) {
    // After the sums, equal totals mean the batch had no stamp before o, so o's first time becomes
    // the batch's: a batch with 0 stamps plus o's 3 gives 3 == 3.
    if (textStamps + binaryStamps == o.textStamps + o.binaryStamps) firstTime = o.firstTime;
    lastTime = o.lastTime;
  }
  for (std::size_t k = 0; k < kinds.size(); ++k) kinds[k] += o.kinds[k];
  noTest += o.noTest;
  tooShort += o.tooShort;
  over512 += o.over512;
  badEscapes += o.badEscapes;
  unterminated += o.unterminated;
  beforeFirst += o.beforeFirst;
  repeats += o.repeats;
  for (std::size_t s = 0; s < chunks.size(); ++s) chunks[s] += o.chunks[s];
  // cellsWritten of a batch is not a sum: the sink sets it from the batch's coverage.
}

LogReportSink::LogReportSink() = default;

void LogReportSink::OnFileStart(std::string_view path) {
  FileReport f;
  f.path.assign(path);
  report_.files.push_back(std::move(f));
  // Only the file's coverage restarts; batchCoverage_ keeps every file's chunks.
  fileCoverage_.Clear();
}

void LogReportSink::OnFileEnd(std::string_view path, const FileResult& result) {
  if (report_.files.empty()) OnFileStart(path);  // a live session without a frame
  FileReport& f = report_.files.back();
  f.read = result.read;
  ReportCounts& c = f.counts;
  c.bytes = result.bytes;
  f.form = result.form;
  f.badLines = result.badLines;
  // An export's faults are its bad lines, which its reader counted.
  if (result.read.ok() && !result.live && result.form == LogForm::Kiss) ScanFile(f.path, result.from, result.bytes, c);
  // Set before the batch Add, which leaves cellsWritten alone; the batch's own figures then come
  // from batchCoverage_, because the coverage of the whole batch is not the sum of the files'
  // coverage.
  for (int slot = 1; slot <= 3; ++slot) c.cellsWritten[static_cast<std::size_t>(slot)] = fileCoverage_.CellsWritten(slot);
  report_.batch.Add(c);
  for (int slot = 1; slot <= 3; ++slot) {
    report_.batch.cellsWritten[static_cast<std::size_t>(slot)] = batchCoverage_.CellsWritten(slot);
  }
}

void LogReportSink::OnCamChunk(const RecordPlace& /*at*/, const CamChunkSeen& chunk) {
  fileCoverage_.AddChunk(chunk.slot, chunk.address);
  batchCoverage_.AddChunk(chunk.slot, chunk.address);
  // Coverage takes every chunk, but only slots 0 to 3 are counted, and only once a file entry
  // exists.
  if (chunk.slot < 4 && !report_.files.empty()) ++report_.files.back().counts.chunks[chunk.slot];
}

void LogReportSink::OnFrame(const RecordPlace& at, const FrameSeen& frame) {
  if (report_.files.empty()) OnFileStart(at.file);  // frames from outside DecodeLogFile
  ReportCounts& c = report_.files.back().counts;
  ++c.frames;
  if (frame.length > FrameBuffer::kLast) ++c.over512;
  if (frame.timestamp) {
    // gr-satellites' binary stamps, told apart from the text ones as the reader does.
    const std::span<const std::uint8_t> stored(frame.head, static_cast<std::size_t>(std::min<std::uint64_t>(frame.length, FrameBuffer::kLast)));
    if (BinaryStampMillis(stored)) {
      ++c.binaryStamps;
    } else {
      ++c.textStamps;
    }
    if (const auto t = ParseTimeText(at.timeText)) {
      bool listed = false;
      // Compared with the previous parsed stamp, in either direction and across files; a stamp
      // whose text does not parse neither ends nor starts a gap.
      if (haveStamp_ && std::fabs(t->seconds - lastSeconds_) > 60) {
        TextList& times = report_.gapTimes;
        // The earlier stamp is appended only if the previous gap did not already end with it, so
        // back-to-back gaps share one text: stamps at 0, 100 and 250 s give texts 0, 1 and 2 and
        // the gaps (0,1,+100) and (1,2,+150).
        if (!lastStampListed_) times.Append(lastStamp_);
        const auto from = static_cast<std::uint32_t>(times.size() - 1);
        times.Append(at.timeText);
        report_.gaps.push_back({report_.files.size() - 1, from, static_cast<std::uint32_t>(times.size() - 1),
                                t->seconds - lastSeconds_});
        listed = true;
      }
      haveStamp_ = true;
      lastSeconds_ = t->seconds;
      lastStamp_.assign(at.timeText);
      lastStampListed_ = listed;
    }
    // The file's first stamp sets its first time.
    if (c.textStamps + c.binaryStamps == 1) c.firstTime.assign(at.timeText);
    c.lastTime.assign(at.timeText);
    // A timestamp frame counts only as a stamp, never as a data frame or toward repeats.
    return;
  }
  ++c.dataFrames;
  if (frame.length < kIdentifiedLength) ++c.tooShort;
  if (frame.tests == 0) ++c.noTest;
  for (std::size_t k = 0; k < kPacketTests.size(); ++k) {
    // A frame can pass several tests and is then counted under each kind.
    if (frame.tests & (1u << k)) ++c.kinds[k];
  }
  // The payload as the frame lists hold it; head[0] is position 1.
  const std::uint64_t last = std::min<std::uint64_t>(frame.length - 1, FrameBuffer::kLast);
  // n counts positions kPayloadFirst..last inclusive; a frame whose stored bytes end before
  // kPayloadFirst adds no hash.
  if (last >= kPayloadFirst) {
    const std::size_t n = static_cast<std::size_t>(last - kPayloadFirst + 1);
    // payloads_ is never cleared, so a payload seen in an earlier file counts as a repeat in the
    // later one; equal hashes alone decide what is a repeat.
    if (!payloads_.insert(HashBytes(frame.head + (kPayloadFirst - 1), n)).second) ++c.repeats;
  }
}


std::string TerminalText(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    // C0 controls, DEL and bytes 0x80–0x9F become \xHH, so ESC prints as \x1B.
    if (b < 0x20 || b == 0x7F || (b >= 0x80 && b < 0xA0)) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else {
      // Every other byte is read as Latin-1, so 0xE9 becomes the two UTF-8 bytes of é.
      out += Latin1ToUtf8(std::string_view(&ch, 1));
    }
  }
  return out;
}

void WriteLogReport(const LogReport& report, std::ostream& out) {
  // Only a SatNOGS export is named by its format: a KISS log's account is as it always was.
  std::uint64_t exports = 0;
  std::uint64_t badLines = 0;
  for (const auto& f : report.files) {
    out << "file " << PathToUtf8(f.path) << "\n";
    if (f.form == LogForm::SatnogsExport) {
      ++exports;
      badLines += f.badLines.count;
      out << "  format: SatNOGS export\n";
      out << "  bad lines left out: " << f.badLines.count;
      for (std::size_t i = 0; i < f.badLines.named.size(); ++i) {
        out << (i == 0 ? " (" : ", ") << "line " << f.badLines.named[i].line << ": "
            << ExportFaultText(f.badLines.named[i].fault);
      }
      // named can hold fewer entries than count; the lines not listed are given only as a number.
      if (f.badLines.count > f.badLines.named.size()) {
        out << ", and " << f.badLines.count - f.badLines.named.size() << " more";
      }
      // The parenthesis is opened only along with a first named line, so it is closed only then.
      out << (f.badLines.named.empty() ? "" : ")") << "\n";
    }
    if (!f.read.ok()) out << "  could not be read (" << f.read.error() << ")\n";
    WriteCounts(f.counts, out);
  }
  out << "batch of " << report.files.size() << (report.files.size() == 1 ? " file" : " files") << "\n";
  if (exports > 0) out << "  SatNOGS exports: " << exports << ", bad lines left out: " << badLines << "\n";
  WriteCounts(report.batch, out);
  out << "time gaps over a minute: " << report.gaps.size() << "\n";
  for (const auto& g : report.gaps) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%+.2f", g.seconds);
    // g.file indexes report.files; OnFrame sets it from the number of files when the gap is found.
    out << "  " << PathToUtf8(report.files[g.file].path) << ": " << TerminalText(report.GapFrom(g)) << " -> "
        << TerminalText(report.GapTo(g)) << " (" << seconds
        << " s)\n";
  }
  WriteChannelStatistics(report.statistics, out);
}

}  // namespace norvala
