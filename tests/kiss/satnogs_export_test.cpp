// SatNOGS DB's frame exports in the KISS layer: the lines of a file in
// either direction and any block size, what makes a file an export, and the
// reader's frames, order and bad lines.

#include "kiss/satnogs_export.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace norvala {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::span<const std::uint8_t> Span(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

struct PlainLine {
  std::uint64_t offset;
  std::string text;
  friend bool operator==(const PlainLine&, const PlainLine&) = default;
};

// The lines as splitting at every "\n" gives them, the piece after a final
// "\n" not being a line.
std::vector<PlainLine> SplitLines(const std::string& text) {
  std::vector<PlainLine> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t nl = text.find('\n', start);
    const std::size_t end = nl == std::string::npos ? text.size() : nl;
    lines.push_back({start, text.substr(start, end - start)});
    start = end + 1;
  }
  return lines;
}

TEST(ExportLineScanner, GivesEveryLineInEitherDirectionWhateverTheBlockSize) {
  const std::string longLine(3 * kExportLongestLine + 5, 'x');
  const std::vector<std::string> texts{
      "",          "\n",        "\n\n",       "a",           "a\n",         "ab\ncd",
      "ab\ncd\n",  "\r\n\r\n",  "a\n\nb\n\n", longLine,      longLine + "\n" + longLine,
      "a\n" + longLine + "\nb", std::string(5000, '\n'),
  };
  for (const std::string& text : texts) {
    const auto want = SplitLines(text);
    for (const bool back : {false, true}) {
      for (const std::size_t block : {1u, 2u, 3u, 7u, 64u, 4096u, 1u << 20}) {
        SCOPED_TRACE(::testing::Message() << "text of " << text.size() << " bytes, back " << back << ", block " << block);
        MemoryBytes bytes(Span(text));
        ExportLineScanner scanner(bytes, text.size(), back, block);
        std::vector<PlainLine> got;
        ExportLineScanner::Line line;
        while (scanner.Next(line)) {
          ASSERT_EQ(line.head.size(), std::min<std::uint64_t>(line.length, kExportLongestLine));
          // The head is the line's start; the length is all of it.
          EXPECT_EQ(std::string(line.head.begin(), line.head.end()), text.substr(line.offset, line.head.size()));
          got.push_back({line.offset, text.substr(line.offset, line.length)});
          EXPECT_EQ(scanner.Passed(), back ? text.size() - (line.offset == 0 ? 0 : line.offset - 1)
                                           : std::min<std::uint64_t>(line.offset + line.length + 1, text.size()));
        }
        ASSERT_TRUE(scanner.Reading().ok());
        if (back) std::reverse(got.begin(), got.end());
        EXPECT_EQ(got, want);
      }
    }
  }
}

TEST(ExportLineScanner, CountsTheLinesNotYetMet) {
  const std::string text = "a\n\nbb\nccc\n\nd";  // six lines
  for (const bool back : {false, true}) {
    for (std::size_t taken = 0; taken <= 6; ++taken) {
      MemoryBytes bytes(Span(text));
      ExportLineScanner scanner(bytes, text.size(), back, 2);
      ExportLineScanner::Line line;
      for (std::size_t i = 0; i < taken; ++i) ASSERT_TRUE(scanner.Next(line));
      const auto rest = scanner.CountRest();
      ASSERT_TRUE(rest.ok());
      EXPECT_EQ(rest.value(), 6 - taken) << "back " << back << ", " << taken << " taken";
    }
  }
  const std::string ended = "a\nb\n";
  MemoryBytes bytes(Span(ended));
  ExportLineScanner back(bytes, ended.size(), true);
  ASSERT_EQ(back.CountRest().value(), 2u);
}

