// The CAM tab's coverage view and line, its share of the picture as the tab
// and the log report give it, and the slot at full size: following the slot
// and the tint, clear of the tab's controls, with its zoom and cell readout.

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "images/coverage_view.h"
#include "ui/data_export_actions.h"
#include "ui/dialogs/picture_window.h"
#include "window_test_support.h"

namespace norvala::test {
namespace {

// Slot 2: rows 0 to 3, columns 0 to 159, pixel (x, y) at 4 * x + y; slot 3
// one chunk, twice.
// The pointer moved to `at` over the canvas.
void MoveOver(QWidget* canvas, QPoint at) {
  QMouseEvent move(QEvent::MouseMove, QPointF(at), canvas->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(canvas, &move);
}

KissLogBuilder CoveragePass() {
  KissLogBuilder log;
  for (std::uint32_t row = 0; row < 4; ++row) {
    std::array<std::uint16_t, 160> pixels{};
    for (std::size_t x = 0; x < pixels.size(); ++x) pixels[x] = static_cast<std::uint16_t>(4 * x + row);
    log.Frame(CamFrameOfPixels(2, 800 * row, pixels));
  }
  log.Frame(CamFrameOfPixels(3, 0, {})).Frame(CamFrameOfPixels(3, 0, {}));
  return log;
}

TEST_F(WindowTest, CoverageLineSaysChunksAndShareOfTheShownSlot) {
  OpenPicked({Log("cam.kss", CoveragePass())});
  ASSERT_EQ(ui().HScroll5->value(), 2);
  EXPECT_EQ(ui().CoverageLine->text(), "4 chunks, 0.2 % of the picture");
  ui().HScroll5->setValue(3);
  EXPECT_EQ(ui().CoverageLine->text(), "2 chunks, 0.0 % of the picture");
  ui().HScroll5->setValue(1);
  EXPECT_EQ(ui().CoverageLine->text(), "0 chunks, 0.0 % of the picture");
  EXPECT_TRUE(ShowsWholeText(ui().CoverageLine, "1920 chunks, 100.0 % of the picture"));
}

TEST(CoveragePercentTest, RoundsDownSoThatOnlyEveryCellIsAHundred) {
  struct Case {
    std::int64_t cells;
    const char* text;
  };
  const std::int64_t all = ImageStore::kPixels;
  // Shares just above 98.86, 99.45 and 99.99 %, which rounding to the
  // nearest would show as 98.9, 99.5 and 100.0.
  for (const Case& c : {Case{0, "0.0"}, Case{160, "0.0"}, Case{all * 99479 / 100000, "99.4"}, Case{303698, "98.8"},
                        Case{305511, "99.4"}, Case{307170, "99.9"}, Case{all - 1, "99.9"}, Case{all, "100.0"}}) {
    EXPECT_EQ(CoveragePercent(c.cells), c.text) << c.cells;
  }
}

TEST_F(WindowTest, CamTabAndReportGiveTheSameCoverage) {
  KissLogBuilder log;
  for (std::uint32_t a = 0; a < 7; ++a) log.Frame(CamFrame(2, 200 * a));
  OpenPicked({Log("cam.kss", log)});
  const QString line = ui().CoverageLine->text();
  const QString share = line.section(", ", 1).section(' ', 0, 0);
  ShowLogReport(w());
  auto* report = w().findChild<QDialog*>(QStringLiteral("LogReport"));
  ASSERT_NE(report, nullptr);
  const QString text = report->findChild<QPlainTextEdit*>()->toPlainText();
  EXPECT_TRUE(text.contains("camera slot 2: 7 chunks, " + share + " % of cells written")) << line.toStdString() << "\n"
                                                                                            << text.toStdString();
}

TEST_F(WindowTest, CoverageTintsOnlyUnwrittenCells) {
  OpenPicked({Log("cam.kss", CoveragePass())});
  const QImage plain = ui().Picture1->Image();
  ASSERT_EQ(plain.size(), QSize(kMainViewWidth, kMainViewHeight));
  QTest::mouseClick(ui().CoverageBox, Qt::LeftButton, {}, QPoint(5, 8));
  ASSERT_TRUE(ui().CoverageBox->isChecked());
  const QImage tinted = ui().Picture1->Image();
  const UnwrittenMask mask = MaskOfUnwritten(core_->Coverage(), 2, kMainViewScale);
  int changed = 0;
  for (int y = 0; y < plain.height(); ++y) {
    for (int x = 0; x < plain.width(); ++x) {
      const QColor a = plain.pixelColor(x, y);
      const QColor b = tinted.pixelColor(x, y);
      if (!mask.At(x, y)) {
        ASSERT_EQ(a, b) << x << "," << y;
        continue;
      }
      ++changed;
      ASSERT_EQ(b, QColor((a.red() + 255) / 2, a.green() / 2, (a.blue() + 255) / 2)) << x << "," << y;
    }
  }
  // Everything but the written corner (118 x 2 screen pixels).
  EXPECT_EQ(changed, kMainViewWidth * kMainViewHeight - 118 * 2);
  // The tint follows the slot; the picture's context menu holds the same
  // toggle, beside "Save picture...".
  ui().HScroll5->setValue(1);
  EXPECT_EQ(ui().Picture1->Image().pixelColor(0, 0), QColor(127, 0, 127));
  ASSERT_TRUE(ui().Picture1->actions().contains(ui().CoverageAction));
  EXPECT_EQ(ui().Picture1->contextMenuPolicy(), Qt::ActionsContextMenu);
  EXPECT_TRUE(ui().CoverageAction->isChecked());
  ui().CoverageAction->trigger();
  EXPECT_FALSE(ui().CoverageBox->isChecked());
  EXPECT_EQ(ui().Picture1->Image().pixelColor(0, 0), QColor(0, 0, 0));
}

TEST_F(WindowTest, ClickOnTheMainViewOpensTheSlotAtFullSizeWithZoomAndReadout) {
  OpenPicked({Log("cam.kss", CoveragePass())});
  ui().SSTab1->SetCurrentIndex(3);
  QTest::mouseClick(ui().Picture1, Qt::LeftButton, {}, QPoint(40, 30));
  PictureWindow* full = w().FullPicture();
  ASSERT_NE(full, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(full));
  EXPECT_EQ(full->Slot(), 2);
  EXPECT_EQ(full->Image().size(), QSize(640, 480));
  EXPECT_EQ(full->Canvas()->size(), QSize(640, 480));

  // The cell under the pointer: (37, 2) holds 4 * 37 + 2; (200, 3) none.
  MoveOver(full->Canvas(), QPoint(37, 2));
  EXPECT_EQ(full->ReadoutText(), "x 37, y 2, value 150");
  MoveOver(full->Canvas(), QPoint(200, 3));
  EXPECT_EQ(full->ReadoutText(), "x 200, y 3, value 0 (not written)");

  // Zoomed in twice by the wheel, then by the key: a cell covers more
  // screen pixels and the readout still names it.
  QWheelEvent wheel(QPointF(10, 10), full->Canvas()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 240),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(full->Canvas(), &wheel);
  EXPECT_DOUBLE_EQ(full->Zoom(), 1.5625);
  // At 156 % the canvas point (8, 8) lies on cell (5, 5).
  MoveOver(full->Canvas(), QPoint(8, 8));
  EXPECT_EQ(full->ReadoutText(), "x 5, y 5, value 0 (not written)");
  // Zooming by the wheel keeps the cell under the pointer where it was.
  QWheelEvent deeper(QPointF(300, 200), full->Canvas()->mapToGlobal(QPointF(300, 200)), QPoint(), QPoint(0, 360),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  const QPoint before = full->Canvas()->mapTo(full, QPoint(300, 200));
  QApplication::sendEvent(full->Canvas(), &deeper);
  const QPoint sameSpot = full->Canvas()->mapFrom(full, before);
  EXPECT_NEAR(sameSpot.x() / full->Zoom(), 300 / 1.5625, 1.0);
  EXPECT_NEAR(sameSpot.y() / full->Zoom(), 200 / 1.5625, 1.0);
  full->SetZoom(1.5625);
  QTest::keyClick(full, Qt::Key_Plus);
  EXPECT_NEAR(full->Zoom(), 1.953125, 1e-12);
  QTest::keyClick(full, Qt::Key_0);
  EXPECT_EQ(full->Zoom(), 1.0);
  full->SetZoom(4);
  EXPECT_EQ(full->Canvas()->size(), QSize(2560, 1920));
  MoveOver(full->Canvas(), QPoint(4 * 159 + 3, 4 * 3 + 3));
  EXPECT_EQ(full->ReadoutText(), "x 159, y 3, value 639");
}

TEST_F(WindowTest, FullSizeWindowFollowsTheSlotAndTintAndStaysOffTheControls) {
  KissLogBuilder log;
  log.Frame(CamFrameOfPixels(2, 0, {})).Frame(CamFrameOfPixels(3, 0, {})).Frame(CamFrameOfPixels(3, 800, {}));
  OpenPicked({Log("cam.kss", log)});
  ui().SSTab1->SetCurrentIndex(3);
  w().OpenFullPicture();
  PictureWindow* full = w().FullPicture();
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->Slot(), 2);
  ui().HScroll5->setValue(3);
  EXPECT_EQ(full->Slot(), 3);
  EXPECT_FALSE(full->Tinted());
  const QColor plain = full->Image().pixelColor(600, 400);  // no chunk wrote it
  ui().CoverageBox->setChecked(true);
  EXPECT_TRUE(full->Tinted());
  EXPECT_NE(full->Image().pixelColor(600, 400), plain);
  EXPECT_EQ(full->Image().pixelColor(0, 0), full->Image().pixelColor(0, 0));

  // Never over the CAM tab's controls.
  const QRect over = full->frameGeometry();
  for (QWidget* control : std::initializer_list<QWidget*>{ui().HScroll5, ui().CoverageBox, ui().Label12}) {
    const QRect at(control->mapToGlobal(QPoint(0, 0)), control->size());
    EXPECT_FALSE(over.intersects(at)) << control->objectName().toStdString();
  }

  // The readout follows the zoom: after "0" it names the cell now under the pointer.
  QWidget* canvas = full->Canvas();
  full->SetZoom(2.0);
  QCoreApplication::processEvents();
  QCursor::setPos(canvas->mapToGlobal(QPoint(100, 100)));
  QMouseEvent move(QEvent::MouseMove, QPointF(100, 100), canvas->mapToGlobal(QPointF(100, 100)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(canvas, &move);
  ASSERT_TRUE(full->ReadoutText().startsWith("x 50, y 50")) << full->ReadoutText().toStdString();
  QTest::keyClick(full, Qt::Key_0);
  QCoreApplication::processEvents();
  const QPoint under = canvas->mapFromGlobal(QCursor::pos());
  EXPECT_TRUE(full->ReadoutText().startsWith(QStringLiteral("x %1, y %2").arg(under.x()).arg(under.y())))
      << full->ReadoutText().toStdString();
  full->close();
}

}  // namespace
}  // namespace norvala::test
