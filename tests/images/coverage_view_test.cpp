// The coverage line and the mask of unwritten cells that the CAM tab tints.

#include <gtest/gtest.h>

#include "images/coverage_view.h"
#include "images/image_render.h"

namespace norvala {
namespace {

// A chunk's address for image pixel `pixel` (five bytes per four pixels).
std::uint32_t AddressOf(std::int64_t pixel) { return static_cast<std::uint32_t>(pixel / 4 * 5); }

TEST(CoverageLineTest, CountsChunksAndRoundsTheShareDown) {
  struct Case {
    const char* name;
    std::vector<std::int64_t> chunkStarts;  // first pixel of each chunk of slot 2
    const char* line;
  };
  std::vector<std::int64_t> all;
  for (std::int64_t p = 0; p < ImageStore::kPixels; p += 160) all.push_back(p);
  std::vector<std::int64_t> allButOne(all.begin(), all.end() - 1);
  const Case cases[] = {
      {"none", {}, "0 chunks, 0.0 % of the picture"},
      {"one", {0}, "1 chunk, 0.0 % of the picture"},
      {"the same twice", {0, 0}, "2 chunks, 0.0 % of the picture"},
      {"a fifth", std::vector<std::int64_t>(all.begin(), all.begin() + 384), "384 chunks, 20.0 % of the picture"},
      {"all but one", allButOne, "1919 chunks, 99.9 % of the picture"},
      {"all", all, "1920 chunks, 100.0 % of the picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CamCoverage coverage;
    for (std::int64_t start : c.chunkStarts) coverage.AddChunk(2, AddressOf(start));
    coverage.AddChunk(1, 0);  // another slot's chunk counts there only
    EXPECT_EQ(CoverageLine(coverage, 2), c.line);
  }
}

TEST(UnwrittenMaskTest, MarksTheScreenPixelsWhoseLastPixelWasNeverWritten) {
  CamCoverage coverage;
  // Rows 0 to 3, columns 0 to 159 of slot 1.
  for (int row = 0; row < 4; ++row) coverage.AddChunk(1, AddressOf(640 * row));

  const UnwrittenMask full = MaskOfUnwritten(coverage, 1, 1.0);
  ASSERT_EQ(full.width, 640);
  ASSERT_EQ(full.height, 480);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 640; ++x) ASSERT_EQ(full.At(x, y), !(y < 4 && x < 160)) << x << "," << y;
  }

  // In the main view the screen pixel shows the last image pixel that lands
  // on it: column 160 (unwritten) shares screen column 118 with column 159,
  // row 4 shares screen row 2 with row 3.
  const UnwrittenMask main = MaskOfUnwritten(coverage, 1, kMainViewScale);
  ASSERT_EQ(main.width, kMainViewWidth);
  ASSERT_EQ(main.height, kMainViewHeight);
  EXPECT_FALSE(main.At(0, 0));
  EXPECT_FALSE(main.At(117, 1));
  EXPECT_TRUE(main.At(118, 1));
  EXPECT_TRUE(main.At(0, 2));
  EXPECT_TRUE(main.At(kMainViewWidth - 1, kMainViewHeight - 1));

  // Another slot, and one outside 1..3, are wholly unwritten.
  for (int slot : {2, 0, 7}) {
    const UnwrittenMask other = MaskOfUnwritten(coverage, slot, kThumbnailScale);
    EXPECT_EQ(std::count(other.unwritten.begin(), other.unwritten.end(), 1), kThumbnailWidth * kThumbnailHeight);
  }
}

}  // namespace
}  // namespace norvala