TEST(SatnogsExportForm, IsToldByTheFirstNonEmptyLine) {
  const std::string digits(2000, 'A');
  const std::vector<std::pair<std::string, bool>> cases{
      {"2024-03-14 09:41:07|86A24040\n", true},
      {"2024-03-14 09:41:07|86a2404f", true},                    // lower case, no line end
      {"\n\r\n\n2024-03-14 09:41:07|86A2\r\n", true},           // empty lines and CR LF first
      {std::string(70000, '\n') + "2024-03-14 09:41:07|86\n", true},  // past the first block read
      {"2024-13-45 09:71:07|86\n", true},                        // the form only: the line is bad later
      {"2024-03-14 09:41:07|" + digits + "\n", true},           // too long a frame, still an export
      {"2024-03-14 09:41:07|86A\n", true},                       // odd, still the form
      {"", false},
      {"\n\n\r\n", false},
      {"\xC0\x00\x01\x02\xC0", false},                           // a KISS log
      {"2024-03-14 09:41:07|\n", false},                         // no digit
      {"2024-03-14 09:41:07|86G2\n", false},
      {"2024-03-14 09:41:07|86 A2\n", false},
      {"2024-03-14T09:41:07|86A2\n", false},
      {"2024-3-14 09:41:07|86A2\n", false},
      {" 2024-03-14 09:41:07|86A2\n", false},
      {"2024-03-14 09:41:07 86A2\n", false},
      {"2024-03-14 09:41:07|86A2\r\r\n", false},                 // one CR ends a line, not two
      {"hello\n2024-03-14 09:41:07|86A2\n", false},              // only the first line counts
  };
  for (const auto& [text, want] : cases) {
    MemoryBytes bytes(Span(text));
    const auto is = IsSatnogsExport(bytes, text.size());
    ASSERT_TRUE(is.ok());
    EXPECT_EQ(is.value(), want) << text.substr(0, 60);
  }
}

// The reader's frames as "time text|HEX" of the bytes after the command byte.
struct Read {
  bool reversed = false;
  std::vector<std::string> frames;
  ExportBadLines bad;
};

Read ReadAll(const std::string& text, std::size_t block = kExportReadBlock) {
  MemoryBytes bytes(Span(text));
  SatnogsExportReader reader(bytes, text.size(), block);
  Read r;
  EXPECT_TRUE(reader.Begin().ok());
  r.reversed = reader.Reversed();
  SatnogsExportReader::Item item;
  static constexpr char kHex[] = "0123456789ABCDEF";
  while (reader.Next(item)) {
    EXPECT_EQ(item.stamp.size(), kExportStampFrameLength);
    EXPECT_EQ(item.stamp.front(), 9);
    EXPECT_EQ(item.stamp.back(), '\n');
    EXPECT_EQ(item.frame.front(), 0);  // a data frame
    // The first digit lies where the reader says.
    EXPECT_EQ(text[item.hexOffset - 1], '|');
    std::string line(item.TimeText());
    line += '|';
    for (std::size_t i = 1; i < item.frame.size(); ++i) {
      line += kHex[item.frame[i] >> 4];
      line += kHex[item.frame[i] & 15];
    }
    r.frames.push_back(line);
  }
  EXPECT_TRUE(reader.Reading().ok());
  r.bad = reader.BadLines();
  return r;
}

TEST(SatnogsExportReader, ReadsOldestFirstWhicheverWayTheLinesRun) {
  // Newest first, as the DB exports: two frames share the second 09:41:08.
  const std::string newestFirst =
      "2024-03-14 09:41:09|0A\n"
      "2024-03-14 09:41:08|0B0C\n"
      "2024-03-14 09:41:08|0d\n"
      "2024-03-14 09:41:07|c0db\n";
  const std::vector<std::string> oldestFirst{
      "14-Mar-2024 09:41:07.00 UTC|C0DB",
      "14-Mar-2024 09:41:08.00 UTC|0D",  // the file's last line of the second comes first
      "14-Mar-2024 09:41:08.00 UTC|0B0C",
      "14-Mar-2024 09:41:09.00 UTC|0A",
  };
  for (const std::size_t block : {1u, 5u, 1u << 20}) {
    const Read r = ReadAll(newestFirst, block);
    EXPECT_TRUE(r.reversed);
    EXPECT_EQ(r.frames, oldestFirst);
    EXPECT_EQ(r.bad.count, 0u);
  }
  // The same lines oldest first, with Windows line ends and no final one.
  std::string forward;
  for (const std::string line : {"2024-03-14 09:41:07|C0DB", "2024-03-14 09:41:08|0D", "2024-03-14 09:41:08|0B0C",
                                 "2024-03-14 09:41:09|0A"}) {
    forward += forward.empty() ? line : "\r\n" + std::string(line);
  }
  const Read f = ReadAll(forward, 3);
  EXPECT_FALSE(f.reversed);
  EXPECT_EQ(f.frames, oldestFirst);
  // One time throughout: the file's order.
  const Read same = ReadAll("2024-03-14 09:41:07|01\n2024-03-14 09:41:07|02\n");
  EXPECT_FALSE(same.reversed);
  EXPECT_EQ(same.frames, (std::vector<std::string>{"14-Mar-2024 09:41:07.00 UTC|01", "14-Mar-2024 09:41:07.00 UTC|02"}));
}

