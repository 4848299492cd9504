// Colour rule, value carry, screen mapping and thumbnails of a render.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>

#include "images/image_render.h"
#include "support/decode.h"
#include "support/kiss_log_builder.h"

namespace norvala {

// PrintTo is declared in norvala so that gtest finds it by argument lookup when it prints an Rgb
// that did not match.
void PrintTo(const Rgb& c, std::ostream* os) { *os << "(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ")"; }

namespace {

constexpr std::int16_t kCleared = -32768;

// Maps pixel values 0 to 1023 onto cells by subtracting 32768; for example, 200 becomes -32568.
std::int16_t CellOf(int pixel) { return static_cast<std::int16_t>(pixel - 32768); }

// Renders with an export folder of its own, and keeps the views from one
// render to the next as the window does.
struct RenderDesk {
  // The returned reference is to the member views, so the next Render overwrites what an earlier
  // caller holds.
  const RenderedViews& Render(const ImageStore& store, int slot, const RenderGains& gains) {
    RenderImage(store, slot, gains, exportState, views);
    return views;
  }
  // Members initialise in declaration order, so dir exists before exportState reads dir.path().
  test::TempDir dir;
  ImageExportState exportState{dir.path(), {}};
  RenderedViews views;
};

void FillSlot(ImageStore& store, int slot, std::int16_t cell) {
  for (int p = 0; p < ImageStore::kPixels; ++p) store.SetCell(slot, p, cell);
}

// An empty raster passes, since its loops never run.
bool AllPixels(const RgbRaster& raster, Rgb colour) {
  for (int y = 0; y < raster.height; ++y) {
    for (int x = 0; x < raster.width; ++x) {
      if (!(raster.At(x, y) == colour)) return false;
    }
  }
  return true;
}

TEST(ImageRender, ColourRuleRoundsHalvesToEvenAndCapsAt255) {
  struct Case {
    int red, blue, green;  // slider values
    int pixel;
    Rgb colour;
  };
  // The Case fields are red, blue, green, but Rgb is r, g, b. For pixel 300 with sliders
  // 100/23/20: red 300 is capped at 255, green 0.20 * 300 = 60, and blue 0.23 * 300 = 69.
  const Case cases[] = {
      {19, 23, 20, 1023, {194, 205, 235}},
      {19, 23, 20, 50, {10, 10, 12}},   // 9.5 -> 10, 11.5 -> 12
      {19, 23, 20, 150, {28, 30, 34}},  // 28.5 -> 28, 34.5 -> 34
      {19, 23, 20, 0, {0, 0, 0}},
      {19, 23, 20, 1, {0, 0, 0}},
      {100, 23, 20, 300, {255, 60, 69}},
      {100, 100, 100, 255, {255, 255, 255}},
      {100, 100, 100, 254, {254, 254, 254}},
      {0, 0, 0, 1023, {0, 0, 0}},
      {50, 50, 50, 5, {2, 2, 2}},  // 2.5 -> 2
      {50, 50, 50, 7, {4, 4, 4}},  // 3.5 -> 4
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "sliders " << c.red << "/" << c.blue << "/" << c.green << " pixel " << c.pixel);
    const RenderGains gains = GainsFromSliders(c.red, c.blue, c.green);
    EXPECT_EQ(ColourOf(c.pixel, gains), c.colour);
    // The same colour through a render of a stored cell.
    auto store = test::ClearedStore();
    // Pixel 641 is image (1, 1) in rows of 640.
    store->SetCell(1, 641, CellOf(c.pixel));
    EXPECT_EQ(RenderFullSlot(*store, 1, gains).At(1, 1), c.colour);
  }
}

TEST(ImageRender, StartupGainsAndCaptions) {
  const RenderGains g = StartupGains();
  EXPECT_EQ(g.red, 0.19);
  EXPECT_EQ(g.blue, 0.23);
  EXPECT_EQ(g.green, 0.20);
  // Captions drop trailing zeros, so 20 becomes "0.2" and 100 becomes "1"; negative values keep
  // their sign.
  const std::pair<int, const char*> captions[] = {{19, "0.19"}, {23, "0.23"}, {20, "0.2"}, {100, "1"},
                                                  {0, "0"},     {5, "0.05"},  {50, "0.5"}, {-7, "-0.07"}};
  for (const auto& [value, text] : captions) EXPECT_EQ(GainCaption(value), text) << value;
}

TEST(ImageRender, CellOfZeroOrMoreTakesTheValueOfThePointBefore) {
  auto store = test::ClearedStore();
  const RenderGains gains = GainsFromSliders(100, 100, 100);
  // Row 0: 0 (no value, start of render -> v 0), 200, 0, 32767, 100, 5 (kept), 1, then cleared.
  store->SetCell(1, 0, 0);
  store->SetCell(1, 1, CellOf(200));
  store->SetCell(1, 2, 0);
  store->SetCell(1, 3, 32767);
  store->SetCell(1, 4, CellOf(100));
  store->SetCell(1, 5, 5);
  store->SetCell(1, 6, CellOf(1));
  const auto raster = RenderFullSlot(*store, 1, gains);
  // Cells 0, 32767 and 5 repeat the value before them. The first pixel has none, so it takes 0.
  // The cleared pixel 7 is value 0, not a carry.
  const int expected[] = {0, 200, 200, 200, 100, 100, 1, 0};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(raster.At(x, 0).r, expected[x]) << "x " << x;

  // The carry also runs from the end of one row into the next.
  store->SetCell(1, 639, CellOf(77));
  // Pixel 640 starts row 1 and takes 77 from pixel 639, the end of row 0.
  store->SetCell(1, 640, 0);
  EXPECT_EQ(RenderFullSlot(*store, 1, gains).At(0, 1).g, 77);
}

TEST(ImageRender, CarryRunsOnFromTheMainViewIntoTheThumbnails) {
  auto store = std::make_unique<ImageStore>();  // every cell 0: no File > Open yet
  // Only the last pixel of slot 1 has a value; slots 2 and 3 have none.
  store->SetCell(1, ImageStore::kPixels - 1, CellOf(40));
  const RenderGains gains = GainsFromSliders(100, 100, 100);
  RenderDesk desk;
  const RenderedViews& views = desk.Render(*store, 1, gains);
  ASSERT_TRUE(views.thumbnailsDrawn);
  EXPECT_EQ(views.main.At(0, 0), (Rgb{0, 0, 0}));
  // 639 * 7437 / 10000 = 475 and 479 * 7437 / 10000 = 356, so this is the last screen pixel. It
  // shows the only valued pixel.
  EXPECT_EQ(views.main.At(475, 356), (Rgb{40, 40, 40}));
  // The thumbnails are drawn after the main view. Their cells are all 0, so they keep carrying 40.
  EXPECT_TRUE(AllPixels(views.thumbnails[0].raster, {40, 40, 40}));
  EXPECT_TRUE(AllPixels(views.thumbnails[1].raster, {40, 40, 40}));

  // A fresh render starts again from 0.
  desk.Render(*store, 2, gains);
  EXPECT_TRUE(AllPixels(views.main, {0, 0, 0}));
}

// Rows that nothing was written to are drawn without reading their cells;
// the views must be those of a store whose every cell was written.
TEST(ImageRender, UntouchedRowsDrawAsIfEveryCellWereRead) {
  struct Case {
    const char* name;
    std::optional<std::int16_t> clear;  // none: a store never cleared (all 0)
  };
  for (const Case& c : {Case{"cleared", kCleared}, Case{"never cleared", std::nullopt}}) {
    SCOPED_TRACE(c.name);
    auto sparse = std::make_unique<ImageStore>();
    if (c.clear) sparse->Clear(*c.clear);
    // A band from the middle of row 100 into row 103, values and holes mixed
    // (a cell of 0 or more holds the value before it), and one lone cell.
    for (int p = 100 * 640 + 333; p < 103 * 640 + 17; ++p) {
      // Writes rotate over slots 1 to 3, and every cell whose pixel is a multiple of 7 is 5, a
      // carry.
      sparse->SetCell(1 + p % 3, p, p % 7 == 0 ? std::int16_t{5} : CellOf(p % 1024));
    }
    sparse->SetCell(2, 400 * 640 + 639, CellOf(900));
    auto dense = std::make_unique<ImageStore>();
    for (int slot = 0; slot < ImageStore::kSlots; ++slot) {
      // Copying every cell marks every row as written, so the dense store draws by reading each
      // cell.
      for (int p = 0; p < ImageStore::kPixels; ++p) dense->SetCell(slot, p, *sparse->Cell(slot, p));
    }
    // The two stores must differ here, or the comparison below would not test the untouched-row
    // drawing at all.
    ASSERT_TRUE(sparse->UntouchedValue(0, 640));
    ASSERT_FALSE(dense->UntouchedValue(0, 640));

    RenderDesk sparseDesk;
    RenderDesk denseDesk;
    // Slots -1, 0 and 4 also check renders that draw no thumbnails.
    for (int slot = -1; slot <= 4; ++slot) {
      const RenderedViews& a = sparseDesk.Render(*sparse, slot, GainsFromSliders(150, 80, 230));
      const RenderedViews& b = denseDesk.Render(*dense, slot, GainsFromSliders(150, 80, 230));
      EXPECT_TRUE(a.main.rgb == b.main.rgb) << "slot " << slot;
      EXPECT_TRUE(a.thumbnails[0].raster.rgb == b.thumbnails[0].raster.rgb) << "slot " << slot;
      EXPECT_TRUE(a.thumbnails[1].raster.rgb == b.thumbnails[1].raster.rgb) << "slot " << slot;
    }
    EXPECT_TRUE(RenderFullSlot(*sparse, 1, StartupGains()).rgb == RenderFullSlot(*dense, 1, StartupGains()).rgb);
  }
}

// Every cell is 0, so each carries the start-of-render 0 and draws black.
TEST(ImageRender, StoreNeverClearedRendersBlackEverywhere) {
  auto store = std::make_unique<ImageStore>();
  RenderDesk desk;
  const RenderedViews& views = desk.Render(*store, 1, StartupGains());
  EXPECT_TRUE(AllPixels(views.main, {0, 0, 0}));
  EXPECT_TRUE(AllPixels(views.thumbnails[0].raster, {0, 0, 0}));
  EXPECT_TRUE(AllPixels(views.thumbnails[1].raster, {0, 0, 0}));
}

// The screen pixel of image column (or row) i at a scale of num / 10000, by
// exact integer arithmetic: floor(i * num / 10000).
int LowerPixel(int i, int num) { return i * num / 10000; }

TEST(ImageRender, MainViewShowsTheLastImagePixelAtEachScreenPixel) {
  const RenderGains gains = GainsFromSliders(100, 100, 100);
  // The shades repeat every three columns or rows, so neighbouring image pixels differ.
  const std::uint8_t shade[] = {50, 120, 210};  // by column (or row) mod 3
  test::TempDir dir;
  ImageExportState exportState{dir.path(), {}};

  for (const bool byColumn : {true, false}) {
    SCOPED_TRACE(byColumn ? "columns" : "rows");
    auto store = test::ClearedStore();
    for (int r = 0; r < ImageStore::kHeight; ++r) {
      // Every column or row gets a shade by its index mod 3, so each screen pixel shows which
      // image index landed on it.
      for (int c = 0; c < ImageStore::kWidth; ++c) store->SetCell(2, r * 640 + c, CellOf(shade[(byColumn ? c : r) % 3]));
    }
    RenderedViews views;
    RenderImage(*store, 2, gains, exportState, views);
    ASSERT_EQ(views.main.width, kMainViewWidth);
    ASSERT_EQ(views.main.height, kMainViewHeight);

    const int count = byColumn ? ImageStore::kWidth : ImageStore::kHeight;
    std::array<int, 640> lastAt;
    lastAt.fill(-1);
    // The loop ascends, so each screen index keeps the highest image index mapped to it; for
    // example, columns 159 and 160 both give 118, and 160 is kept.
    for (int i = 0; i < count; ++i) lastAt[static_cast<std::size_t>(LowerPixel(i, 7437))] = i;
    const int extent = byColumn ? kMainViewWidth : kMainViewHeight;
    int mismatches = 0;
    for (int s = 0; s < extent; ++s) {
      // The scale is below 1, so every screen pixel should receive at least one image pixel.
      ASSERT_GE(lastAt[static_cast<std::size_t>(s)], 0) << "screen pixel " << s << " never drawn";
      const std::uint8_t want = shade[lastAt[static_cast<std::size_t>(s)] % 3];
      const Rgb got = byColumn ? views.main.At(s, 100) : views.main.At(100, s);
      if (got.r != want) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
  }
}

// Thumbnails are a quarter of the image, 160 by 120. Rendering slot 3 puts slot 1 in the upper
// thumbnail.
TEST(ImageRender, ThumbnailPixelShowsTheLastOfItsFourByFourBlock) {
  auto store = test::ClearedStore();
  // Block of thumbnail pixel (10, 5): image rows 20..23, columns 40..43.
  store->SetCell(1, 20 * 640 + 40, CellOf(900));  // drawn first, overdrawn
  store->SetCell(1, 23 * 640 + 43, CellOf(100));  // drawn last, remains
  store->SetCell(1, 3 * 640 + 3, CellOf(250));    // block of (0, 0)
  RenderDesk desk;
  const RgbRaster& upper = desk.Render(*store, 3, GainsFromSliders(100, 100, 100)).thumbnails[0].raster;
  ASSERT_EQ(upper.width, 160);
  ASSERT_EQ(upper.height, 120);
  EXPECT_EQ(upper.At(10, 5), (Rgb{100, 100, 100}));
  EXPECT_EQ(upper.At(0, 0), (Rgb{250, 250, 250}));
  // The block of (11, 5), columns 44 to 47, holds only cleared cells.
  EXPECT_EQ(upper.At(11, 5), (Rgb{0, 0, 0}));
  EXPECT_EQ(upper.At(159, 119), (Rgb{0, 0, 0}));
}

TEST(ImageRender, ThumbnailsShowTheOtherTwoSlots) {
  auto store = test::ClearedStore();
  // Slots 0 to 3 hold pixel values 5, 15, 25 and 35.
  for (int s = 0; s < 4; ++s) FillSlot(*store, s, CellOf(10 * s + 5));
  const RenderGains gains = GainsFromSliders(100, 100, 100);
  auto grey = [](int slot) {
    const auto v = static_cast<std::uint8_t>(10 * slot + 5);
    return Rgb{v, v, v};
  };
  struct Case {
    int slot;
    int upper, lower;
  };
  // The thumbnails show the two other slots of 1 to 3, in ascending order.
  const Case cases[] = {{1, 2, 3}, {2, 1, 3}, {3, 1, 2}};
  RenderDesk desk;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    const RenderedViews& views = desk.Render(*store, c.slot, gains);
    EXPECT_TRUE(views.thumbnailsDrawn);
    EXPECT_TRUE(AllPixels(views.main, grey(c.slot)));
    EXPECT_EQ(views.thumbnails[0].slot, c.upper);
    EXPECT_EQ(views.thumbnails[0].caption, "slot " + std::to_string(c.upper));
    EXPECT_TRUE(AllPixels(views.thumbnails[0].raster, grey(c.upper)));
    EXPECT_EQ(views.thumbnails[1].slot, c.lower);
    EXPECT_EQ(views.thumbnails[1].caption, "slot " + std::to_string(c.lower));
    EXPECT_TRUE(AllPixels(views.thumbnails[1].raster, grey(c.lower)));
  }
}

TEST(ImageRender, SlotsOutsideOneToThreeLeaveThumbnailsAndCaptionsAlone) {
  auto store = test::ClearedStore();
  for (int s = 0; s < 4; ++s) FillSlot(*store, s, CellOf(10 * s + 5));
  const RenderGains gains = GainsFromSliders(100, 100, 100);
  test::TempDir dir;
  ImageExportState exportState{dir.path(), {}};

  RenderedViews fresh;
  // A first render of slot 0 leaves the thumbnails empty and without captions.
  RenderImage(*store, 0, gains, exportState, fresh);
  EXPECT_FALSE(fresh.thumbnailsDrawn);
  EXPECT_TRUE(fresh.thumbnails[0].caption.empty());
  EXPECT_TRUE(fresh.thumbnails[0].raster.Empty());
  EXPECT_TRUE(AllPixels(fresh.main, {5, 5, 5}));

  for (const int slot : {0, 4, -1, 32767}) {
    SCOPED_TRACE(slot);
    RenderedViews views;
    // Rendering slot 3 first fills the thumbnails with slots 1 and 2; the render that follows must
    // leave them as they are.
    RenderImage(*store, 3, gains, exportState, views);
    RenderImage(*store, slot, gains, exportState, views);
    EXPECT_FALSE(views.thumbnailsDrawn);
    EXPECT_EQ(views.thumbnails[0].caption, "slot 1");
    EXPECT_EQ(views.thumbnails[1].caption, "slot 2");
    EXPECT_TRUE(AllPixels(views.thumbnails[0].raster, {15, 15, 15}));
    EXPECT_TRUE(AllPixels(views.thumbnails[1].raster, {25, 25, 25}));
    // Slot 0 is shown; a slot outside the store yields no cell, so the main
    // view carries v = 0 from the start of the render.
    EXPECT_TRUE(AllPixels(views.main, slot == 0 ? Rgb{5, 5, 5} : Rgb{0, 0, 0}));
  }
}

TEST(ImageRender, FullSlotRasterIsRowMajorAtOnePixelPerPixel) {
  auto store = test::ClearedStore();
  // Pixels 0, 639, 640 and 307199 are the start and end of row 0, the start of row 1, and the last
  // pixel.
  store->SetCell(2, 0, CellOf(11));
  store->SetCell(2, 639, CellOf(22));
  store->SetCell(2, 640, CellOf(33));
  store->SetCell(2, 307'199, CellOf(44));
  const auto raster = RenderFullSlot(*store, 2, GainsFromSliders(100, 100, 100));
  ASSERT_EQ(raster.width, 640);
  ASSERT_EQ(raster.height, 480);
  EXPECT_EQ(raster.At(0, 0).r, 11);
  EXPECT_EQ(raster.At(639, 0).r, 22);
  EXPECT_EQ(raster.At(0, 1).r, 33);
  EXPECT_EQ(raster.At(639, 479).r, 44);
  // Pixel 1 is cleared and draws 0; it does not carry the 11 before it.
  EXPECT_EQ(raster.At(1, 0).r, 0);
}

}  // namespace
}  // namespace norvala
