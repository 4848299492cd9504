/*
 * Tests the text forms a summary box can take, and which stored record each box shows.
 * FormatFixed2, FormatWhole, FormatPlain and FormatBits8 are each tested on their own values.
 * SummaryTest then decodes built KISS logs into a DecoderCore and reads BoxText and ObcLabel
 * across several files and across BeginBatch.
 */
#include <gtest/gtest.h>

#include <memory>

#include "decoders/box_format.h"
#include "core/decode/decoder_core.h"
#include "support/decode.h"
#include "support/kiss_log_builder.h"

namespace norvala {
namespace {

using test::KissLogBuilder;

// As doubles, 1.005 and 2.675 sit just below the half, yet the expected text rounds them up as
// their decimal form reads. -0.001 keeps its sign as "-0.00", and 99.994999 must not be rounded
// twice into "100.00".
TEST(BoxFormats, Fixed2RoundsTheValueAsItPrints) {
  struct Case {
    double v;
    const char* text;
  };
  const Case cases[] = {
      {0, "0.00"},          {7.6, "7.60"},         {322.265625, "322.27"},  {0.005, "0.01"},
      {-0.005, "-0.01"},    {1.005, "1.01"},       {2.675, "2.68"},         {9.995, "10.00"},
      {0.999, "1.00"},      {-61.1111, "-61.11"},  {-0.314967594958794, "-0.31"},
      {1234567.891, "1234567.89"}, {0.0049, "0.00"}, {-0.001, "-0.00"},     {99.994999, "99.99"},
      {-32768 * 11.643166228315, "-381523.27"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFixed2(c.v), c.text) << c.v;
}

// Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and 0.5 gives 0. Unlike FormatFixed2's
// "-0.00", -0.4 prints "0" with no sign.
TEST(BoxFormats, WholeRoundsHalvesToEven) {
  struct Case {
    double v;
    const char* text;
  };
  const Case cases[] = {
      {322.265625, "322"}, {2.5, "2"},    {3.5, "4"},      {-2.5, "-2"},           {-0.4, "0"},
      {31.75, "32"},       {-25, "-25"},  {-105600, "-105600"}, {4294967295.0, "4294967295"}, {0.5, "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatWhole(c.v), c.text) << c.v;
}

// FormatPlain writes whole values with no point and others to at most 15 significant digits, as
// 1/3 shows. FormatBits8 writes eight binary digits only for whole values from 0 to 255, and a
// result that tests false otherwise, as a box with no format does.
TEST(BoxFormats, PlainAndBits8) {
  EXPECT_EQ(FormatPlain(4294967295.0), "4294967295");
  EXPECT_EQ(FormatPlain(-32768), "-32768");
  EXPECT_EQ(FormatPlain(0), "0");
  EXPECT_EQ(FormatPlain(0.1), "0.1");
  EXPECT_EQ(FormatPlain(1.0 / 3), "0.333333333333333");
  EXPECT_EQ(FormatBits8(3), "00000011");
  EXPECT_EQ(FormatBits8(255), "11111111");
  EXPECT_EQ(FormatBits8(0), "00000000");
  EXPECT_FALSE(FormatBits8(256));
  EXPECT_FALSE(FormatBits8(-1));
  EXPECT_FALSE(FormatBits8(2.5));
  EXPECT_FALSE(FormatBox(BoxFormat::None, 1));
}

class SummaryTest : public ::testing::Test {
 protected:
  void Decode(const KissLogBuilder& log) { test::DecodeInto(*core, log); }
  std::unique_ptr<DecoderCore> core = std::make_unique<DecoderCore>();
};

// Slot 49 reads the unsigned word at 134 and slot 50 the word at 136. Records 2 and 3 hold 300,
// which needs more than eight bits, so box 49 falls back to record 1's 3. 256 never fits, so box
// 50 stays empty.
TEST_F(SummaryTest, Bits8BoxesShowTheLatestRecordThatFits) {
  KissLogBuilder log;
  for (std::uint16_t v : {3, 300, 300}) log.Frame(test::EpsFrame().U16LE(134, v).U16LE(136, 256));
  Decode(log);
  EXPECT_EQ(core->BoxText(49), "00000011");
  EXPECT_EQ(core->BoxText(50), "");
}

// Each EPS frame also gives a COM-in-EPS record. 600 of each overfill stores that keep 500, so the
// EPS and COM boxes show record 500: box 1 is raw 500 calibrated.
TEST_F(SummaryTest, BoxesShowTheLastStoredRecordOfEachKind) {
  KissLogBuilder log;
  for (int i = 1; i <= 600; ++i) {
    log.Frame(test::EpsFrame().S16LE(26, static_cast<std::int16_t>(i)).Set(143, static_cast<std::uint8_t>(i % 256)));
  }
  log.Frame(test::CdhsFrame().U32LE(26, 4000000000u));
  log.Frame(test::AdcsAFrame().U32BE(26, 77).S16LE(88, -5));
  Decode(log);
  EXPECT_EQ(core->BoxText(1), FormatFixed2(0.017661126672891 * 500 + 0.01227675070028));
  EXPECT_EQ(core->ObcLabel(), "2244/00/00 00:00:00");  // record 500: 500 % 256 = 244
  EXPECT_EQ(core->BoxText(59), "4000000000");
  EXPECT_EQ(core->BoxText(51), "0");  // COM-in-EPS record 500
  // The ADCS-A frame writes slot 98 big-endian from byte 26 and slot 80 from byte 88, but never
  // slot 78, which keeps 0. Channel 0 has no box text.
  EXPECT_EQ(core->BoxText(98), "77");
  EXPECT_EQ(core->BoxText(80), "-5");
  EXPECT_EQ(core->BoxText(78), "0");
  EXPECT_EQ(core->BoxText(0), "");

  // A second file of the batch without EPS packets leaves the EPS boxes alone.
  Decode(KissLogBuilder().Frame(test::ComFrame().S16LE(26, 12)));
  EXPECT_EQ(core->BoxText(1), FormatFixed2(0.017661126672891 * 500 + 0.01227675070028));
  EXPECT_EQ(core->ObcLabel(), "2244/00/00 00:00:00");
  EXPECT_EQ(core->BoxText(51), "0");  // COM record 601 is refused; record 500 stays shown
}

// The six bytes at 138 run from seconds to year - 2000, so 1 to 6 read 2006/05/04 03:02:01. After
// BeginBatch, box 1 is empty, but with no new EPS record the label keeps its text.
TEST_F(SummaryTest, ObcLabelKeepsItsTextWithoutEpsRecords) {
  Decode(KissLogBuilder().Frame(test::EpsFrame().Put(138, {1, 2, 3, 4, 5, 6})));
  core->BeginBatch();
  Decode(KissLogBuilder().Frame(test::ComFrame()));
  EXPECT_EQ(core->ObcLabel(), "2006/05/04 03:02:01");
  EXPECT_EQ(core->BoxText(1), "");
}

}  // namespace
}  // namespace norvala