TEST(SatnogsExportReader, LeavesOutBadLinesNamingThemAndReadsTheRest) {
  const std::string frame512(1024, 'E');
  struct Case {
    std::string line;
    std::optional<ExportFault> fault;
  };
  const std::vector<Case> cases{
      {"2024-02-29 23:59:59|" + frame512, std::nullopt},  // a leap day, and 512 bytes
      {"1970-01-01 00:00:00|00", std::nullopt},
      {"2023-02-29 10:00:00|00", ExportFault::BadTime},
      {"2024-13-01 10:00:00|00", ExportFault::BadTime},
      {"2024-04-31 10:00:00|00", ExportFault::BadTime},
      {"2024-03-00 10:00:00|00", ExportFault::BadTime},
      {"2024-03-14 24:00:00|00", ExportFault::BadTime},
      {"2024-03-14 23:60:00|00", ExportFault::BadTime},
      {"2024-03-14 23:59:60|00", ExportFault::BadTime},
      {"1969-12-31 23:59:59|00", ExportFault::BadTime},
      {"2024-03-14 09:41:07 00", ExportFault::BadTime},
      {"2024-03-14", ExportFault::BadTime},
      {"a line of text", ExportFault::BadTime},
      {"   ", ExportFault::BadTime},
      {"2024-03-14 09:41:07|" + frame512 + "EE", ExportFault::TooLong},
      {"2024-03-14 09:41:07|" + std::string(5000, 'Z'), ExportFault::TooLong},
      {"2024-03-14 09:41:07|", ExportFault::NoFrame},
      {"2024-03-14 09:41:07|\r", ExportFault::NoFrame},
      {"2024-03-14 09:41:07|0G", ExportFault::BadHexDigit},
      {"2024-03-14 09:41:07|00 ", ExportFault::BadHexDigit},
      {"2024-03-14 09:41:07|0\r0", ExportFault::BadHexDigit},
      {"2024-03-14 09:41:07|0G0", ExportFault::BadHexDigit},  // a bad digit is said before the odd length
      {"2024-03-14 09:41:07|000", ExportFault::OddLength},
  };
  for (const Case& c : cases) {
    // Good lines on both sides, newest first and oldest first: the bad one
    // is line 3 either way (line 2 is empty), and the good ones are read.
    for (const bool newestFirst : {true, false}) {
      const std::string a = "2024-03-14 09:00:00|AA", b = "2024-03-14 10:00:00|BB";
      const std::string text = (newestFirst ? b : a) + "\n\n" + c.line + "\n" + (newestFirst ? a : b) + "\n";
      const Read r = ReadAll(text, 7);
      SCOPED_TRACE(c.line.substr(0, 40));
      EXPECT_EQ(r.reversed, newestFirst);
      ASSERT_EQ(r.frames.size(), c.fault ? 2u : 3u);
      EXPECT_EQ(r.frames.front(), "14-Mar-2024 09:00:00.00 UTC|AA");
      EXPECT_EQ(r.frames.back(), "14-Mar-2024 10:00:00.00 UTC|BB");
      if (c.fault) {
        ASSERT_EQ(r.bad.count, 1u);
        ASSERT_EQ(r.bad.named.size(), 1u);
        EXPECT_EQ(r.bad.named[0].line, 3u);
        EXPECT_EQ(r.bad.named[0].fault, *c.fault);
      } else {
        EXPECT_EQ(r.bad.count, 0u);
      }
    }
  }
}

TEST(SatnogsExportReader, NamesTheFirstBadLinesOfTheFileAndCountsAll) {
  // 25 bad lines among good ones, newest first: read from the end, the
  // named ones are still the file's first.
  for (const bool newestFirst : {true, false}) {
    std::string text;
    for (int i = 0; i < 50; ++i) {
      const int minute = newestFirst ? 59 - i : i;
      char line[64];
      std::snprintf(line, sizeof line, i % 2 == 1 ? "2024-03-14 09:%02d:00|0\n" : "2024-03-14 09:%02d:00|00\n", minute);
      text += line;
    }
    const Read r = ReadAll(text, 100);
    EXPECT_EQ(r.reversed, newestFirst);
    EXPECT_EQ(r.frames.size(), 25u);
    EXPECT_EQ(r.bad.count, 25u);
    ASSERT_EQ(r.bad.named.size(), ExportBadLines::kNamed);
    for (std::size_t k = 0; k < r.bad.named.size(); ++k) {
      EXPECT_EQ(r.bad.named[k].line, 2 + 2 * k);
      EXPECT_EQ(r.bad.named[k].fault, ExportFault::OddLength);
    }
    EXPECT_EQ(ExportBadLinesText(r.bad),
              "25 bad lines left out: line 2 (odd length), line 4 (odd length), line 6 (odd length), line 8 (odd "
              "length), line 10 (odd length), line 12 (odd length), line 14 (odd length), line 16 (odd length), "
              "line 18 (odd length), line 20 (odd length), and 15 more");
  }
}

