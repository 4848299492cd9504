/*
 * Checks the free readers that turn bytes of a 512-byte FrameBuffer at one-based positions into
 * signed or unsigned numbers of 8, 16, 32 and 40 bits. It also checks the buffer's Store, At and
 * Run, and BytesToNumber. BufferWith builds each buffer by placing given bytes at a position in an
 * otherwise zero frame. The readers are then compared with BytesToNumber over every 16-bit pattern
 * and over a sweep of 32-bit patterns.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kiss/frame_buffer.h"

namespace norvala {
namespace {

// Positions are one-based, so position p lands in raw[p - 1]; bytes that would run past 512 are
// out of range for the array.
FrameBuffer BufferWith(int position, std::initializer_list<std::uint8_t> bytes) {
  std::array<std::uint8_t, 512> raw{};
  int p = position;
  for (auto b : bytes) raw[static_cast<std::size_t>(p++ - 1)] = b;
  FrameBuffer fb;
  fb.Store(raw.data(), raw.size());
  return fb;
}

// Byte 0x34 then 0x12 reads as 0x1234 = 4660 little-endian and as 0x34120000 = 873594880
// big-endian.
TEST(FieldReaders, ReadTwoComplementAndByteOrder) {
  struct Case {
    std::initializer_list<std::uint8_t> bytes;
    std::int64_t s8, s16, u16, u32le, u32be;
  };
  // Each case puts its bytes at position 100 and reads every width there.
  const Case cases[] = {
      {{0x7F, 0x00, 0x00, 0x00}, 127, 127, 127, 127, 2130706432},
      {{0x80, 0x00, 0x00, 0x00}, -128, 128, 128, 128, 2147483648},
      {{0xFF, 0xFF, 0xFF, 0xFF}, -1, -1, 65535, 4294967295, 4294967295},
      {{0x00, 0x80, 0x00, 0x00}, 0, -32768, 32768, 32768, 8388608},
      {{0xFF, 0x7F, 0x00, 0x00}, -1, 32767, 32767, 32767, 4286513152},
      {{0x34, 0x12, 0x00, 0x00}, 52, 4660, 4660, 4660, 873594880},
      {{0x78, 0x56, 0x34, 0x12}, 120, 22136, 22136, 305419896, 2018915346},
  };
  for (const auto& c : cases) {
    const FrameBuffer fb = BufferWith(100, c.bytes);
    // The u32le value differs in every case, so it identifies the failing row.
    SCOPED_TRACE(c.u32le);
    EXPECT_EQ(*ReadS8(fb, 100), c.s8);
    EXPECT_EQ(*ReadS16LE(fb, 100), c.s16);
    EXPECT_EQ(*ReadU16LE(fb, 100), c.u16);
    EXPECT_EQ(*ReadU32LE(fb, 100), c.u32le);
    EXPECT_EQ(*ReadU32BE(fb, 100), c.u32be);
  }
}

// A read of w bytes at p passes only when 1 <= p and p + w - 1 <= 512, so 509 is the last
// four-byte start.
TEST(FieldReaders, FailOutsidePositionsOneTo512) {
  const FrameBuffer fb;
  EXPECT_FALSE(ReadS16LE(fb, 512));
  EXPECT_TRUE(ReadS8(fb, 512));
  EXPECT_TRUE(ReadS16LE(fb, 511));
  EXPECT_FALSE(ReadU32LE(fb, 510));
  EXPECT_TRUE(ReadU32LE(fb, 509));
  EXPECT_FALSE(ReadU32BE(fb, 510));
  EXPECT_FALSE(ReadU16LE(fb, 512));
  for (int p : {0, -1, -32768, 513, 32767}) {
    EXPECT_FALSE(ReadS8(fb, p)) << p;
    EXPECT_FALSE(ReadS16LE(fb, p)) << p;
    EXPECT_FALSE(ReadU16LE(fb, p)) << p;
    EXPECT_FALSE(ReadU32LE(fb, p)) << p;
    EXPECT_FALSE(ReadU32BE(fb, p)) << p;
  }
}

TEST(FrameBufferStore, ShortFrameLeavesEarlierBytesBehind) {
  FrameBuffer fb;
  std::array<std::uint8_t, 100> longFrame{};
  for (std::size_t i = 0; i < longFrame.size(); ++i) longFrame[i] = static_cast<std::uint8_t>(i + 1);
  fb.Store(longFrame.data(), longFrame.size());
  const std::array<std::uint8_t, 10> shortFrame{9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
  // Store writes only the bytes it is given: positions 1 to 10 become 9, and 11 to 100 keep the
  // long frame.
  fb.Store(shortFrame.data(), shortFrame.size());
  EXPECT_EQ(*ReadS16LE(fb, 50), 50 + 51 * 256);  // bytes 50 and 51 of the 100-byte frame
  EXPECT_EQ(*fb.At(10), 9);
  EXPECT_EQ(*fb.At(11), 11);
}

TEST(BytesToNumber, SignComesFromTheLastByteOnly) {
  const std::array<std::uint8_t, 3> b{0xFF, 0x80, 0x01};
  // FF 80 little-endian is 0x80FF = 33023; taken as signed it is 33023 - 65536 = -32513.
  EXPECT_EQ(BytesToNumber(b, 0, 1, false), -32513);  // FF 80 signed
  EXPECT_EQ(BytesToNumber(b, 0, 1, true), 33023);
  EXPECT_EQ(BytesToNumber(b, 0, 2, false), 98559);  // top byte 01: positive
  EXPECT_EQ(BytesToNumber(b, 0, 0, false), 255);    // one byte: no sign step
}

// The readers assemble whole numbers; the values must be the engine's, which
// the decoders were first written against: every 16-bit pattern, and 32-bit
// patterns whose bytes take every value in every place.
TEST(FieldReaders, AgreeWithTheEngineOnEveryPattern) {
  for (std::uint32_t v = 0; v <= 0xFFFF; ++v) {
    const std::array<std::uint8_t, 2> le{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
    const FrameBuffer fb = BufferWith(300, {le[0], le[1]});
    ASSERT_EQ(*ReadS16LE(fb, 300), BytesToNumber(le, 0, 1, false)) << v;
    ASSERT_EQ(*ReadU16LE(fb, 300), BytesToNumber(le, 0, 1, true)) << v;
  }
  // Three bytes stay fixed while the byte at one place takes all 256 values, so each byte place is
  // checked with every value.
  for (int place = 0; place < 4; ++place) {
    for (std::uint32_t b = 0; b <= 0xFF; ++b) {
      std::array<std::uint8_t, 4> le{0x5A, 0xA5, 0x0F, 0xF0};
      le[static_cast<std::size_t>(place)] = static_cast<std::uint8_t>(b);
      const std::array<std::uint8_t, 4> be{le[3], le[2], le[1], le[0]};
      // 509 is the last start that fits four bytes.
      const FrameBuffer fb = BufferWith(509, {le[0], le[1], le[2], le[3]});
      ASSERT_EQ(*ReadU32LE(fb, 509), BytesToNumber(le, 0, 3, true)) << place << " " << b;
      ASSERT_EQ(*ReadU32BE(fb, 509), BytesToNumber(be, 0, 3, true)) << place << " " << b;
    }
  }
}

TEST(FrameBufferRun, GivesPositionsInsideTheBufferOnly) {
  const FrameBuffer fb = BufferWith(510, {1, 2, 3});
  const auto tail = fb.Run(510, 3);
  ASSERT_TRUE(tail);
  EXPECT_EQ(std::vector<std::uint8_t>(tail->begin(), tail->end()), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(fb.Run(1, 512)->size(), 512u);
  // An empty run starting just past the end is allowed, but one starting further out (600, 0) is
  // not.
  EXPECT_TRUE(fb.Run(513, 0));
  for (const auto& [first, count] : std::vector<std::pair<int, std::size_t>>{{510, 4}, {0, 1}, {513, 1}, {600, 0}, {-5, 3}, {1, 513}}) {
    EXPECT_FALSE(fb.Run(first, count)) << first << " " << count;
  }
}

TEST(FieldReaders, FortyBitGroupIsReadMostSignificantFirst) {
  EXPECT_EQ(*ReadU40BE(BufferWith(35, {0x01, 0x02, 0x03, 0x04, 0x05}), 35), 0x0102030405u);
  // 508 is the last start that fits five bytes; all-FF shows the 40-bit result is not taken as
  // signed.
  EXPECT_EQ(*ReadU40BE(BufferWith(508, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), 508), 0xFFFFFFFFFFu);
  EXPECT_FALSE(ReadU40BE(FrameBuffer(), 509));
  EXPECT_FALSE(ReadU40BE(FrameBuffer(), 0));
}

}  // namespace
}  // namespace norvala
