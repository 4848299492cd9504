/*
 * Covers the KISS framer, which splits a byte stream fed in blocks of any size into de-escaped
 * frames, keeps the first 512 bytes and reports the full length; it is checked against fixed cases
 * and a byte-at-a-time reference. A fixture keeps one DecoderCore across Decode calls, so tests
 * can see the time text, the frame buffer and the lists carry from one frame, file or batch to the
 * next. Further tests cover timestamp frames, frame listing with tag, number and dump, packet
 * tagging, progress and summary calls to an observer, and ByteArena chunk offsets.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <utility>
#include <string>
#include <vector>

#include "core/decode/decoder_core.h"
#include "kiss/kiss_framer.h"
#include "support/decode.h"
#include "support/kiss_log_builder.h"

namespace norvala {
namespace {

using test::Bytes;
using test::FrameBytes;
using test::KissLogBuilder;

// The de-escaped frames a byte stream splits into, each cut to its first 512 bytes.
std::vector<Bytes> Frames(const Bytes& log, std::size_t blockSize = 1 << 20) {
  // One framer is fed every block, so an escape or open frame carries from one Feed call to the
  // next. Each frame is copied up to 512 bytes, however long it is.
  std::vector<Bytes> frames;
  KissFramer framer;
  for (std::size_t at = 0; at < log.size(); at += blockSize) {
    const std::size_t n = std::min(blockSize, log.size() - at);
    framer.Feed(log.data() + at, n, [&](const std::uint8_t* head, std::uint64_t length) {
      frames.emplace_back(head, head + std::min<std::uint64_t>(length, 512));
    });
  }
  return frames;
}

TEST(KissFraming, SplitsAndDeEscapesAsTheKissStandardSays) {
  struct Case {
    const char* name;
    Bytes log;
    std::vector<Bytes> frames;
  };
  const Case cases[] = {
      {"doubled FENDs", {0xC0, 1, 2, 0xC0, 0xC0, 3, 0xC0}, {{1, 2}, {3}}},
      {"one FEND closes and opens", {0xC0, 1, 2, 0xC0, 3, 0xC0}, {{1, 2}, {3}}},
      {"only FENDs", {0xC0, 0xC0, 0xC0}, {}},
      {"no FEND", {1, 2, 3}, {}},
      {"bytes before the first FEND", {7, 7, 0xC0, 1, 0xC0}, {{1}}},
      {"open frame at the end is dropped", {0xC0, 1, 0xC0, 2, 3}, {{1}}},
      {"closing FEND is the last byte", {0xC0, 5, 0xC0}, {{5}}},
      {"DB DC", {0xC0, 0xDB, 0xDC, 0xC0}, {{0xC0}}},
      {"DB DD", {0xC0, 0xDB, 0xDD, 0xC0}, {{0xDB}}},
      {"DB DD DC", {0xC0, 0xDB, 0xDD, 0xDC, 0xC0}, {{0xDB, 0xDC}}},
      {"DB DB DC", {0xC0, 0xDB, 0xDB, 0xDC, 0xC0}, {{0xDB, 0xC0}}},
      {"DB 41", {0xC0, 0xDB, 0x41, 0xC0}, {{0xDB, 0x41}}},
      {"DB before the closing FEND", {0xC0, 1, 0xDB, 0xC0}, {{1, 0xDB}}},
      {"lone DB frame", {0xC0, 0xDB, 0xC0}, {{0xDB}}},
      {"TFEND without FESC", {0xC0, 0xDC, 0xDD, 0xC0}, {{0xDC, 0xDD}}},
  };
  for (const auto& c : cases) {
    // Every block size must give the same frames: a split may fall anywhere,
    // even between FESC and the byte it escapes.
    for (std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{1} << 20}) {
      EXPECT_EQ(Frames(c.log, block), c.frames) << c.name << ", block " << block;
    }
  }
}

// Bytes i % 191 stay below 0xC0, so no byte needs escaping and the log is just the frame between
// two FENDs.
TEST(KissFraming, KeepsTheFirst512BytesAndCountsAll) {
  Bytes frame(40000);
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i % 191);
  const Bytes log = KissLogBuilder().Frame(frame).bytes();
  std::uint64_t length = 0;
  Bytes head;
  KissFramer framer;
  framer.Feed(log.data(), log.size(), [&](const std::uint8_t* h, std::uint64_t n) {
    length = n;
    // Reads 512 bytes from head, so the framer must keep at least the first 512 bytes of a
    // 40000-byte frame.
    head.assign(h, h + 512);
  });
  EXPECT_EQ(length, 40000u);
  EXPECT_EQ(head, Bytes(frame.begin(), frame.begin() + 512));
}

// The frames of a stream read a byte at a time, straight from the KISS rule:
// FEND ends a frame, FESC TFEND is FEND, FESC TFESC is FESC, a FESC before
// any other byte (or before the closing FEND) stays as it is.
std::vector<std::pair<Bytes, std::uint64_t>> ByteAtATime(const Bytes& log) {
  // Bytes before the first FEND are skipped. A frame still open when the stream ends is never
  // pushed.
  std::vector<std::pair<Bytes, std::uint64_t>> frames;
  bool open = false;
  bool escape = false;
  Bytes frame;
  for (std::size_t i = 0; i < log.size(); ++i) {
    const std::uint8_t b = log[i];
    if (!open) {
      open = b == 0xC0;
      continue;
    }
    // A pending FESC just before FEND is kept as 0xDB. Empty frames between doubled FENDs are not
    // reported.
    if (b == 0xC0) {
      if (escape) frame.push_back(0xDB);
      escape = false;
      if (!frame.empty()) frames.emplace_back(frame, frame.size());
      frame.clear();
      continue;
    }
    // After FESC, any byte other than TFEND or TFESC first yields the kept 0xDB and is then
    // handled on its own. So DB DB DC gives DB, then a new escape, then C0.
    if (escape) {
      escape = false;
      if (b == 0xDC || b == 0xDD) {
        frame.push_back(b == 0xDC ? 0xC0 : 0xDB);
        continue;
      }
      frame.push_back(0xDB);
    }
    if (b == 0xDB) {
      escape = true;
    } else {
      frame.push_back(b);
    }
  }
  // The recorded length is the full de-escaped size; only the bytes are cut to 512.
  for (auto& [bytes, length] : frames) bytes.resize(std::min<std::size_t>(bytes.size(), 512));
  return frames;
}

// Streams thick with FEND, FESC, TFEND and TFESC, and frames over the 512
// bytes kept, in blocks of every size: the framer's runs give what the rule
// gives read a byte at a time, length included.
TEST(KissFraming, RunsBetweenFendsAndFescsGiveWhatTheRuleGivesByteByByte) {
  std::mt19937 random(7);
  const std::uint8_t special[] = {0xC0, 0xDB, 0xDC, 0xDD};
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    Bytes log(static_cast<std::size_t>(random() % 3000));
    // Thickness varies per round, from streams with a special byte every few bytes to streams
    // where they are rare.
    const unsigned thickness = 2 + random() % 60;  // one special byte in about this many
    for (auto& b : log) b = random() % thickness == 0 ? special[random() % 4] : static_cast<std::uint8_t>(random());
    // Every tenth round adds 1500 plain bytes, so some frame is likely to pass the 512 kept bytes.
    if (round % 10 == 0) log.insert(log.begin() + static_cast<std::ptrdiff_t>(log.size() / 2), 1500, 0x55);  // a long run
    const auto want = ByteAtATime(log);
    // Block size 513 is one past the kept length, and log.size() + 1 feeds the whole stream at
    // once.
    for (const std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{513}, log.size() + 1}) {
      std::vector<std::pair<Bytes, std::uint64_t>> got;
      KissFramer framer;
      for (std::size_t at = 0; at < log.size(); at += block) {
        framer.Feed(log.data() + at, std::min(block, log.size() - at), [&](const std::uint8_t* head, std::uint64_t n) {
          got.emplace_back(Bytes(head, head + std::min<std::uint64_t>(n, 512)), n);
        });
      }
      ASSERT_EQ(got, want) << "block " << block;
    }
  }
}

// The core lives for the whole test, so repeated Decode calls share its time text, buffer and
// lists.
class ReaderTest : public ::testing::Test {
 protected:
  void Decode(const KissLogBuilder& log) { test::DecodeInto(*core, log); }
  std::vector<std::string> HexDumpLines() const {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < core->HexDumpCount(); ++i) lines.push_back(core->HexDumpLine(i));
    return lines;
  }
  std::unique_ptr<DecoderCore> core = std::make_unique<DecoderCore>();
};

// Each frame is "\t", then the text, then one byte that is not text. If the first "UTC" starts at
// byte 26 or later, the time text is the 27 bytes ending with that "UTC". Otherwise, including
// when there is no "UTC", it is bytes 1..L-1, tab included. Timestamp frames enter neither list
// nor the file's frame count.
TEST_F(ReaderTest, TimestampFramesSetTheTimeText) {
  struct Case {
    const char* name;
    std::string text;  // bytes 2 .. L-1
    std::string expected;
  };
  const std::string before29(28, 'a');  // "UTC" at character 30
  const Case cases[] = {
      {"UTC at 30 in a 40-byte frame", "abcdefghijklmnopqrstuvwxyzABUTC1234567", "efghijklmnopqrstuvwxyzABUTC"},
      {"UTC at 10", "12345678UTCabcdefghijklmnopqrstuvwxyz01", "\t12345678UTCabcdefghijklmnopqrstuvwxyz01"},
      {"no UTC", "12345678utcabcdefghijklmnopqrstuvwxyz01", "\t12345678utcabcdefghijklmnopqrstuvwxyz01"},
      {"UTC at 26", std::string(24, 'x') + "UTC", std::string(24, 'x') + "UTC"},
      {"UTC at 25", std::string(23, 'x') + "UTC", "\t" + std::string(23, 'x') + "UTC"},
      {"UTC at 24 keeps all", std::string(22, 'x') + "UTC", "\t" + std::string(22, 'x') + "UTC"},
      {"first UTC counts", std::string(5, 'x') + "UTC" + std::string(30, 'y') + "UTC", "\txxxxxUTC" + std::string(30, 'y') + "UTC"},
      {"one-byte frame", "", ""},
  };
  for (const auto& c : cases) {
    std::string bytes = "\t" + c.text;
    if (!c.text.empty()) bytes += '!';  // position L is not part of the text
    const Bytes frame(bytes.begin(), bytes.end());
    Decode(KissLogBuilder().Frame(frame));
    EXPECT_EQ(core->TimeText(), c.expected) << c.name;
    EXPECT_EQ(core->FramesInFile(), 0) << c.name;
  }
  EXPECT_EQ(core->HexDumpCount(), 0u);
  EXPECT_EQ(core->FrameCount(), 0u);
}

TEST_F(ReaderTest, FortyByteTimestampKeepsCharactersSixTo32) {
  // A 40-byte frame whose "UTC" starts at character 30.
  std::string text = "\t";
  // Builds 28 letters at bytes 2..29 so "UTC" lands at bytes 30..32. Dashes pad to byte 39, and a
  // zero fills byte 40.
  for (int i = 2; i <= 29; ++i) text += static_cast<char>('A' + (i % 26));
  text += "UTC";
  while (text.size() < 39) text += '-';
  Bytes frame(text.begin(), text.end());
  frame.push_back(0);
  ASSERT_EQ(frame.size(), 40u);
  Decode(KissLogBuilder().Frame(frame));
  // Bytes 6..32 are 27 characters starting at index 5.
  EXPECT_EQ(core->TimeText(), text.substr(5, 27));
}

// The 17-byte frame still gets a line, with an empty dump and no time because no timestamp came
// before it. Later frames get the time with " UTC" added.
TEST_F(ReaderTest, ListsEveryDataFrameWithTagNumberAndDump) {
  KissLogBuilder log;
  log.Frame(FrameBytes(17).Set(1, 0x10))  // too short for a payload
      .Utc("15-Nov-2014 10:23:45.67")
      .Frame(FrameBytes(21).Put(18, {0xAB, 0x00, 0xC0}))
      .Frame(test::ComFrame());
  Decode(log);
  const std::vector<std::string> expected = {
      "UNK|001: \r\n",
      "UNK|002: AB 00 C0 \r\n",
      "COM|003: 01 06 00 19 00 05 00 15 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 \r\n",
  };
  EXPECT_EQ(HexDumpLines(), expected);
  ASSERT_EQ(core->FrameCount(), 3u);
  EXPECT_EQ(core->TimeOf(0), "");
  EXPECT_EQ(core->TimeOf(1), "15-Nov-2014 10:23:45.67 UTC");
  EXPECT_EQ(core->TimeOf(2), "15-Nov-2014 10:23:45.67 UTC");
  EXPECT_EQ(core->PayloadDumpOf(0), "");
  EXPECT_EQ(core->PayloadDumpOf(1), "AB 00 C0 ");
  EXPECT_EQ(core->FramesInFile(), 3);
}

// Numbers are padded to three digits and grow to four at 1000, so the line gets one character
// longer.
TEST_F(ReaderTest, NumbersKeepFourDigitsFromTheThousandthFrame) {
  KissLogBuilder log;
  for (int i = 0; i < 1000; ++i) log.Frame(FrameBytes(19).Set(18, 0x42));
  Decode(log);
  ASSERT_EQ(core->HexDumpCount(), 1000u);
  EXPECT_EQ(core->HexDumpLine(998), "UNK|999: 42 \r\n");
  EXPECT_EQ(core->HexDumpLine(999), "UNK|1000: 42 \r\n");
}

// Each case decodes into a fresh core, so the record counts start at zero. The EPS frame is
// counted as both EPS and COM, and its tag shows the last test that matched.
TEST_F(ReaderTest, PacketTestsTagFramesAndTheLastMatchWins) {
  struct Case {
    const char* name;
    FrameBytes frame;
    std::string tag;
    std::int64_t eps, com, cdhs, adcs, cam;
  };
  const Case cases[] = {
      {"EPS frame decodes twice, ends COM", test::EpsFrame(), "COM", 1, 1, 0, 0, 0},
      {"ADCS-A", test::AdcsAFrame(), "ADC", 0, 0, 0, 1, 0},
      {"ADCS-B", test::AdcsBFrame(), "ADC", 0, 0, 0, 1, 0},
      {"COM", test::ComFrame(), "COM", 0, 1, 0, 0, 0},
      {"COM-2", test::Com2Frame(), "COM", 0, 1, 0, 0, 0},
      {"CDHS", test::CdhsFrame(), "CDH", 0, 0, 1, 0, 0},
      {"TLM", test::TlmFrame(), "TLM", 0, 0, 0, 0, 0},
      {"CAM of 20 bytes", FrameBytes(20).Put(18, {0x05, 0x06}), "CAM", 0, 0, 0, 0, 1},
      {"EPS ids in a 25-byte frame", FrameBytes::Packet(test::kEpsIds, 25), "UNK", 0, 0, 0, 0, 0},
      {"unknown ids", FrameBytes::Packet({1, 2, 3, 4, 5, 6, 7, 8}, 40), "UNK", 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    auto fresh = std::make_unique<DecoderCore>();
    const KissLogBuilder log = KissLogBuilder().Frame(c.frame);
    test::DecodeInto(*fresh, log);
    ASSERT_EQ(fresh->HexDumpCount(), 1u) << c.name;
    EXPECT_EQ(fresh->HexDumpLine(0).substr(0, 3), c.tag) << c.name;
    const RecordStores& rs = fresh->Records();
    EXPECT_EQ(rs.EpsCount, c.eps) << c.name;
    EXPECT_EQ(rs.ComCount, c.com) << c.name;
    EXPECT_EQ(rs.CdhsCount, c.cdhs) << c.name;
    EXPECT_EQ(rs.AdcsCount, c.adcs) << c.name;
    EXPECT_EQ(rs.CamCount, c.cam) << c.name;
  }
}

TEST_F(ReaderTest, TlmTestReadsStaleBytesOfAnEarlierFrame) {
  // A long TLM frame, then a 19-byte frame that only carries 02 06 at 18-19:
  // positions 22 and 23 still hold 02 21 from the first frame.
  KissLogBuilder log;
  log.Utc("15-Nov-2014 10:23:45.67").Frame(test::TlmFrame()).Frame(FrameBytes(20).Put(18, {0x02, 0x06}));
  Decode(log);
  const auto lines = HexDumpLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "TLM|002: 02 06 \r\n");
  ASSERT_EQ(core->Outputs().size(), 2u);
  // The first output takes its cmd bytes from the TLM frame. The second shows only the two bytes
  // its own frame carries.
  EXPECT_EQ(core->Outputs()[0],
            "15-Nov-2014 10:23:45.67 UTC | tlm on request | frame: 02 06 00 00 | cmd: 02 21 00 00");
  EXPECT_EQ(core->Outputs()[1], "15-Nov-2014 10:23:45.67 UTC | tlm on request | frame: 02 06  | cmd: ");
}

TEST_F(ReaderTest, ShortEpsFrameTakesMissingPositionsFromTheBuffer) {
  // A 200-byte frame fills the buffer; the EPS frame then carries only 26 bytes.
  FrameBytes filler(200);
  // Writes raw 100 as a little-endian 16-bit value at position 62. The EPS frame is too short to
  // overwrite it.
  filler.S16LE(62, 100);  // slot 19's raw reading, left behind
  FrameBytes eps = FrameBytes::Packet(test::kEpsIds, 26);
  Decode(KissLogBuilder().Frame(filler).Frame(eps));
  ASSERT_EQ(core->Records().EpsCount, 1);
  EXPECT_EQ(core->Records().Eps(1)->Slot(19), 0.7139 * 100 + -61.1111);
}

TEST_F(ReaderTest, FrameOver32767BytesIsDecodedFromItsOwnFirst512Bytes) {
  // An earlier frame leaves 0x55 everywhere; the long frame's own bytes must win.
  FrameBytes stale(512);
  for (int p = 1; p <= 512; ++p) stale.Set(p, 0x55);
  FrameBytes huge = FrameBytes::Packet(test::kComIds, 40000);
  huge.S16LE(26, 1234);
  Decode(KissLogBuilder().Frame(stale).Frame(huge));
  ASSERT_EQ(core->HexDumpCount(), 2u);
  const std::string line = core->HexDumpLine(1);
  // 9 bytes of "COM|002: ", 3 per byte for positions 18..512, and 2 for CR LF: 1496 in all.
  EXPECT_EQ(line.size(), std::string("COM|002: ").size() + 3 * 495 + 2);  // positions 18..512
  EXPECT_EQ(line.find("55"), std::string::npos);
  // Slot 51 comes from position 26 of the long frame itself, not from the stale 0x55 bytes.
  EXPECT_EQ(core->Records().Com(1)->Slot(51), 1234);
}

// The time from the first decode applies to a frame in the next one. BeginBatch empties the hex
// dump list and restarts numbering at 001, while the frame list keeps growing.
TEST_F(ReaderTest, TimeCarriesAcrossFilesAndListsKeepEarlierBatches) {
  Decode(KissLogBuilder().Frame(FrameBytes(30)).Utc("15-Nov-2014 10:23:45.67"));
  EXPECT_EQ(core->FramesInFile(), 1);
  Decode(KissLogBuilder().Frame(FrameBytes(30)));
  EXPECT_EQ(core->TimeOf(1), "15-Nov-2014 10:23:45.67 UTC");
  core->BeginBatch();
  EXPECT_EQ(core->HexDumpCount(), 0u);
  EXPECT_EQ(core->FrameCount(), 2u);
  Decode(KissLogBuilder().Frame(FrameBytes(30)));
  EXPECT_EQ(core->HexDumpCount(), 1u);
  EXPECT_EQ(core->FrameCount(), 3u);
  EXPECT_EQ(core->HexDumpLine(0), "UNK|001: 00 00 00 00 00 00 00 00 00 00 00 00 \r\n");
}

// Records the order of calls; progress values are kept only as the latest, since how many come can
// vary.
struct RecordingObserver : CoreObserver {
  std::vector<std::string> calls;
  std::uint64_t maximum = 0, last = 0;
  void BusyPointer(bool busy) override { calls.push_back(busy ? "busy" : "idle"); }
  void LetEventsRun() override { calls.push_back("events"); }
  void ProgressStart(std::uint64_t m) override {
    maximum = m;
    calls.push_back("progress");
  }
  void ProgressValue(std::uint64_t v) override { last = v; }
  void FileSummary() override { calls.push_back("summary"); }
};

// The data frame escapes 0xC0 and 0xDB, giving 8 raw bytes with its FENDs. The maximum is the raw
// file size, while values count de-escaped bytes: 4 for the data frame and 5 for the timestamp
// frame.
TEST_F(ReaderTest, ReportsProgressInDeEscapedBytesAndEndsWithTheSummary) {
  RecordingObserver obs;
  core->SetObserver(&obs);
  test::TempDir dir;
  const auto path = KissLogBuilder()
                        .Frame(Bytes{0x00, 0xC0, 0xDB, 1})  // 4 bytes, 6 escaped
                        .Timestamp("abc")
                        .WriteTo(dir / "a.kss");
  const FileResult r = core->DecodeLogFile(path);
  EXPECT_TRUE(r.read.ok()) << r.read.error();
  EXPECT_EQ(obs.maximum, 15u);  // raw bytes: 8 + 7
  EXPECT_EQ(obs.last, 4u + 5u);
  EXPECT_EQ(obs.calls, (std::vector<std::string>{"busy", "events", "progress", "summary"}));
}

TEST_F(ReaderTest, UnreadableFileYieldsNoFramesButStillSummarises) {
  RecordingObserver obs;
  core->SetObserver(&obs);
  test::TempDir dir;
  // A missing file and a folder both fail to read. Neither starts progress, but both still end
  // with the summary.
  for (const auto& path : {dir / "missing.kss", dir.path()}) {
    obs.calls.clear();
    const FileResult r = core->DecodeLogFile(path);
    EXPECT_FALSE(r.read.ok()) << path;
    EXPECT_FALSE(r.read.error().empty());
    EXPECT_EQ(core->FramesInFile(), 0);
    EXPECT_EQ(obs.calls, (std::vector<std::string>{"busy", "events", "summary"}));
  }
}

}  // namespace
}  // namespace norvala

namespace norvala {
namespace {

// Append returns the offset of the block's first byte. Even an empty block gets an offset below
// BytesHeld.
TEST(ByteArena, EveryOffsetNamesAByteOfAChunk) {
  ByteArena arena;
  const std::string block(1000, 'x');
  const std::uint64_t first = arena.Append("", 0);  // an empty block before anything else
  EXPECT_LT(first, arena.BytesHeld());
  std::uint64_t used = 0;
  // Fills the first chunk with 1000-byte blocks, then the remainder, so the chunk ends up exactly
  // full.
  while (used + block.size() <= ByteArena::kChunk) {
    arena.Append(block.data(), block.size());
    used += block.size();
  }
  const std::string rest(ByteArena::kChunk - used, 'z');
  arena.Append(rest.data(), rest.size());  // fills the chunk exactly
  const std::uint64_t empty = arena.Append("", 0);
  EXPECT_LT(empty, arena.BytesHeld());
  const std::uint64_t next = arena.Append("ab", 2);
  EXPECT_EQ(std::string(arena.At(next), 2), "ab");
  // A block never straddles two chunks.
  const std::string nearlyAChunk(ByteArena::kChunk - 1, 'y');
  // After the two bytes of "ab", kChunk - 1 bytes cannot fit in the rest of the chunk, so the
  // block starts at the next chunk boundary.
  const std::uint64_t big = arena.Append(nearlyAChunk.data(), nearlyAChunk.size());
  EXPECT_EQ(big % ByteArena::kChunk, 0u);
}

}  // namespace
}  // namespace norvala