TEST(SatnogsExportReader, TheFirstAndLastGoodLinesDecideTheOrder) {
  // Bad lines with times that would say otherwise stand at both ends.
  const std::string text =
      "2020-01-01 00:00:00|0\n"       // odd
      "2024-03-14 09:41:09|01\n"
      "2024-03-14 09:41:08|02\n"
      "2030-01-01 00:00:00|zz\n";    // bad digits
  const Read r = ReadAll(text);
  EXPECT_TRUE(r.reversed);
  EXPECT_EQ(r.frames, (std::vector<std::string>{"14-Mar-2024 09:41:08.00 UTC|02", "14-Mar-2024 09:41:09.00 UTC|01"}));
  EXPECT_EQ(r.bad.count, 2u);
  // No good line at all: every line counted, in the file's order.
  const Read none = ReadAll("2024-03-14 09:41:09|0\n\nnothing\n");
  EXPECT_TRUE(none.frames.empty());
  ASSERT_EQ(none.bad.named.size(), 2u);
  EXPECT_EQ(none.bad.named[0].line, 1u);
  EXPECT_EQ(none.bad.named[1].line, 3u);
}

// A file whose reads fail past a point once armed, or that is shorter than
// the size the reader was given (cut while it was read).
class FaultyBytes : public PositionedBytes {
 public:
  FaultyBytes(std::string text, std::size_t from) : text_(std::move(text)), from_(from) {}
  bool armed = false;
  bool cut = false;  // a short read, not an error
  Result<std::size_t> ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t n) override {
    std::size_t end = std::min<std::size_t>(text_.size(), offset + n);
    if (armed && end > from_) {
      if (!cut) return Failure{"Input/output error", EIO};
      end = from_;
    }
    if (offset >= end) return std::size_t{0};
    std::memcpy(out, text_.data() + offset, end - offset);
    return end - offset;
  }

 private:
  std::string text_;
  std::size_t from_;
};

TEST(SatnogsExportReader, AFailedReadEndsTheFileAfterTheFramesBeforeIt) {
  std::string text;
  for (int i = 0; i < 100; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "2024-03-14 09:%02d:%02d|%02X\n", i / 60, i % 60, i);
    text += line;
  }
  for (const bool cut : {false, true}) {
    // From the start: Begin reads both ends, and fails.
    FaultyBytes early(text, text.size() / 2);
    early.armed = true;
    early.cut = cut;
    SatnogsExportReader unread(early, text.size(), 64);
    EXPECT_FALSE(unread.Begin().ok());

    FaultyBytes bytes(text, text.size() / 2);
    bytes.cut = cut;
    SatnogsExportReader reader(bytes, text.size(), 64);
    ASSERT_TRUE(reader.Begin().ok());
    bytes.armed = true;
    SatnogsExportReader::Item item;
    std::size_t frames = 0;
    while (reader.Next(item)) ++frames;
    EXPECT_FALSE(reader.Reading().ok());
    // Blocks of 64 bytes: the lines wholly before the block that failed.
    EXPECT_GT(frames, 40u);
    EXPECT_LT(frames, 50u);

    // As KISS bytes: what came before, then the failure.
    FaultyBytes again(text, text.size() / 2);
    again.cut = cut;
    ExportAsKiss kiss(again, text.size(), 64);
    ASSERT_TRUE(kiss.Begin().ok());
    again.armed = true;
    std::uint8_t out[7];
    std::size_t total = 0;
    for (;;) {
      const auto got = kiss.Read(out, sizeof out);
      if (!got.ok()) break;
      ASSERT_GT(got.value(), 0u) << "the failure was lost";
      total += got.value();
    }
    // Each frame: its stamp and its two-byte data frame, each between FENDs.
    EXPECT_EQ(total, frames * (kExportStampFrameLength + 2 + 2 + 2));
  }
}

}  // namespace
}  // namespace norvala
