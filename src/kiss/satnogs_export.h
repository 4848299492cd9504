#pragma once
// SatNOGS DB's frame exports: a satellite's frames as text, one a line,
// "2024-03-14 09:41:07|86A24040...": the time (UTC, to the second), a bar,
// and in hex the frame's bytes after the KISS command byte, as a SiDS upload
// sent them. The lines run newest first.
//
// A line reads as the KISS log would that held, in its place, a text stamp of
// its time with hundredths ".00" and then the data frame (command byte 0 and
// the line's bytes). The reader hands over exactly those two frames, so that
// everything after it (decoding, the report, forwarding, merge, replay) is
// what a KISS log goes through.
//
// A file is read in blocks at positions, never whole: forward, or from its
// last line to its first when the lines run newest first.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace norvala {

// The most bytes a line's frame may hold (twice as many hex digits).
inline constexpr std::size_t kExportFrameLimit = 512;
// "YYYY-MM-DD HH:MM:SS", then the bar, then the hex digits.
inline constexpr std::size_t kExportTimeLength = 19;
inline constexpr std::size_t kExportHexStart = kExportTimeLength + 1;
// A line longer than this (a CR at its end included) holds too many digits.
inline constexpr std::size_t kExportLongestLine = kExportHexStart + 2 * kExportFrameLimit + 1;
inline constexpr std::size_t kExportReadBlock = std::size_t{1} << 20;
// The bytes a line's text stamp frame takes: 9, the time text, a line feed.
inline constexpr std::size_t kExportStampFrameLength = 29;

// Why a line was left out; the first that applies, in this order.
enum class ExportFault : std::uint8_t { BadTime, TooLong, NoFrame, BadHexDigit, OddLength };
// "bad time", "frame over 512 bytes", "no frame", "bad hex digit", "odd length"
std::string_view ExportFaultText(ExportFault fault);

// Bytes that can be read at any place: a file through pread, or memory.
class PositionedBytes {
 public:
  virtual ~PositionedBytes() = default;
  // Up to n bytes from offset; fewer only where the bytes end.
  virtual Result<std::size_t> ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t n) = 0;
};

// An open file, not owned.
class FileBytes final : public PositionedBytes {
 public:
  explicit FileBytes(int fd) : fd_(fd) {}
  Result<std::size_t> ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t n) override;

 private:
  int fd_;
};

// Bytes held elsewhere, which must outlive this.
class MemoryBytes final : public PositionedBytes {
 public:
  explicit MemoryBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  Result<std::size_t> ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t n) override;

 private:
  std::span<const std::uint8_t> bytes_;
};

// Decodes 2 * n hex digits (either case) into n bytes; false when one of
// them is no hex digit.
bool DecodeHexDigits(const std::uint8_t* digits, std::size_t n, std::uint8_t* out);

// The lines of a file one at a time, forward or from the last to the first.
// A line ends at "\n"; a final line without one counts, an end after the
// last "\n" does not. Each line's first kExportLongestLine bytes are held;
// a longer one only has its length told.
class ExportLineScanner {
 public:
  struct Line {
    std::uint64_t offset = 0;  // of its first byte in the file
    std::uint64_t length = 0;  // without its "\n"
    std::span<const std::uint8_t> head;  // its first min(length, kExportLongestLine) bytes
  };

  ExportLineScanner(PositionedBytes& bytes, std::uint64_t size, bool reversed, std::size_t block = kExportReadBlock);
  // The next line; false at the end, or when a read failed (Reading()).
  bool Next(Line& line);
  const Status& Reading() const { return reading_; }
  // Lines handed over so far.
  std::uint64_t Met() const { return met_; }
  // Bytes of the file passed so far, in reading order.
  std::uint64_t Passed() const { return passed_; }
  // The lines not handed over yet, by reading the rest of the file.
  Result<std::uint64_t> CountRest();

 private:
  bool NextForward(Line& line);
  bool NextBack(Line& line);
  // Reads the block that begins at `at` (forward) or ends at `at` (back).
  bool FillFrom(std::uint64_t at);
  bool FillBefore(std::uint64_t at);
  bool Fill(std::uint64_t from, std::size_t n);
  bool Held(std::uint64_t from, std::uint64_t n) const { return from >= bufAt_ && from + n <= bufAt_ + bufLen_; }
  bool MakeLine(std::uint64_t start, std::uint64_t end, Line& line);
  bool Failed(Failure why);

