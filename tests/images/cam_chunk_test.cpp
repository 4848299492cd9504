// Image chunk frames decoded through the log reader into the image store and
// the Outputs list.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "images/cam_decoder.h"
#include "core/decode/decoder_core.h"
#include "support/decode.h"
#include "support/kiss_log_builder.h"

namespace norvala {
namespace {

using test::CamFrame;
using test::CamFrameOfPixels;
using test::KissLogBuilder;

// The value that BeginBatch clears image cells to; a new store reads 0 instead.
constexpr std::int16_t kCleared = -32768;

// Pixels are stored offset by -32768, so a pixel of 0 reads the same as a cleared cell.
std::int16_t CellOf(int pixel) { return static_cast<std::int16_t>(pixel - 32768); }

// A new core after File > Open, with one log decoded.
// Pixels 1, 2, ..., 160: every pixel of a chunk tells where it landed.
std::array<std::uint16_t, 160> CountingPixels() {
  std::array<std::uint16_t, 160> p{};
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint16_t>(i + 1);
  return p;
}

// Every cell of the store whose value differs from `value`.
std::vector<std::int64_t> CellsNotEqual(const ImageStore& store, std::int16_t value) {
  // The indices are into the flat Cells() array, pixel * kSlots + slot, not pixel numbers.
  std::vector<std::int64_t> out;
  const auto cells = store.Cells();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (cells[i] != value) out.push_back(static_cast<std::int64_t>(i));
  }
  return out;
}

TEST(CamChunk, StoreIsZeroAtStartAndClearedByBatchStart) {
  auto core = std::make_unique<DecoderCore>();
  // The cell written before BeginBatch shows that the clear also reaches cells that were written.
  EXPECT_TRUE(CellsNotEqual(core->Images(), 0).empty());
  core->Images().SetCell(3, 100, 7);
  core->BeginBatch();
  EXPECT_TRUE(CellsNotEqual(core->Images(), kCleared).empty());
}

// A run of cells lands where writing each cell would put it, at the store's
// edges too, and marks the same rows as written.
TEST(CamChunk, ARunOfCellsIsWhatWritingEachCellGives) {
  struct Case {
    const char* name;
    int slot;
    std::int64_t first;
    std::size_t count;
  };
  // The cases reach past both ends of the store, name slots outside 0 to 3 and pass an empty run.
  // SetRun must drop exactly the cells that SetCell refuses.
  const Case cases[] = {
      {"inside one row", 2, 1000, 160},
      {"across a row's end", 1, 640 * 3 - 50, 160},
      {"before the first pixel", 3, -100, 160},
      {"past the last pixel", 1, ImageStore::kPixels - 30, 160},
      {"wholly past the end", 2, ImageStore::kPixels + 5, 160},
      {"slot 0", 0, 10, 160},
      {"slot 4 is no slot", 4, 10, 160},
      {"slot -1", -1, 10, 160},
      {"empty", 1, 10, 0},
  };
  std::vector<std::int16_t> values(160);
  // Each value, i * 7 - 500, is distinct, so a cell that lands one place off would not match.
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::int16_t>(i * 7 - 500);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ImageStore run;
    ImageStore each;
    run.Clear(kCleared);
    each.Clear(kCleared);
    run.SetRun(c.slot, c.first, std::span(values.data(), c.count));
    for (std::size_t i = 0; i < c.count; ++i) each.SetCell(c.slot, c.first + static_cast<std::int64_t>(i), values[i]);
    EXPECT_TRUE(std::equal(run.Cells().begin(), run.Cells().end(), each.Cells().begin()));
    // UntouchedValue is compared row by row, so both paths must leave the same rows marked as
    // written.
    for (std::int64_t row = 0; row < ImageStore::kHeight; ++row) {
      const std::int64_t from = row * ImageStore::kWidth;
      ASSERT_EQ(run.UntouchedValue(from, from + ImageStore::kWidth), each.UntouchedValue(from, from + ImageStore::kWidth))
          << "row " << row;
    }
  }
}

