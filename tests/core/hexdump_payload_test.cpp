// The hex dump filter (the hex dump list narrowed to the lines holding a
// text) and the payload files written from the frame time and payload lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/decode/decoder_core.h"
#include "core/decode/hexdump_matcher.h"
#include "core/out/payload_export.h"
#include "support/decode.h"
#include "support/kiss_log_builder.h"
#include "support/run_command.h"

namespace norvala {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::FrameBytes;
using test::KissLogBuilder;

// "TAG|NNN" of every hex dump line, in order.
std::vector<std::string> ListedHeads(const DecoderCore& core) {
  // Each head is the line up to its first colon, so "COM|006: 01 06 ..." gives "COM|006"; a line
  // without a colon would be kept whole, because find returns npos and substr then takes
  // everything.
  std::vector<std::string> heads;
  for (std::size_t row = 0; row < core.HexDumpCount(); ++row) {
    const std::string line = core.HexDumpLine(row);
    heads.push_back(line.substr(0, line.find(':')));
  }
  return heads;
}

// Whole lines, trailing blank and CR LF included, so tests can compare them with a plain substring
// search of the same text.
std::vector<std::string> AllLines(const DecoderCore& core) {
  std::vector<std::string> lines;
  for (std::size_t row = 0; row < core.HexDumpCount(); ++row) lines.push_back(core.HexDumpLine(row));
  return lines;
}

// Six tags, an empty dump, and dumps holding C0 and CC but never "CO".
KissLogBuilder MixedLog() {
  // The time comes first, so every frame below has a time; the trailing comments give the tag and
  // three-digit number each frame is expected to get.
  KissLogBuilder log;
  log.Utc("15-Nov-2014 10:23:45.67");
  log.Frame(test::EpsFrame());                              // COM|001 (EPS and COM-in-EPS)
  log.Frame(test::AdcsAFrame());                            // ADC|002
  log.Frame(test::CdhsFrame());                             // CDH|003
  log.Frame(test::TlmFrame());                              // TLM|004: 02 06 00 00 02 21 ...
  log.Frame(test::CamFrame(1, 0));                          // CAM|005
  log.Frame(test::ComFrame());                              // COM|006
  log.Frame(FrameBytes::Data(17));                          // UNK|007: empty dump
  // Payload positions run from 18 to one before the frame length, so this 22-byte frame dumps as
  // "11 C0 CC 12 ": it holds "C0" and "CC" next to each other but never the letters "CO".
  log.Frame(FrameBytes::Data(22).Put(18, {0x11, 0xC0, 0xCC, 0x12}));  // UNK|008
  log.Frame(FrameBytes::Data(21).Put(18, {0x4F, 0x4D, 0x55}));         // UNK|009: 4F 4D 55, no letter O
  return log;
}

// The filter works on the list as it stands, not on the full decode. "C" drops TLM|004, UNK|007
// and UNK|009 because none of them has a C in tag or dump. "CO" then keeps only the COM lines,
// since hex pairs are split by blanks. Shorter or empty texts later never restore lines that an
// earlier text removed.
TEST(HexDumpFilter, TypingAndDeletingComOnlyNarrows) {
  DecoderCore core;
  test::DecodeInto(core, MixedLog());
  ASSERT_EQ(core.HexDumpCount(), 9u);

  struct Step {
    std::string text;
    std::vector<std::string> heads;
  };
  const std::vector<std::string> comLines{"COM|001", "COM|006"};
  const std::vector<Step> steps{
      {"C", {"COM|001", "ADC|002", "CDH|003", "CAM|005", "COM|006", "UNK|008"}},
      {"CO", comLines},
      {"COM", comLines},
      // Deleting the letters again brings nothing back.
      {"CO", comLines},
      {"C", comLines},
      {"", comLines},
      // Lines removed by one text stay removed for the next.
      {"ADC", {}},
      {"", {}},
  };
  for (const auto& step : steps) {
    core.FilterHexDump(step.text);
    EXPECT_EQ(ListedHeads(core), step.heads) << "after typing \"" << step.text << "\"";
    EXPECT_EQ(core.HexDumpCount(), step.heads.size());
  }
}

// Matching is case-sensitive. Tags and hex digits are written in upper case, so "com" is in no
// line and all nine go.
TEST(HexDumpFilter, LowerCaseComEmptiesTheList) {
  DecoderCore core;
  test::DecodeInto(core, MixedLog());
  core.FilterHexDump("com");
  EXPECT_EQ(core.HexDumpCount(), 0u);
}

// The filter must touch only the hex dump list. Times and payload dumps are read through the frame
// list before filtering and compared afterwards.
TEST(HexDumpFilter, LeavesTimesAndDumpsWholeAndTheNextBatchRefills) {
  DecoderCore core;
  core.SetCurrentLogPath("unused");
  test::DecodeInto(core, MixedLog());
  std::vector<std::string> times;
  std::vector<std::string> dumps;
  for (std::size_t i = 0; i < core.FrameCount(); ++i) {
    times.emplace_back(core.TimeOf(i));
    dumps.push_back(core.PayloadDumpOf(i));
  }
  // "TLM" narrows to one line. The next text, found nowhere, then empties the list without
  // changing FrameCount.
  core.FilterHexDump("TLM");
  EXPECT_EQ(ListedHeads(core), std::vector<std::string>{"TLM|004"});
  core.FilterHexDump("nothing at all");
  EXPECT_EQ(core.HexDumpCount(), 0u);

  ASSERT_EQ(core.FrameCount(), times.size());
  for (std::size_t i = 0; i < core.FrameCount(); ++i) {
    EXPECT_EQ(core.TimeOf(i), times[i]) << i;
    EXPECT_EQ(core.PayloadDumpOf(i), dumps[i]) << i;
  }

  // BeginBatch clears the hex dump list, so the nine lines counted here are the new batch alone,
  // not added to the emptied list.
  core.BeginBatch();
  test::DecodeInto(core, MixedLog());
  EXPECT_EQ(core.HexDumpCount(), 9u);
}

// Texts that straddle the parts of a line: prefix and dump, dump and CR LF,
// nibbles of neighbouring bytes, the blank between them.
TEST(HexDumpFilter, KeepsExactlyTheLinesThatContainTheText) {
  // Each needle straddles a boundary inside a line: tag and number, number and colon, dump and CR
  // LF, two nibbles of neighbouring bytes, or the blank between them.
  const std::vector<std::string> needles{
      "M|0",  "|006: 01", ": \r\n", "00 \r\n", "\r", "\n", " ",     "C0 CC",  "0 C",      "1 C0 C", "C 1",
      "7A 0", "4D 5",     "D 55 ",  "55 \r\n", "5 \r", "A|", "9: 4F", "M 5", ": 4F 4D 55 \r\n", "006", "00 00 00 00 00"};
  // Computed once from a core that is never filtered, so every needle is checked against the full
  // set of lines.
  const auto original = [] {
    DecoderCore core;
    test::DecodeInto(core, MixedLog());
    return AllLines(core);
  }();
  DecoderCore core;
  for (const auto& needle : needles) {
    // Filtering only narrows, so without a fresh batch each needle would search what the previous
    // needle left.
    core.BeginBatch();
    test::DecodeInto(core, MixedLog());
    core.FilterHexDump(needle);
    std::vector<std::string> expected;
    for (const auto& line : original) {
      if (line.find(needle) != std::string::npos) expected.push_back(line);
    }
    EXPECT_EQ(AllLines(core), expected) << "text \"" << needle << "\"";
  }
}

// Reads one byte per three characters, so "C0 FF " gives {0xC0, 0xFF}. The i + 3 bound needs the
// trailing blank after each pair, and an empty dump gives no bytes.
Bytes BytesOfDump(const std::string& dump) {
  Bytes bytes;
  for (std::size_t i = 0; i + 3 <= dump.size(); i += 3) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(dump.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// The matcher against writing out each line and searching it: lines with
// four-digit numbers, empty and 495-byte dumps, and payloads drawn from a few
// bytes that look alike in hex so that near-misses abound.
TEST(HexDumpFilter, MatcherAgreesWithSearchingTheWrittenLine) {
  // A fixed seed makes the frames and random needles the same on every run, so a failure can be
  // repeated.
  std::mt19937 rng(20140115);
  KissLogBuilder log;
  // Empty frames come first, so the random frames get numbers from 998 upward, which crosses into
  // four digits.
  for (int i = 0; i < 997; ++i) log.Frame(FrameBytes::Data(17));
  const std::uint8_t alike[] = {0x00, 0x0C, 0xC0, 0xCC, 0x7A, 0xA7, 0x20, 0x02};
  for (int i = 0; i < 60; ++i) {
    // The first frame is 600 bytes long; only its first 512 are kept, giving the 495-byte payload
    // (positions 18..512) asserted below. Every tenth frame may run up to 616 bytes; the rest stay
    // under 57.
    const std::size_t length = i == 0 ? 600 : 17 + rng() % (i % 10 == 0 ? 600 : 40);
    FrameBytes frame = FrameBytes::Data(length);
    for (std::size_t p = 18; p <= length; ++p) {
      // Odd frames draw only from look-alike bytes, even frames from any byte.
      frame.Set(static_cast<int>(p), i % 2 ? alike[rng() % 8] : static_cast<std::uint8_t>(rng()));
    }
    frame.Set(1, 0);
    log.Frame(frame);
  }
  DecoderCore core;
  test::DecodeInto(core, log);

  struct Row {
    std::string line;
    std::string tag;
    std::uint64_t number;
    Bytes payload;
  };
  std::vector<Row> rows;
  std::size_t longest = 0;
  for (std::size_t row = 0; row < core.HexDumpCount(); ++row) {
    // HexDumpFrame maps a row to its frame index. The row keeps the parts the matcher is given
    // (tag, number, payload bytes) next to the written line it must agree with.
    const FrameEntry& e = core.Entry(core.HexDumpFrame(row));
    rows.push_back({core.HexDumpLine(row), std::string(PacketTagText(e.tag)), e.number,
                    BytesOfDump(core.PayloadDumpOf(core.HexDumpFrame(row)))});
    longest = std::max(longest, rows.back().payload.size());
  }
  // Row 999 is the thousandth frame, so at least one line with a four-digit number is in the
  // table.
  ASSERT_EQ(rows[999].line.substr(0, 9), "UNK|1000:");
  ASSERT_EQ(longest, 495u);

  std::set<std::string> needles;
  // Rows 998 and 999 sit either side of the move to four digits. std::min clamps an index past the
  // end onto the last row.
  for (std::size_t r : {0ul, 998ul, 999ul, 1005ul, 1010ul, 1020ul, 1030ul}) {
    const std::string& line = rows[std::min(r, rows.size() - 1)].line;
    // Every start point is tried in the first and last 40 characters of a line; in between, every
    // fifth. This keeps long 495-byte lines from flooding the set.
    for (std::size_t at = 0; at < line.size(); at += (at < 40 || at + 40 > line.size()) ? 1 : 5) {
      for (std::size_t n = 1; n <= 14 && at + n <= line.size(); ++n) needles.insert(line.substr(at, n));
    }
    // The whole line must match its own row. With an "x" appended, it can match no row at all.
    needles.insert(line);
    needles.insert(line + "x");
  }
  // Random strings mix the characters lines really hold with letters that seldom or never appear,
  // so near-misses are common.
  const std::string alphabet = "0123456789ABCDEF :|\r\nMNUKc";
  for (int i = 0; i < 1500; ++i) {
    std::string s(1 + rng() % 7, ' ');
    for (auto& c : s) c = alphabet[rng() % alphabet.size()];
    needles.insert(s);
  }

  std::size_t found = 0;
  for (const auto& needle : needles) {
    // One matcher per needle is reused across all rows, so it must not keep state between calls.
    const HexDumpMatcher matcher(needle);
    for (const auto& row : rows) {
      const bool expected = row.line.find(needle) != std::string::npos;
      found += expected;
      ASSERT_EQ(matcher.Matches(row.tag, row.number, row.payload.data(), row.payload.size()), expected)
          << "text \"" << needle << "\" in line " << row.line;
    }
  }
  // The table must hold matches as well as misses to prove anything.
  EXPECT_GT(found, 10000u);
}

// --- Payload files -----------------------------------------------------

using test::ReadFile;

// A frame before any time, an empty dump, a C0 and a time text with a byte above 127.
KissLogBuilder PayloadLog() {
  // The first frame comes before any time, so its time is empty. The time text ends in byte 0xE9,
  // so the file must copy it as a single raw byte.
  KissLogBuilder log;
  log.Frame(FrameBytes::Data(19).Set(18, 0x00));                // ": 00 "
  log.Utc("15-Nov-2014 10:23:45.6\xE9");
  log.Frame(FrameBytes::Data(20).Put(18, {0xC0, 0xFF}));        // C0 FF
  log.Frame(FrameBytes::Data(17));                              // empty dump
  return log;
}

// TimeOf adds " UTC" to the time text, so each timed line in the file starts with this stamp.
const std::string kStamp = "15-Nov-2014 10:23:45.6\xE9 UTC";

TEST(PayloadFile, BothFormsByteForByte) {
  test::TempDir dir;
  DecoderCore core;
  core.SetCurrentLogPath((dir / "pass1.kss").string());
  test::DecodeInto(core, PayloadLog());

  // The plain form writes each payload dump followed by CR LF. The log's "kss" becomes "hex" in
  // the same folder.
  const PayloadFileResult plain = WritePayloadFile(core, PayloadForm::Plain);
  ASSERT_TRUE(plain.written.ok()) << plain.written.error();
  EXPECT_EQ(plain.path, (dir / "pass1.hex").string());
  EXPECT_EQ(ReadFile(dir / "pass1.hex"), "00 \r\nC0 FF \r\n\r\n");

  const PayloadFileResult timed = WritePayloadFile(core, PayloadForm::WithTime);
  ASSERT_TRUE(timed.written.ok()) << timed.written.error();
  EXPECT_EQ(timed.path, plain.path);
  // The timed form writes time, ": ", dump and CR LF. The first frame has no time, so its line
  // starts directly with ": ".
  const std::string expected = ": 00 \r\n" + kStamp + ": C0 FF \r\n" + kStamp + ": \r\n";
  EXPECT_EQ(ReadFile(dir / "pass1.hex"), expected);  // E9 stays one byte
}

// The file is built from the frame list, which BeginBatch keeps and the filter never touches. So
// both batches appear even though only one hex dump line is left.
TEST(PayloadFile, HoldsEveryFrameSinceStartUpWhateverTheFilterLeft) {
  test::TempDir dir;
  DecoderCore core;
  core.SetCurrentLogPath((dir / "pass1.kss").string());
  test::DecodeInto(core, PayloadLog());
  core.BeginBatch();
  test::DecodeInto(core, PayloadLog());
  core.FilterHexDump("FF");
  ASSERT_EQ(core.HexDumpCount(), 1u);
  ASSERT_TRUE(WritePayloadFile(core, PayloadForm::Plain).written.ok());
  EXPECT_EQ(ReadFile(dir / "pass1.hex"), "00 \r\nC0 FF \r\n\r\n00 \r\nC0 FF \r\n\r\n");
}

// Every "kss" in the whole path is replaced, in folder names and inside words too: "/data/kssss"
// becomes "hex" plus "ss". A path with no lower-case "kss" gets ".hex" added, and an empty path
// stays empty.
TEST(PayloadFile, NameReplacesEveryKss) {
  struct Case {
    std::string log;
    std::string file;
  };
  const Case cases[] = {
      {"/data/pass1.kss", "/data/pass1.hex"},
      {"/data/kss/pass1.kss", "/data/hex/pass1.hex"},
      {"/data/kssx/akss.kss", "/data/hexx/ahex.hex"},
      {"/data/kssss", "/data/hexss"},
      {"pass1.kss", "pass1.hex"},
      // Without "kss" the name would be the log's own: never overwrite it.
      {"/data/pass1.KSS", "/data/pass1.KSS.hex"},
      {"/data/pass1.log", "/data/pass1.log.hex"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PayloadFilePath(c.log), c.file) << c.log;
}

TEST(PayloadFile, GoesToTheFolderNamedHexAndLeavesAnUpperCaseLogAlone) {
  test::TempDir dir;
  fs::create_directory(dir / "kss");
  fs::create_directory(dir / "hex");
  const KissLogBuilder log = PayloadLog();
  // A copy of the log's bytes, used later to show that neither log was overwritten.
  const std::string logBytes(log.bytes().begin(), log.bytes().end());
  log.WriteTo(dir / "kss" / "pass1.kss");
  log.WriteTo(dir / "pass2.KSS");

  DecoderCore core;
  // The frames come from the builder, and the log path is set only afterwards; here the path only
  // chooses the output name.
  test::DecodeInto(core, log);
  core.SetCurrentLogPath((dir / "kss" / "pass1.kss").string());
  ASSERT_TRUE(WritePayloadFile(core, PayloadForm::Plain).written.ok());
  EXPECT_EQ(ReadFile(dir / "hex" / "pass1.hex"), "00 \r\nC0 FF \r\n\r\n");

  core.SetCurrentLogPath((dir / "pass2.KSS").string());
  const PayloadFileResult r = WritePayloadFile(core, PayloadForm::Plain);
  ASSERT_TRUE(r.written.ok()) << r.written.error();
  EXPECT_EQ(r.path, (dir / "pass2.KSS.hex").string());
  EXPECT_EQ(ReadFile(dir / "pass2.KSS.hex"), "00 \r\nC0 FF \r\n\r\n");
  EXPECT_EQ(ReadFile(dir / "pass2.KSS"), logBytes);
  EXPECT_EQ(ReadFile(dir / "kss" / "pass1.kss"), logBytes);
}

// Without a log path the writer refuses even though frames are listed, and it returns an empty
// path.
TEST(PayloadFile, NothingBeforeAnyLogWasDecoded) {
  DecoderCore core;
  test::DecodeInto(core, PayloadLog());  // frames listed, yet no log path was ever set
  const PayloadFileResult r = WritePayloadFile(core, PayloadForm::WithTime);
  EXPECT_FALSE(r.written.ok());
  EXPECT_EQ(r.path, "");
  EXPECT_EQ(r.written.error(), "No payload file written: no log has been decoded yet");
}

// The earlier 5000-byte file must be replaced, not overwritten at its start, and its 0640 mode
// must survive.
TEST(PayloadFile, ReplacesAnExistingFileWhole) {
  test::TempDir dir;
  test::WriteFile(dir / "pass1.hex", std::string(5000, 'x'));
  fs::permissions(dir / "pass1.hex", fs::perms(0640));
  DecoderCore core;
  core.SetCurrentLogPath((dir / "pass1.kss").string());
  test::DecodeInto(core, PayloadLog());
  ASSERT_TRUE(WritePayloadFile(core, PayloadForm::Plain).written.ok());
  EXPECT_EQ(ReadFile(dir / "pass1.hex"), "00 \r\nC0 FF \r\n\r\n");
  EXPECT_EQ(fs::status(dir / "pass1.hex").permissions(), fs::perms(0640));

  // No log decoded into this core: zero items give an empty file.
  DecoderCore empty;
  empty.SetCurrentLogPath((dir / "pass1.kss").string());
  ASSERT_TRUE(WritePayloadFile(empty, PayloadForm::WithTime).written.ok());
  EXPECT_EQ(ReadFile(dir / "pass1.hex"), "");
  // The folder must hold only pass1.hex.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
      << "no temporary file may stay behind";
}

// Names are sorted so the comparison does not depend on the order the directory yields them.
std::vector<std::string> FolderNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PayloadFile, FailureNamesThePathAndReasonAndKeepsTheEarlierFile) {
  test::TempDir dir;
  DecoderCore core;
  test::DecodeInto(core, PayloadLog());

  // The folder named by the replacement does not exist.
  fs::create_directory(dir / "kss");
  // The "kss" folder maps to a "hex" folder that does not exist, and the writer must not create
  // it.
  core.SetCurrentLogPath((dir / "kss" / "pass1.kss").string());
  PayloadFileResult r = WritePayloadFile(core, PayloadForm::Plain);
  EXPECT_FALSE(r.written.ok());
  EXPECT_EQ(r.written.error(), "Cannot write the payload file " + (dir / "hex" / "pass1.hex").string() +
                          ": No such file or directory");
  EXPECT_FALSE(fs::exists(dir / "hex"));

  // The name is taken by a folder.
  fs::create_directories(dir / "pass2.hex" / "inside");
  core.SetCurrentLogPath((dir / "pass2.kss").string());
  r = WritePayloadFile(core, PayloadForm::Plain);
  EXPECT_FALSE(r.written.ok());
  EXPECT_EQ(r.written.error(), "Cannot write the payload file " + (dir / "pass2.hex").string() + ": Is a directory");
  EXPECT_TRUE(fs::is_directory(dir / "pass2.hex" / "inside"));

  // Writing stops half-way (the file size limit): the earlier file stays.
  test::WriteFile(dir / "pass3.hex", "earlier\r\n");
  core.SetCurrentLogPath((dir / "pass3.kss").string());
  {
    // The limit lives only inside these braces, so later writes are not limited. The timed output
    // is longer than 8 bytes, so writing fails part way.
    const test::FileSizeLimit limit(8);
    ASSERT_TRUE(limit.ok());
    r = WritePayloadFile(core, PayloadForm::WithTime);
  }
  EXPECT_FALSE(r.written.ok());
  EXPECT_EQ(r.written.error(), "Cannot write the payload file " + (dir / "pass3.hex").string() + ": File too large");
  EXPECT_EQ(ReadFile(dir / "pass3.hex"), "earlier\r\n");

  // The "hex" folder was never created, and no other names are left.
  EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"kss", "pass2.hex", "pass3.hex"}))
      << "no temporary file may stay behind";
}

}  // namespace
}  // namespace norvala