  PositionedBytes& bytes_;
  std::uint64_t size_;
  bool reversed_;
  std::size_t block_;
  std::vector<std::uint8_t> buf_;
  std::uint64_t bufAt_ = 0;
  std::size_t bufLen_ = 0;
  std::array<std::uint8_t, kExportLongestLine> head_{};
  // Forward: where the next line begins. Back: where the next line ends.
  std::uint64_t next_ = 0;
  bool started_ = false;
  bool done_ = false;
  std::uint64_t met_ = 0;
  std::uint64_t passed_ = 0;
  Status reading_;
};

// Whether a line's first bytes take the export's form: "YYYY-MM-DD
// HH:MM:SS|" and hex digits, at least one, up to its end (a CR at the end
// allowed). Only the form: whether the date is one is the reader's matter.
bool HasExportForm(const ExportLineScanner::Line& line);

// Whether a file is an export: its first non-empty line has the export's form.
Result<bool> IsSatnogsExport(PositionedBytes& bytes, std::uint64_t size);

// A line left out, by its number in the file (from 1).
struct ExportBadLine {
  std::uint64_t line = 0;
  ExportFault fault = ExportFault::BadTime;
};

struct ExportBadLines {
  static constexpr std::size_t kNamed = 10;
  std::uint64_t count = 0;
  std::vector<ExportBadLine> named;  // the first kNamed of them, by line number
};

// "2 bad lines left out: line 4 (odd length), line 9 (bad time)", and
// ", and N more" past the named ones.
std::string ExportBadLinesText(const ExportBadLines& bad);

// The good lines of an export in reading order, each as its two KISS frames.
// Empty lines ("" or a lone CR) are passed over; bad lines are counted.
class SatnogsExportReader {
 public:
  struct Item {
    std::span<const std::uint8_t> stamp;  // 9, "14-Mar-2024 09:41:07.00 UTC", 0x0A
    std::span<const std::uint8_t> frame;  // 0, then the line's bytes
    std::uint64_t hexOffset = 0;          // where its first hex digit lies in the file
    std::string_view TimeText() const {
      return {reinterpret_cast<const char*>(stamp.data()) + 1, stamp.size() - 2};
    }
  };

  SatnogsExportReader(PositionedBytes& bytes, std::uint64_t size, std::size_t block = kExportReadBlock);
  // Finds the first and the last good line, and so the order: from the last
  // line to the first when the last one's time is earlier.
  Status Begin();
  bool Reversed() const { return reversed_; }
  // The next good line; false at the end, or when a read failed (Reading()).
  bool Next(Item& item);
  const Status& Reading() const;
  // Bytes of the file passed so far, in reading order.
  std::uint64_t Passed() const;
  // The bad lines met so far, by their numbers in the file.
  ExportBadLines BadLines();

 private:
  bool Parse(const ExportLineScanner::Line& line, std::optional<ExportFault>& fault);
  void Tally(std::uint64_t index, ExportFault fault);

  PositionedBytes& bytes_;
  std::uint64_t size_;
  std::size_t block_;
  bool reversed_ = false;
  std::optional<ExportLineScanner> scanner_;
  Status failed_;  // of Begin's own reading
  // The time of the last good line and its stamp frame, made once per second.
  std::array<std::uint8_t, kExportTimeLength> time_{};
  bool haveTime_ = false;
  std::array<std::uint8_t, kExportStampFrameLength> stamp_{};
  std::array<std::uint8_t, 1 + kExportFrameLimit> frame_{};
  std::size_t frameLength_ = 0;
  std::uint64_t badCount_ = 0;
  // By reading index: the first ones met forward, the last ones met back.
  std::vector<std::pair<std::uint64_t, ExportFault>> named_;
};

// An export as the KISS log it reads as: each good line's text stamp and
// data frame, escaped between FENDs, in reading order. For the merge and the
// replay, which read KISS bytes.
class ExportAsKiss {
 public:
  ExportAsKiss(PositionedBytes& bytes, std::uint64_t size, std::size_t block = kExportReadBlock);
  Status Begin() { return reader_.Begin(); }
  // Up to n bytes of the KISS log, fewer only at its end; 0 there.
  Result<std::size_t> Read(std::uint8_t* out, std::size_t n);
  // Whether every byte has been read (a read failure included).
  bool Ended();
  const Status& Reading() const { return reader_.Reading(); }
  std::uint64_t Passed() const { return reader_.Passed(); }
  ExportBadLines BadLines() { return reader_.BadLines(); }

 private:
  // More KISS bytes when those made are all read; false at the end.
  bool Refill();

  SatnogsExportReader reader_;
  std::vector<std::uint8_t> pending_;
  std::size_t at_ = 0;
  bool ended_ = false;
};

}  // namespace norvala
