/*
 * Tests the packet layout tables and the decoders built on them. The table tests hold
 * ChannelTable, PacketLayouts and EpsClockLayout to one another and to the built frame sizes. They
 * also hold every unrolled ApplyLayout to the plain ApplyRows loop. The fixture tests decode built
 * KISS logs through a DecoderCore and read each record kind back from its RecordStores. They cover
 * calibration, byte order, signedness, the 500-record limit and what BeginBatch keeps.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>

#include "base/text_conversions.h"
#include "decoders/packet_layouts.h"
#include "core/decode/decoder_core.h"
#include "support/decode.h"
#include "support/kiss_log_builder.h"

namespace norvala {
namespace {

using test::FrameBytes;
using test::KissLogBuilder;

// Each test gets its own DecoderCore. Every Decode call adds a file to the same batch, so record
// counts run on from one call to the next.
class DecodersTest : public ::testing::Test {
 protected:
  void Decode(const KissLogBuilder& log) { test::DecodeInto(*core, log); }
  void Decode(const FrameBytes& frame) { Decode(KissLogBuilder().Frame(frame)); }
  const RecordStores& rs() const { return core->Records(); }
  std::unique_ptr<DecoderCore> core = std::make_unique<DecoderCore>();
};

// --- Tables ---------------------------------------------------------------

TEST(LayoutTables, ChannelTableRowsAreInOrderAndConsistent) {
  for (int ch = 0; ch < kChannelCount; ++ch) {
    const Channel& c = ChannelTable[static_cast<std::size_t>(ch)];
    EXPECT_EQ(c.number, ch);
    EXPECT_EQ(c.kind, KindOfChannel(ch)) << ch;
    EXPECT_FALSE(c.caption.empty()) << ch;
    EXPECT_EQ(c.hidden, ch == 0 || ch == 66 || ch == 67) << ch;
    EXPECT_EQ(c.hidden, c.frame.empty()) << ch;
  }
  // Spot checks of single rows: the two unit label kinds, a unit holding a non-ASCII byte, a frame
  // name padded to four characters, and two channels that share a caption.
  EXPECT_EQ(ChannelTable[98].unitLabel, UnitLabel::Absent);
  EXPECT_EQ(ChannelTable[49].unitLabel, UnitLabel::Hidden);
  EXPECT_EQ(ChannelTable[19].unit, "C");
  EXPECT_EQ(ChannelTable[80].unit, "\xB0/s");
  EXPECT_EQ(ChannelTable[27].frame, "EPS ");
  EXPECT_EQ(ChannelTable[29].caption, ChannelTable[37].caption);
}

// Every slot a packet layout writes belongs to the layout's record kind and
// is a channel that names the packet kind as its writer, or one of the ADCS
// record's sun sensors (written by both ADCS kinds); every channel is written
// by exactly the layouts it names.
TEST(LayoutTables, LayoutsWriteExactlyTheChannelsTheTableNames) {
  // One byte per slot, gathering the Packet flags of each layout that writes it. The flags are
  // or-ed, so a slot written by two packet kinds holds both.
  std::array<std::uint8_t, kSunLast + 1> written{};
  for (const PacketLayout& layout : PacketLayouts) {
    for (const FieldRow& row : layout.rows) {
      // Slots run from 1 to the last sun sensor, so written[] is indexed without further checks.
      ASSERT_GE(row.slot, 1);
      ASSERT_LE(row.slot, kSunLast);
      EXPECT_EQ(KindOfChannel(row.slot), layout.kind) << "slot " << row.slot;
      written[static_cast<std::size_t>(row.slot)] |= layout.packet;
    }
  }
  // A channel's writtenBy must equal the union just gathered, with no kind more and none fewer.
  for (int ch = 0; ch < kChannelCount; ++ch) {
    EXPECT_EQ(written[static_cast<std::size_t>(ch)], ChannelTable[static_cast<std::size_t>(ch)].writtenBy) << ch;
  }
  for (int slot = kSunFirst; slot <= kSunLast; ++slot) {
    EXPECT_EQ(written[static_cast<std::size_t>(slot)], Packet::kAdcsA | Packet::kAdcsB) << slot;
  }
}

// Within a layout, each slot is written once, and every field it reads lies
// past the identifiers, inside the buffer and before the packet's closing byte.
TEST(LayoutTables, PositionsLieInsideThePacketAndSlotsAreUnique) {
  // Built frame sizes stand for the packet lengths. COM-in-EPS fields lie inside the EPS frame, so
  // that layout takes the EPS length.
  const std::map<std::uint8_t, std::size_t> packetLength{
      {Packet::kEps, test::EpsFrame().size()},     {Packet::kComInEps, test::EpsFrame().size()},
      {Packet::kCom, test::ComFrame().size()},     {Packet::kCom2, test::Com2Frame().size()},
      {Packet::kCdhs, test::CdhsFrame().size()},   {Packet::kAdcsA, test::AdcsAFrame().size()},
      {Packet::kAdcsB, test::AdcsBFrame().size()},
  };
  for (const PacketLayout& layout : PacketLayouts) {
    std::set<int> slots;
    for (const FieldRow& row : layout.rows) {
      EXPECT_TRUE(slots.insert(row.slot).second) << "slot " << row.slot << " twice";
      EXPECT_GE(row.position, 26) << "slot " << row.slot << " reads the identifiers";
      // The last byte the reader takes, counted inclusively: a 2-byte reader at 26 ends at 27.
      const int end = row.position + ReaderWidth(row.reader) - 1;
      EXPECT_LE(end, FrameBuffer::kLast);
      // The last byte of a packet closes the frame and is no field.
      EXPECT_LT(end, static_cast<int>(packetLength.at(layout.packet))) << "slot " << row.slot;
    }
  }
  // The clock's fields are single bytes, each at its own position inside the EPS frame.
  std::set<int> clockBytes;
  for (const ClockField& field : EpsClockLayout) {
    EXPECT_TRUE(clockBytes.insert(field.position).second);
    EXPECT_GE(field.position, 26);
    EXPECT_LT(field.position, static_cast<int>(test::EpsFrame().size()));
  }
}

// The decoders apply their layouts unrolled; every record must come out bit
// for bit as the plain loop over the rows makes it, slots no row writes
// included, on frames of random bytes and of bytes at the readers' edges.
TEST(LayoutTables, UnrolledLayoutsWriteWhatTheLoopWrites) {
  // Frames of one repeated byte hit the readers' sign and range edges. The fixed seed keeps the
  // 200 random frames the same on every run.
  std::vector<FrameBuffer> frames;
  for (const std::uint8_t fill : {0x00, 0x7F, 0x80, 0xFF}) {
    std::array<std::uint8_t, 512> bytes;
    bytes.fill(fill);
    frames.emplace_back().Store(bytes.data(), bytes.size());
  }
  std::mt19937 random(31);
  for (int i = 0; i < 200; ++i) {
    std::array<std::uint8_t, 512> bytes;
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    frames.emplace_back().Store(bytes.data(), bytes.size());
  }
  // Layout is a reference template parameter, so that ApplyLayout<Layout> is instantiated per
  // table. The lambda is therefore called with explicit template arguments through operator().
  const auto same = [&frames]<const auto& Layout, typename Record>(const char* name) {
    for (std::size_t f = 0; f < frames.size(); ++f) {
      Record loop;
      Record unrolled;
      // What a slot held before, for the rows that leave it.
      if constexpr (requires { loop.Sun; }) {
        loop.Sun.fill(-1.5);
        unrolled.Sun.fill(-1.5);
      }
      // Values start at 7, not 0, so a slot that one path writes and the other leaves would show a
      // difference.
      loop.Values.fill(7);
      unrolled.Values.fill(7);
      ApplyRows(frames[f], Layout, loop);
      ApplyLayout<Layout>(frames[f], unrolled);
      // memcmp compares the doubles' bytes, so 0.0 against -0.0, which == calls equal, also fails.
      EXPECT_EQ(std::memcmp(loop.Values.data(), unrolled.Values.data(), sizeof loop.Values), 0) << name << " frame " << f;
      if constexpr (requires { loop.Sun; }) {
        EXPECT_EQ(std::memcmp(loop.Sun.data(), unrolled.Sun.data(), sizeof loop.Sun), 0) << name << " frame " << f;
      }
    }
  };
  same.operator()<EpsPacketLayout, EpsRecord>("EPS");
  same.operator()<ComInEpsLayout, ComRecord>("COM-in-EPS");
  same.operator()<ComPacketLayout, ComRecord>("COM");
  same.operator()<Com2PacketLayout, ComRecord>("COM-2");
  same.operator()<CdhsPacketLayout, CdhsRecord>("CDHS");
  same.operator()<AdcsALayout, AdcsRecord>("ADCS-A");
  same.operator()<AdcsBLayout, AdcsRecord>("ADCS-B");
}

// --- EPS ------------------------------------------------------------------

TEST_F(DecodersTest, EpsCalibratesEverySlot) {
  FrameBytes f = test::EpsFrame();
  struct Case {
    int slot;
    std::int16_t raw;
    double expected;
  };
  // EPS slot s reads the signed little-endian word at 24 + 2s, so slot 1 reads from byte 26. A raw
  // 0 leaves only the offset, and slot 47's gain of 0.061035 takes 1000 to 61.035. EXPECT_EQ
  // compares each double to the last bit.
  const Case cases[] = {
      {1, 0, 0.01227675070028},
      {19, 0, -61.1111},
      {23, 0, -61.1111},
      {5, -1, -0.314967594958794},
      {46, 0, 0},
      {47, 1000, 61.035},
      {48, -32768, -32768 * 0.061035},
      {16, 32767, 0.017686154075981 * 32767 + 0.003877355151542},
      {28, 12345, (1000 * 0.000046471814697) * 12345 + 0.00000384364818},
  };
  for (const auto& c : cases) f.S16LE(24 + 2 * c.slot, c.raw);
  // Slots 49 and 50 are unsigned words at 134 and 136: bytes 00 01 give 256, and FF FF give 65535,
  // not -1.
  f.Put(134, {0x00, 0x01}).Put(136, {0xFF, 0xFF});
  // The clock bytes run from seconds to year - 2000, so 5, 4, 3, 2, 1, 14 read 2014/01/02
  // 03:04:05.
  f.Put(138, {5, 4, 3, 2, 1, 14});
  Decode(f);
  ASSERT_EQ(rs().EpsCount, 1);
  const EpsRecord& r = *rs().Eps(1);
  for (const auto& c : cases) EXPECT_EQ(r.Slot(c.slot), c.expected) << "slot " << c.slot;
  EXPECT_EQ(r.Slot(5), -0.314967594958794);
  EXPECT_EQ(r.Slot(49), 256);
  EXPECT_EQ(r.Slot(50), 65535);
  EXPECT_EQ(r.ObcTime, "2014/01/02 03:04:05");
  // No row writes slot 0, so it stays 0.
  EXPECT_EQ(r.Slot(0), 0);
}

TEST_F(DecodersTest, EpsOnBoardClockText) {
  struct Case {
    std::initializer_list<std::uint8_t> bytes;  // seconds .. year - 2000
    const char* text;
  };
  // No field is range-checked. Hour byte 255 prints as 255, year byte 255 as 2255, and no field
  // prints fewer digits than its width: month 9 is "09".
  const Case cases[] = {
      {{0, 0, 0, 1, 1, 0}, "2000/01/01 00:00:00"},
      {{59, 59, 23, 31, 12, 99}, "2099/12/31 23:59:59"},
      {{100, 200, 255, 0, 9, 255}, "2255/09/00 255:200:100"},
  };
  for (const auto& c : cases) {
    FrameBytes f = test::EpsFrame();
    f.Put(138, c.bytes);
    Decode(f);
    // Each case adds a record, so the latest one is read.
    EXPECT_EQ(rs().Eps(rs().EpsCount)->ObcTime, c.text);
  }
  // Every byte value in every field, against the text written number by number.
  for (unsigned b = 0; b < 256; ++b) {
    // Layout positions count from 1, so a field's byte goes to index position - 1 of the stored
    // array.
    std::array<std::uint8_t, 512> bytes{};
    for (const ClockField& field : EpsClockLayout) bytes[static_cast<std::size_t>(field.position - 1)] = static_cast<std::uint8_t>(b);
    FrameBuffer fb;
    fb.Store(bytes.data(), bytes.size());
    std::string expected;
    // The expected text is built field by field: the separator, then the byte plus the field's
    // add, padded to its digit count.
    for (const ClockField& field : EpsClockLayout) {
      if (field.before != '\0') expected += field.before;
      AppendDecimal(expected, static_cast<std::uint64_t>(field.add) + b, field.digits);
    }
    ASSERT_EQ(EpsClockText(fb), expected) << b;
  }
}

// --- COM and CDHS ----------------------------------------------------------

TEST_F(DecodersTest, ComInEpsScalesItsReadings) {
  struct Case {
    std::int16_t r51, r52;
    std::uint8_t temp;
    double v51, v52, v55;
  };
  // Slots 51 and 52 scale a signed word by 1000 * 3.3 / 1024, so 100 gives 322.265625 and -32768
  // gives -105600. Slot 55 is the signed byte at 132 divided by 4: 0x9C is -100, giving -25, and
  // 0x7F gives 31.75.
  const Case cases[] = {
      {100, 33, 0x9C, 322.265625, 106.34765625, -25},
      {-32768, 0, 0x7F, -105600, 0, 31.75},
      {32767, -1, 0x80, 1000.0 * 32767 * 3.3 / 1024, -1000 * 3.3 / 1024, -32},
  };
  for (const auto& c : cases) {
    FrameBytes f = test::EpsFrame();
    f.S16LE(128, c.r51).S16LE(130, c.r52).Set(132, c.temp);
    f.Put(133, {0xFF}).S16LE(30, 5000);  // neighbours that must not leak in
    Decode(f);
    // Each EPS frame adds one COM-in-EPS record, and the latest one is read.
    const ComRecord& r = *rs().Com(rs().ComCount);
    EXPECT_EQ(r.Slot(51), c.v51);
    EXPECT_EQ(r.Slot(52), c.v52);
    EXPECT_EQ(r.Slot(55), c.v55);
    // The COM-in-EPS layout leaves slots 53, 54 and 56 to 58 at 0.
    for (int slot : {53, 54, 56, 57, 58}) EXPECT_EQ(r.Slot(slot), 0) << slot;
  }
}

TEST_F(DecodersTest, ComPacketStoresReadingsAsRead) {
  FrameBytes f = test::ComFrame();
  // Bytes 32 and 34 are signed, so 0x80 is -128 and 0xF6 is -10. No slot reads byte 33. The four
  // bytes at 35 form an unsigned word, so FF FF FF FF gives 4294967295.
  f.S16LE(26, -2).S16LE(28, 1200).S16LE(30, 7).Set(32, 0x80).Set(33, 0x55).Set(34, 0xF6);
  f.Put(35, {0xFF, 0xFF, 0xFF, 0xFF}).U32LE(39, 123456789).U32LE(43, 1);
  // The EPS frame first makes COM record 1 from its COM-in-EPS fields, so the COM packet lands in
  // record 2.
  Decode(KissLogBuilder().Frame(test::EpsFrame()).Frame(f));
  ASSERT_EQ(rs().ComCount, 2);
  const ComRecord& r = *rs().Com(2);
  const double expected[] = {-2, 1200, 7, -128, -10, 4294967295.0, 123456789, 1};
  for (int slot = 51; slot <= 58; ++slot) EXPECT_EQ(r.Slot(slot), expected[slot - 51]) << slot;
  EXPECT_EQ(rs().Com(1)->Slot(53), 0);
}

TEST_F(DecodersTest, Com2AppendsAnEmptyStampedRecord) {
  // The COM-2 record does not copy record 1's 9 in slot 51. It holds zeros, plus the last UTC line
  // with " UTC" appended.
  Decode(KissLogBuilder().Frame(test::ComFrame().S16LE(26, 9)).Utc("15-Nov-2014 10:23:45.67").Frame(test::Com2Frame()));
  ASSERT_EQ(rs().ComCount, 2);
  EXPECT_EQ(rs().Com(2)->UtcText, "15-Nov-2014 10:23:45.67 UTC");
  for (int slot = 51; slot <= 58; ++slot) EXPECT_EQ(rs().Com(2)->Slot(slot), 0);
}

TEST_F(DecodersTest, CdhsReadsNineteenWordsWithRepeats) {
  FrameBytes f = test::CdhsFrame();
  // Fifteen little-endian words at 26, 30, ..., 82, each p * 1000 + 7, so a slot's value shows the
  // position it read.
  for (int p = 26; p <= 82; p += 4) f.U32LE(p, static_cast<std::uint32_t>(p * 1000 + 7));
  f.Put(26, {1, 0, 0, 0}).Put(82, {0xFF, 0xFF, 0xFF, 0xFF});
  Decode(f);
  const CdhsRecord& r = *rs().Cdhs(1);
  // Slots 59 to 62 and 63 to 66 both read the first four words, and slots 67 to 77 read the words
  // at 42 to 82. That is how fifteen words fill nineteen slots. The FF FF FF FF at 82 reads
  // unsigned.
  EXPECT_EQ(r.Slot(59), 1u);
  EXPECT_EQ(r.Slot(63), 1u);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(r.Slot(59 + k), r.Slot(63 + k));
  EXPECT_EQ(r.Slot(67), 42u * 1000 + 7);
  EXPECT_EQ(r.Slot(76), 78u * 1000 + 7);
  EXPECT_EQ(r.Slot(77), 4294967295u);
}

// --- ADCS -----------------------------------------------------------------

TEST_F(DecodersTest, AdcsKindsUseTheirOwnLayouts) {
  // In ADCS-A, slot 98 is big-endian at 26, so 00 00 01 00 gives 256. The 24 sun values start at
  // 32, slots 80 to 91 at 88 and slots 92 to 97 at 120.
  FrameBytes a = test::AdcsAFrame();
  a.Put(26, {0x00, 0x00, 0x01, 0x00});
  for (int i = 0; i < 24; ++i) a.S16LE(32 + 2 * i, static_cast<std::int16_t>(i - 12));
  a.Put(32, {0x00, 0x80});
  for (int k = 80; k <= 91; ++k) a.S16LE(88 + 2 * (k - 80), static_cast<std::int16_t>(k));
  for (int k = 92; k <= 97; ++k) a.S16LE(120 + 2 * (k - 92), static_cast<std::int16_t>(-k));
  // Bytes that lie between ADCS-A's fields are set to 0x77, so any read of them would show.
  for (int p : {30, 31, 80, 81, 82, 83, 84, 85, 86, 87, 112, 113, 114, 115, 116, 117, 118, 119}) a.Set(p, 0x77);

  FrameBytes b = test::AdcsBFrame();
  // ADCS-B reads slot 98 unsigned and its sun values from 30. Slot k of 78 to 97 sits at byte 2k -
  // 78, so slot 78 is at byte 78 and slot 97 at 116.
  b.Put(26, {0xFF, 0xFF, 0xFF, 0xFF});
  for (int i = 0; i < 24; ++i) b.S16LE(30 + 2 * i, static_cast<std::int16_t>(100 + i));
  b.Put(30, {0xFF, 0x7F});
  for (int k = 78; k <= 97; ++k) b.S16LE(2 * k - 78, static_cast<std::int16_t>(1000 + k));

  Decode(KissLogBuilder().Frame(a).Frame(b));
  ASSERT_EQ(rs().AdcsCount, 2);
  // The selector's maximum follows the ADCS record count.
  EXPECT_EQ(rs().AdcsSelectorMax, 2);
  const AdcsRecord& ra = *rs().Adcs(1);
  EXPECT_EQ(ra.Slot(98), 256);
  EXPECT_EQ(ra.Sun[0], -32768);
  EXPECT_EQ(ra.Sun[23], 11);
  // ADCS-A writes neither slot 78 nor slot 79.
  EXPECT_EQ(ra.Slot(78), 0);
  EXPECT_EQ(ra.Slot(79), 0);
  for (int k = 80; k <= 91; ++k) EXPECT_EQ(ra.Slot(k), k);
  for (int k = 92; k <= 97; ++k) EXPECT_EQ(ra.Slot(k), -k);
  const AdcsRecord& rb = *rs().Adcs(2);
  EXPECT_EQ(rb.Slot(98), 4294967295.0);
  EXPECT_EQ(rb.Sun[0], 32767);
  EXPECT_EQ(rb.Sun[23], 123);
  for (int k = 78; k <= 97; ++k) EXPECT_EQ(rb.Slot(k), 1000 + k) << k;
}

// --- Stores ---------------------------------------------------------------

TEST_F(DecodersTest, FullStoresCountOnAndKeepTheFirst500) {
  // Each EPS frame also makes a COM record, so all three stores fill at the same rate.
  KissLogBuilder log;
  for (int i = 1; i <= 502; ++i) {
    log.Frame(test::EpsFrame().S16LE(26, static_cast<std::int16_t>(i)));
    log.Frame(test::AdcsBFrame().S16LE(78, static_cast<std::int16_t>(i)));
  }
  Decode(log);
  // Counts go on past 500 while only the first 500 records are kept. Record numbers start at 1, so
  // neither Eps(0) nor Eps(501) has a record.
  EXPECT_EQ(rs().EpsCount, 502);
  EXPECT_EQ(rs().ComCount, 502);
  EXPECT_EQ(rs().AdcsCount, 502);
  EXPECT_EQ(rs().AdcsSelectorMax, 502);
  EXPECT_EQ(rs().Eps(500)->Slot(1), 0.017661126672891 * 500 + 0.01227675070028);
  EXPECT_EQ(rs().Adcs(500)->Slot(78), 500);
  EXPECT_EQ(rs().Eps(501), nullptr);
  EXPECT_EQ(rs().Eps(0), nullptr);
  EXPECT_FALSE(rs().ChannelValue(1, 501));
}

TEST_F(DecodersTest, ResetClearsValuesAndBoxesButKeepsTextsAndChannel98) {
  Decode(KissLogBuilder()
             .Utc("15-Nov-2014 10:23:45.67")
             .Frame(test::EpsFrame().S16LE(26, 400))
             .Frame(test::ComFrame().S16LE(30, 3))
             .Frame(test::AdcsBFrame().Put(26, {0, 0, 0, 9}).S16LE(78, 5)));
  // ADCS-B's word 00 00 00 09 gives box 98 "9". COM slot 53, from byte 30, shows with two decimals
  // as "3.00".
  EXPECT_EQ(core->BoxText(98), "9");
  EXPECT_EQ(core->BoxText(53), "3.00");
  // BeginBatch sets the counts to 0 and zeroes the kept records' values, but leaves their UTC
  // texts, box 98 and the ADCS selector.
  core->BeginBatch();
  EXPECT_EQ(rs().EpsCount, 0);
  EXPECT_EQ(rs().Eps(1)->Slot(1), 0);
  EXPECT_EQ(rs().Eps(1)->UtcText, "15-Nov-2014 10:23:45.67 UTC");
  for (int ch = 1; ch <= 97; ++ch) EXPECT_EQ(core->BoxText(ch), "") << ch;
  EXPECT_EQ(core->BoxText(98), "9");
  EXPECT_EQ(rs().AdcsSelectorMax, 1);  // the reset leaves the selector alone
  // After the reset a COM-2 record reads zeros, an ADCS-A record zero temperatures.
  Decode(KissLogBuilder().Frame(test::Com2Frame()).Frame(test::AdcsAFrame()));
  // With the counts back at 0, the new records reuse record 1. Its slot 78 had been 5, so the
  // slots a packet does not write read 0 again.
  for (int slot = 51; slot <= 58; ++slot) EXPECT_EQ(rs().Com(1)->Slot(slot), 0);
  EXPECT_EQ(rs().Adcs(1)->Slot(78), 0);
  EXPECT_EQ(rs().Adcs(1)->Slot(79), 0);
}

// A log with no Utc line before a frame gives that record an empty UTC text.
TEST_F(DecodersTest, RecordsBeforeAnyTimestampHaveEmptyTime) {
  Decode(test::CdhsFrame());
  EXPECT_EQ(rs().Cdhs(1)->UtcText, "");
}

}  // namespace
}  // namespace norvala
