/*
 * Checks the text helpers that turn bytes and numbers into fixed-form text and back, and the
 * choice of how a path is put into UTF-8. Hex2 and Bits8 are tested against BitsToInt and
 * std::stoi over every byte value. BitsToInt's rules on length, other characters and the sign bit
 * are tested through PowerOfTwoTable. The path test uses nlohmann::json's own UTF-8 check as the
 * yardstick for PathToUtf8.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "base/text_conversions.h"

namespace norvala {
namespace {

TEST(TextConversions, Hex2AndBits8) {
  EXPECT_EQ(Hex2(0), "00");
  EXPECT_EQ(Hex2(10), "0A");
  EXPECT_EQ(Hex2(255), "FF");
  EXPECT_EQ(Bits8(5), "00000101");
  EXPECT_EQ(Bits8(128), "10000000");
  EXPECT_EQ(Bits8(0), "00000000");
  // Round trip over all 256 byte values: Bits8 text read back by BitsToInt, and Hex2 text read by
  // stoi in base 16, both give v again.
  for (int v = 0; v < 256; ++v) {
    const auto b = static_cast<std::uint8_t>(v);
    EXPECT_EQ(*BitsToInt(Bits8(b)), v);
    EXPECT_EQ(std::stoi(Hex2(b), nullptr, 16), v);
  }
}

TEST(TextConversions, BitsToInt) {
  struct Case {
    std::string text;
    std::optional<std::int32_t> expected;
  };
  // Empty text gives 0, and any character other than 0 or 1 gives nullopt. Only significant digits
  // count, so 33 zeros then 1 is 1. A 1 followed by 31 zeros is 2^31, which lands on INT32_MIN,
  // while one more digit gives nullopt.
  const Case cases[] = {
      {"0000000101", 5},
      {"1111111111", 1023},
      {"", 0},
      {"0102", std::nullopt},
      {"01 1", std::nullopt},
      {"1" + std::string(31, '0'), INT32_MIN},
      {"1" + std::string(32, '0'), std::nullopt},
      {std::string(33, '0') + "1", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(BitsToInt(c.text), c.expected) << c.text;
  // Lookup gives 1 << n for n = 30 and nothing for 32 or -1.
  EXPECT_EQ(PowerOfTwoTable::Lookup(30), 1 << 30);
  EXPECT_FALSE(PowerOfTwoTable::Lookup(32));
  EXPECT_FALSE(PowerOfTwoTable::Lookup(-1));
}

TEST(TextConversions, HexDumpAndDecimalWriters) {
  const std::uint8_t bytes[] = {0x00, 0x0A, 0xC0, 0xFF};
  // The leading "x" shows that AppendHexDump adds to the text rather than replacing it. A count of
  // zero adds nothing.
  std::string dump = "x";
  AppendHexDump(dump, bytes, 4);
  EXPECT_EQ(dump, "x00 0A C0 FF ");
  AppendHexDump(dump, bytes, 0);
  EXPECT_EQ(dump, "x00 0A C0 FF ");
  struct Case {
    std::uint64_t v;
    int digits;
    const char* text;
  };
  // digits is a least width filled with zeros, and a wider value is never cut: 1000 with 3 gives
  // "1000", and 0 with 0 gives "0".
  const Case cases[] = {{0, 3, "000"}, {7, 3, "007"}, {1000, 3, "1000"}, {5, 1, "5"}, {0, 0, "0"},
                        {18446744073709551615u, 3, "18446744073709551615"}, {2014, 1, "2014"}, {9, 2, "09"}};
  for (const auto& c : cases) {
    std::string text;
    AppendDecimal(text, c.v, c.digits);
    EXPECT_EQ(text, c.text);
  }
}

TEST(TextConversions, APathStaysAsItIsExactlyWhenItIsWellFormedUtf8) {
  // The JSON export once asked its library whether a path was UTF-8; the
  // answer must stay the same now that the program decides it itself.
  const std::string cases[] = {
      "pass.kss", "caf\xC3\xA9.kss", "\xE2\x82\xAC", "\xF0\x9F\x9B\xB0\xEF\xB8\x8F", "\xF4\x8F\xBF\xBF",
      "caf\xE9.kss",           // Latin-1
      "\xC0\xAF", "\xC1\xBF",  // overlong two-byte forms
      "\xE0\x80\xAF", "\xF0\x80\x80\xAF",  // overlong three- and four-byte forms
      "\xED\xA0\x80", "\xED\xBF\xBF",      // surrogates
      "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xFF",  // past U+10FFFF
      "\xC3", "a\xE2\x82", "\xF0\x9F\x9B",  // cut short
      "\x80", "\xC3\xA9\x80",               // a continuation byte alone
      "\xC3(", "\xE2\x28\xA1",              // a lead byte without its continuation
  };
  // A path counts as UTF-8 when the library's dump does not throw type_error. PathToUtf8 must then
  // return it unchanged, and otherwise its Latin-1 reading. Either way, its result must dump
  // without throwing.
  for (const std::string& path : cases) {
    SCOPED_TRACE(::testing::PrintToString(path));
    bool libraryTakesIt = true;
    try {
      (void)nlohmann::json(path).dump();
    } catch (const nlohmann::json::type_error&) {
      libraryTakesIt = false;
    }
    EXPECT_EQ(PathToUtf8(path), libraryTakesIt ? path : Latin1ToUtf8(path));
    EXPECT_NO_THROW((void)nlohmann::json(PathToUtf8(path)).dump());
  }
  // The Latin-1 byte E9 becomes the two bytes C3 A9.
  EXPECT_EQ(Latin1ToUtf8("caf\xE9"), "caf\xC3\xA9");
}

}  // namespace
}  // namespace norvala
