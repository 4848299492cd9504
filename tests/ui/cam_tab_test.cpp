// The CAM tab: the slot slider, the main view and thumbnails, the export
// written by every render, and the colour gain sliders.

#include <QCoreApplication>
#include <QScrollBar>

#include "core/view/window_rules.h"
#include "window_test_support.h"

namespace norvala::test {
namespace {

TEST_F(WindowTest, SlotSliderCaptionsAndThumbnails) {
  // Columns 0 to 159 of rows 0 to 3 of slots 1 and 3 at 1023 (row r starts
  // at address 800r); a thumbnail point takes the last of its 4 x 4 pixels.
  std::array<std::uint16_t, 160> bright{};
  bright.fill(1023);
  KissLogBuilder log;
  for (std::uint8_t slot : {1, 3}) {
    for (std::uint32_t row = 0; row < 4; ++row) log.Frame(CamFrameOfPixels(slot, 800 * row, bright));
  }
  OpenPicked({Log("cam.kss", log)});
  EXPECT_EQ(ui().Label12->text(), "Slot: 2");
  EXPECT_EQ(ui().Label15->text(), "slot 1");
  EXPECT_EQ(ui().Label16->text(), "slot 3");
  EXPECT_EQ(ui().Picture1->Image().size(), QSize(kMainViewWidth, kMainViewHeight));
  EXPECT_EQ(ui().Picture4->Image().size(), QSize(160, 120));
  // Slot 1's first pixels are bright (194, 205, 235 with the start-up gains).
  EXPECT_EQ(ui().Picture4->Image().pixelColor(0, 0), QColor(194, 205, 235));
  EXPECT_EQ(ui().Picture5->Image().pixelColor(0, 0), QColor(194, 205, 235));
  EXPECT_EQ(ui().Picture1->Image().pixelColor(0, 0), QColor(0, 0, 0));

  ui().HScroll5->setValue(3);
  EXPECT_EQ(ui().Label12->text(), "Slot: 3");
  EXPECT_EQ(ui().Label15->text(), "slot 1");
  EXPECT_EQ(ui().Label16->text(), "slot 2");
  EXPECT_EQ(ui().Picture1->Image().pixelColor(0, 0), QColor(194, 205, 235));
  EXPECT_EQ(ui().Picture5->Image().pixelColor(0, 0), QColor(0, 0, 0));

  ui().HScroll5->setValue(1);
  EXPECT_EQ(ui().Label15->text(), "slot 2");
  EXPECT_EQ(ui().Label16->text(), "slot 3");

  // Mended: the thumbnails keep their picture when the tab is shown again.
  ui().SSTab1->SetCurrentIndex(3);
  QCoreApplication::processEvents();
  const QImage shown = ui().Picture5->grab().toImage();
  EXPECT_EQ(shown.pixelColor(ui().Picture5->contentsRect().topLeft()), QColor(194, 205, 235));
}

TEST_F(WindowTest, EveryRenderWritesTheExport) {
  std::filesystem::remove("new_image.fits");
  ui().HScroll5->setValue(3);
  EXPECT_TRUE(std::filesystem::exists("new_image.fits"));
  EXPECT_EQ(std::filesystem::file_size("new_image.fits"), std::filesystem::file_size("header.txt") + kExportCellBytes);
  EXPECT_TRUE(w().Views().exportOutcome.written.ok());
}

TEST_F(WindowTest, GainSliderChangeSetsItsLabelAndRenders) {
  ui().HScroll1->setValue(100);
  EXPECT_EQ(ui().Label6->text(), "1");
  EXPECT_FALSE(ui().Picture1->Image().isNull());
  ui().HScroll3->setValue(50);
  EXPECT_EQ(ui().Label10->text(), "0.5");
}

}  // namespace
}  // namespace norvala::test