// The store fills a row's memory only when the row is written or the whole
// store is read: through any mix of writes, clears and reads it must hold
// what a plain array given the same steps holds, cell by cell and through
// Cell() before and after a whole read.
TEST(CamChunk, StoreHoldsWhatAPlainArrayHoldsThroughClearsAndWrites) {
  struct Step {
    enum { kWrite, kClear, kReadAll } what;
    std::int64_t pixel;  // first pixel written, 160 of them (kWrite)
    std::int16_t value;  // written from, or cleared to
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // The first pixel of the last row. A write 600 pixels into it runs past the store's end, and the
  // model below drops those cells.
  const std::int64_t lastRow = ImageStore::kPixels - ImageStore::kWidth;
  // The cases clear to the value rows already held and read the whole store between steps, because
  // both change which rows are filled in memory.
  const Case cases[] = {
      {"a new store reads 0", {}},
      {"written, then cleared to the value it had", {{Step::kWrite, 1000, 5}, {Step::kClear, 0, 0}}},
      {"written after a read, then cleared to the same value",
       {{Step::kReadAll, 0, 0}, {Step::kWrite, 1000, 5}, {Step::kClear, 0, 0}}},
      {"cleared to a new value, written, cleared to it again",
       {{Step::kClear, 0, kCleared}, {Step::kWrite, lastRow + 600, 9}, {Step::kClear, 0, kCleared}}},
      {"a read between the writes and a clear",
       {{Step::kClear, 0, kCleared}, {Step::kWrite, 10, 1}, {Step::kReadAll, 0, 0}, {Step::kWrite, 700, 2},
        {Step::kClear, 0, kCleared}, {Step::kWrite, 640 * 9 - 3, 3}}},
      {"back and forth between two values",
       {{Step::kWrite, 0, 4}, {Step::kClear, 0, kCleared}, {Step::kReadAll, 0, 0}, {Step::kWrite, 2000, 6},
        {Step::kClear, 0, 0}, {Step::kWrite, 3000, 8}, {Step::kClear, 0, kCleared}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ImageStore store;
    // A new store reads 0 everywhere, so the model starts at 0.
    std::vector<std::int16_t> model(static_cast<std::size_t>(ImageStore::kCells), 0);
    for (const Step& s : c.steps) {
      if (s.what == Step::kClear) {
        store.Clear(s.value);
        std::fill(model.begin(), model.end(), s.value);
      } else if (s.what == Step::kWrite) {
        std::vector<std::int16_t> run(160);
        for (std::size_t i = 0; i < run.size(); ++i) run[i] = static_cast<std::int16_t>(s.value + static_cast<int>(i));
        // Each write step puts a 160-cell run into slot 1 and one cell into slot 3, mirrored in
        // the model.
        store.SetRun(1, s.pixel, run);
        store.SetCell(3, s.pixel + 1, s.value);
        for (std::size_t i = 0; i < run.size(); ++i) {
          const auto p = s.pixel + static_cast<std::int64_t>(i);
          // Run cells past the last pixel are dropped, as SetRun drops them.
          if (p < ImageStore::kPixels) model[static_cast<std::size_t>(p * ImageStore::kSlots + 1)] = run[i];
        }
        // The single cell at pixel + 1 lies inside the store in every case here, so it needs no
        // bound.
        model[static_cast<std::size_t>((s.pixel + 1) * ImageStore::kSlots + 3)] = s.value;
      } else {
        // A whole read only needs Cells() to be called; the assertion just keeps the span in use.
        ASSERT_FALSE(store.Cells().empty());
      }
    }
    // Single cells first, while rows may still be unfilled in memory.
    for (std::int64_t p = 0; p < ImageStore::kPixels; p += 97) {
      for (int slot = 0; slot < ImageStore::kSlots; ++slot) {
        ASSERT_EQ(store.Cell(slot, p), model[static_cast<std::size_t>(p * ImageStore::kSlots + slot)])
            << "pixel " << p << " slot " << slot;
      }
    }
    const auto cells = store.Cells();
    ASSERT_EQ(cells.size(), model.size());
    const auto diff = std::mismatch(cells.begin(), cells.end(), model.begin());
    EXPECT_EQ(diff.first, cells.end()) << "first differing cell " << (diff.first - cells.begin());
  }
}

TEST(CamChunk, StoreKeepsSlotIndexFastest) {
  ImageStore store;
  // The cell index is 4 * pixel + slot, and 307199 is the last pixel. Slot 4, slot -1 and pixel
  // 307200 are refused.
  ASSERT_TRUE(store.SetCell(2, 1, 5));
  ASSERT_TRUE(store.SetCell(3, 307'199, 6));
  EXPECT_EQ(store.Cells()[4 * 1 + 2], 5);
  EXPECT_EQ(store.Cells()[4 * 307'199 + 3], 6);
  EXPECT_FALSE(store.SetCell(4, 0, 1));
  EXPECT_FALSE(store.SetCell(0, 307'200, 1));
  EXPECT_FALSE(store.SetCell(-1, 0, 1));
  EXPECT_FALSE(store.Cell(0, -1).has_value());
  // Refused writes change nothing: only the two accepted cells differ from 0.
  EXPECT_EQ(CellsNotEqual(store, 0).size(), 2u);
}

// Five chunk bytes and the four 10-bit pixels they carry.
struct GroupCase {
  std::array<std::uint8_t, 5> bytes;
  std::array<int, 4> pixels;
};

TEST(CamChunk, UnpacksEachGroupIntoFourTenBitPixels) {
  // A group's 40 bits are four pixels in order, most significant bit first. 0x80 in byte 1 is
  // pixel 1's top bit, giving 512, and 00 3F F0 fills only pixel 2.
  const GroupCase cases[] = {
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {1023, 1023, 1023, 1023}},
      {{0x00, 0x40, 0x10, 0x04, 0x01}, {1, 1, 1, 1}},
      {{0x00, 0x00, 0x00, 0x00, 0x00}, {0, 0, 0, 0}},
      {{0x80, 0x00, 0x00, 0x00, 0x00}, {512, 0, 0, 0}},
      {{0x00, 0x3F, 0xF0, 0x00, 0x00}, {0, 1023, 0, 0}},
      {{0x00, 0x00, 0x0F, 0xFC, 0x00}, {0, 0, 1023, 0}},
      {{0x00, 0x00, 0x00, 0x03, 0xFF}, {0, 0, 0, 1023}},
      {{0x12, 0x34, 0x56, 0x78, 0x9A}, {72, 837, 414, 154}},
      {{0xA5, 0x5A, 0xC3, 0x3C, 0x0F}, {661, 428, 207, 15}},
  };
  // The group sits first, in the middle and last of the chunk; the other
  // groups hold 0xFF so that a shifted read would show.
  for (const int group : {1, 17, 40}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << "group " << group << " bytes " << int{c.bytes[0]} << "," << int{c.bytes[1]}
                                        << "," << int{c.bytes[2]} << "," << int{c.bytes[3]} << "," << int{c.bytes[4]});
      // 200 bytes make 40 groups, and so 160 pixels.
      std::array<std::uint8_t, 200> groups;
      groups.fill(0xFF);
      std::copy(c.bytes.begin(), c.bytes.end(), groups.begin() + 5 * (group - 1));
      // A slot 1 chunk at address 0 with length 200, decoded in a new batch, so that untouched
      // cells read kCleared.
      const auto core = test::DecodedBatch(KissLogBuilder().Frame(CamFrame(1, 0, 200, groups)));
      const auto& store = core->Images();
      for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(store.Cell(1, 4 * (group - 1) + k), CellOf(c.pixels[static_cast<std::size_t>(k)])) << "k " << k;
      }
      const int before = 4 * (group - 1) - 1;
      if (before >= 0) {
        EXPECT_EQ(store.Cell(1, before), CellOf(1023));
      }
      // Pixel 4 * group follows the group. After group 40, the last, it is past the chunk and
      // stays cleared; otherwise it belongs to a 0xFF group.
      EXPECT_EQ(store.Cell(1, 4 * group), group == 40 ? kCleared : CellOf(1023));
    }
  }
}

TEST(CamChunk, ChunkFillsOneHundredSixtyPixelsFromRoundedBase) {
  struct Case {
    std::uint32_t address;
    std::int64_t base;
  };
  // The base pixel is address * 4 / 5 rounded to the nearest whole pixel. Address 2 gives 1.6, so
  // 2, and 3 gives 2.4, so 2; 1280 gives 1024.
  const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 4}, {1280, 1024}, {383'800, 307'040}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const auto core = test::DecodedBatch(KissLogBuilder().Frame(CamFrameOfPixels(1, c.address, CountingPixels())));
    const auto& store = core->Images();
    EXPECT_EQ(store.Cell(1, c.base), CellOf(1));
    EXPECT_EQ(store.Cell(1, c.base + 159), CellOf(160));
    // The neighbour checks are skipped where the neighbour would fall outside the store.
    if (c.base > 0) {
      EXPECT_EQ(store.Cell(1, c.base - 1), kCleared);
    }
    if (c.base + 160 < ImageStore::kPixels) {
      EXPECT_EQ(store.Cell(1, c.base + 160), kCleared);
    }
    // Only slot 1's 160 cells changed.
    EXPECT_EQ(CellsNotEqual(store, kCleared).size(), 160u);
  }
}

TEST(CamChunk, AddressOfRowOneStartsAtColumn384) {
  const auto core = test::DecodedBatch(KissLogBuilder().Frame(CamFrameOfPixels(2, 1280, CountingPixels())));
  // Row 1, column 384; pixel 160 at column 543.
  EXPECT_EQ(core->Images().Cell(2, 1 * 640 + 384), CellOf(1));
  EXPECT_EQ(core->Images().Cell(2, 1 * 640 + 543), CellOf(160));
}

TEST(CamChunk, ChunkRunsOnIntoTheNextRow) {
  // Base 560: pixels 1..80 end row 0, pixels 81..160 open row 1.
  const auto core = test::DecodedBatch(KissLogBuilder().Frame(CamFrameOfPixels(1, 700, CountingPixels())));
  EXPECT_EQ(core->Images().Cell(1, 639), CellOf(80));
  EXPECT_EQ(core->Images().Cell(1, 640), CellOf(81));
}

TEST(CamChunk, PixelsPastTheStoreEndAreDropped) {
  {
    SCOPED_TRACE("address 384000: base 307200, nothing stored");
    // The chunk is still counted though nothing is stored.
    const auto core = test::DecodedBatch(KissLogBuilder().Frame(CamFrameOfPixels(1, 384'000, CountingPixels())));
    EXPECT_TRUE(CellsNotEqual(core->Images(), kCleared).empty());
    EXPECT_EQ(core->Records().CamCount, 1);
  }
  {
    SCOPED_TRACE("address 383801: base 307041, the last pixel dropped");
    const auto core = test::DecodedBatch(KissLogBuilder().Frame(CamFrameOfPixels(1, 383'801, CountingPixels())));
    EXPECT_EQ(core->Images().Cell(1, 307'041), CellOf(1));
    EXPECT_EQ(core->Images().Cell(1, 307'199), CellOf(159));
    EXPECT_EQ(CellsNotEqual(core->Images(), kCleared).size(), 159u);
  }
  {
    SCOPED_TRACE("largest address");
    // 0xFFFFFFFF maps far past the store and must not wrap round into it.
    const auto core = test::DecodedBatch(KissLogBuilder().Frame(CamFrameOfPixels(3, 0xFFFFFFFF, CountingPixels())));
    EXPECT_TRUE(CellsNotEqual(core->Images(), kCleared).empty());
  }
}

TEST(CamChunk, SlotIdsOutsideOneToThreeAreListedAndCountedButStoreNothing) {
  struct Case {
    std::uint8_t slot;
    const char* line;
  };
  const Case cases[] = {
      {0, "cam #0001 | id: 000 | addr: 000000 | 0 | len: 0200 | "},
      {4, "cam #0001 | id: 004 | addr: 000000 | 0 | len: 0200 | "},
      {5, "cam #0001 | id: 005 | addr: 000000 | 0 | len: 0200 | "},
      {255, "cam #0001 | id: 255 | addr: 000000 | 0 | len: 0200 | "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.slot});
    // Chunks with slot id 0 or above 3 still get an output line with their id as given, and are
    // counted, but write no cell.
    const auto core = test::DecodedBatch(KissLogBuilder().Frame(CamFrameOfPixels(c.slot, 0, CountingPixels())));
    EXPECT_EQ(core->Records().CamCount, 1);
    ASSERT_EQ(core->Outputs().size(), 1u);
    EXPECT_EQ(core->Outputs()[0], c.line);
    EXPECT_TRUE(CellsNotEqual(core->Images(), kCleared).empty());
  }
}

TEST(CamChunk, EachSlotIdWritesOnlyItsOwnSlot) {
  for (const std::uint8_t slot : {1, 2, 3}) {
    SCOPED_TRACE(int{slot});
    const auto core = test::DecodedBatch(KissLogBuilder().Frame(CamFrameOfPixels(slot, 0, CountingPixels())));
    for (int other = 0; other < ImageStore::kSlots; ++other) {
      // Pixel 5 holds chunk pixel 6 only in the chunk's own slot.
      EXPECT_EQ(core->Images().Cell(other, 5), other == slot ? CellOf(6) : kCleared) << "slot " << other;
    }
  }
}

TEST(CamChunk, LaterChunkOverwritesEarlierOne) {
  std::array<std::uint16_t, 160> first;
  first.fill(100);
  std::array<std::uint16_t, 160> second;
  second.fill(200);
  // The second chunk starts 80 pixels into the first (address 100 -> base 80).
  const auto core = test::DecodedBatch(KissLogBuilder()
                                    .Frame(CamFrameOfPixels(1, 0, first))
                                    .Frame(CamFrameOfPixels(1, 100, second)));
  // Where chunks overlap, the frame decoded later wins in either order: pixels 80 to 159 follow
  // the second frame.
  EXPECT_EQ(core->Images().Cell(1, 79), CellOf(100));
  EXPECT_EQ(core->Images().Cell(1, 80), CellOf(200));
  EXPECT_EQ(core->Images().Cell(1, 239), CellOf(200));

  const auto reversed = test::DecodedBatch(KissLogBuilder()
                                        .Frame(CamFrameOfPixels(1, 100, second))
                                        .Frame(CamFrameOfPixels(1, 0, first)));
  EXPECT_EQ(reversed->Images().Cell(1, 80), CellOf(100));
  EXPECT_EQ(reversed->Images().Cell(1, 159), CellOf(100));
  EXPECT_EQ(reversed->Images().Cell(1, 160), CellOf(200));
}

TEST(CamChunk, ShortFrameDecodesWhatEarlierFramesLeftInTheBuffer) {
  std::array<std::uint16_t, 160> pixels;
  pixels.fill(700);
  // A chunk frame of 40 bytes: its slot and address are its own, its pixels
  // are those the long chunk before it left in the buffer.
  auto shortFrame = CamFrame(2, 1280);
  test::Bytes bytes(shortFrame.bytes().begin(), shortFrame.bytes().begin() + 40);
  const auto core = test::DecodedBatch(KissLogBuilder().Frame(CamFrameOfPixels(1, 0, pixels)).Frame(bytes));
  // Both frames are counted. Address 1280 gives base 1024, and pixel 20 there holds the 700 that
  // the first chunk left in the buffer.
  EXPECT_EQ(core->Records().CamCount, 2);
  EXPECT_EQ(core->Images().Cell(2, 1024 + 20), CellOf(700));
}

TEST(CamChunk, OutputLineFormat) {
  struct Case {
    std::int64_t count;
    unsigned slot;
    std::uint32_t address;
    std::uint32_t length;
    const char* line;
  };
  // The count is padded to four digits, the slot to three, the address to six and the length to
  // four, and wider values print in full. The hex address is upper case and unpadded, so 1280
  // gives 500 and 0 gives 0.
  const Case cases[] = {
      {1, 2, 1280, 200, "cam #0001 | id: 002 | addr: 001280 | 500 | len: 0200 | "},
      {12345, 1, 0, 0, "cam #12345 | id: 001 | addr: 000000 | 0 | len: 0000 | "},
      {9999, 255, 383'800, 12345, "cam #9999 | id: 255 | addr: 383800 | 5DB38 | len: 12345 | "},
      {10, 0, 0xFFFFFFFF, 0xFFFFFFFF, "cam #0010 | id: 000 | addr: 4294967295 | FFFFFFFF | len: 4294967295 | "},
      {1, 3, 2748, 1, "cam #0001 | id: 003 | addr: 002748 | ABC | len: 0001 | "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CamOutputLine(c.count, c.slot, c.address, c.length), c.line);
  }
}

// The line is written by hand; printf's padding and hex digits are the measure,
// on values of every width.
TEST(CamChunk, OutputLineAsPrintfWritesIt) {
  // A fixed seed, so the 20000 cases repeat on every run.
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    const int bits = static_cast<int>(random() % 64);
    // The count keeps at most bits - 1 random bits with the top bit cleared. It is therefore
    // non-negative and takes every width up to 62 bits.
    const auto count = static_cast<std::int64_t>(random() >> (64 - std::max(bits, 1)) >> 1);
    const auto slot = static_cast<unsigned>(random() % 256);
    // A shift of 32 to 63 gives values from 0 up to the full 32 bits.
    const auto address = static_cast<std::uint32_t>(random() >> (32 + random() % 32));
    const auto length = static_cast<std::uint32_t>(random() >> (32 + random() % 32));
    char want[160];
    // %lX writes upper-case hex with no padding, as the line does.
    std::snprintf(want, sizeof want, "cam #%04lld | id: %03u | addr: %06lu | %lX | len: %04lu | ",
                  static_cast<long long>(count), slot, static_cast<unsigned long>(address),
                  static_cast<unsigned long>(address), static_cast<unsigned long>(length));
    ASSERT_EQ(CamOutputLine(count, slot, address, length), want) << count << " " << slot << " " << address;
  }
}

TEST(CamChunk, CountRunsOnAcrossFilesAndRestartsWithEachBatch) {
  auto core = std::make_unique<DecoderCore>();
  const auto first = KissLogBuilder().Frame(CamFrame(2, 1280, 200)).Frame(CamFrame(0, 0, 7));
  const auto second = KissLogBuilder().Frame(CamFrame(1, 0, 200));
  // Two files in one batch, then a second batch. The count runs on to 3 across the files and
  // restarts at 1, while Outputs keeps all four lines.
  core->BeginBatch();
  core->DecodeLogBytes(first.bytes().data(), first.bytes().size());
  core->DecodeLogBytes(second.bytes().data(), second.bytes().size());
  core->BeginBatch();
  core->DecodeLogBytes(second.bytes().data(), second.bytes().size());

  const auto& out = core->Outputs();
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], "cam #0001 | id: 002 | addr: 001280 | 500 | len: 0200 | ");
  EXPECT_EQ(out[1], "cam #0002 | id: 000 | addr: 000000 | 0 | len: 0007 | ");
  EXPECT_EQ(out[2], "cam #0003 | id: 001 | addr: 000000 | 0 | len: 0200 | ");
  EXPECT_EQ(out[3], "cam #0001 | id: 001 | addr: 000000 | 0 | len: 0200 | ");
  // CamCount reflects only the latest batch.
  EXPECT_EQ(core->Records().CamCount, 1);
}

TEST(CamChunk, FiveDigitCountIsWrittenInFull) {
  KissLogBuilder log;
  // Slot 0 chunks store nothing, so only the lines matter. Each frame's address is its index.
  for (int i = 0; i < 12345; ++i) log.Frame(CamFrame(0, static_cast<std::uint32_t>(i), 200));
  const auto core = test::DecodedBatch(log);
  ASSERT_EQ(core->Outputs().size(), 12345u);
  // Count 9999 still fits four digits while 12345 takes five, and address 9998 is 270E in hex.
  EXPECT_EQ(core->Outputs()[9998], "cam #9999 | id: 000 | addr: 009998 | 270E | len: 0200 | ");
  EXPECT_EQ(core->Outputs()[12344], "cam #12345 | id: 000 | addr: 012344 | 3038 | len: 0200 | ");
}

}  // namespace
}  // namespace norvala
