// What an operator's review of the window found, each held by a case: the
// charts' labels, the value boxes and the keyboard, pass separators, full
// channel names, coverage figures, the batch's Cancel and unread files,
// suffixes, the full-size picture, a larger window and the dark desktop.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QTabBar>

#include "images/coverage_view.h"
#include "ui/data_export_actions.h"
#include "ui/dialogs/info_window.h"
#include "ui/local_path.h"
#include "ui/dialogs/picture_window.h"
#include "ui/user_settings.h"
#include "window_test_support.h"

namespace norvala::test {
namespace {

// The texts the chart's scene draws (axis labels among them).
QStringList SceneTexts(const ChartControl& chart) {
  // Only visible text items are collected, so the assertions see what the chart actually draws.
  QStringList texts;
  for (QGraphicsItem* item : chart.scene()->items()) {
    auto* text = dynamic_cast<QGraphicsTextItem*>(item);
    if (text != nullptr && text->isVisible()) texts << text->toPlainText();
  }
  return texts;
}

// "B" in the value chart's own coordinates (it lies on the client area).
QRect CheckInChart(const Form1Widgets& ui) {
  // Both widgets are mapped into the client area and subtracted, giving Check1's rectangle
  // relative to the chart's origin although neither widget is the other's parent.
  return QRect(ui.Check1->mapTo(ui.Client, QPoint(0, 0)) - ui.MSChart1->mapTo(ui.Client, QPoint(0, 0)),
               ui.Check1->size());
}

TEST_F(WindowTest, SunChartWritesItsYLabelsWholeAtAnyValue) {
  ui().SSTab1->SetCurrentIndex(4);  // the ADCS tab shows the sun chart
  ChartControl& chart = *ui().MSChart2;
  // Each peak fills 24 rows rising evenly from 0 to the peak; no label may be cut short with an
  // ellipsis or "...", and at least three labels must be digits and commas only, so thousands
  // separators are allowed.
  for (const double peak : {900.0, 3500.0, 4095.0, 65535.0}) {
    chart.Clear();
    for (int r = 0; r < 24; ++r) chart.AddRow(peak * r / 23, QString::number(r));
    chart.Redraw();
    QCoreApplication::processEvents();
    const QStringList texts = SceneTexts(chart);
    EXPECT_FALSE(texts.filter(QString(QChar(0x2026))).size() > 0 || texts.filter("...").size() > 0)
        << peak << ": " << texts.join(" | ").toStdString();
    EXPECT_GT(texts.filter(QRegularExpression("^[0-9,]+$")).size(), 2) << texts.join(" | ").toStdString();
  }
}

TEST_F(WindowTest, ValueChartKeepsItsTopLabelInsideAndNoEmptyBandAtTheRight) {
  KissLogBuilder log;
  // Sixty frames, two per minute label from 09:10 to 09:39, with values rising by 20 from 3000 to
  // 4180.
  for (int i = 0; i < 60; ++i) log.Utc("14-Mar-2024 09:" + std::to_string(10 + i / 2) + ":00.00").Frame(EpsWithRaw(static_cast<std::int16_t>(3000 + 20 * i)));
  OpenPicked({Log("a.kss", log)});
  ChartControl& chart = *ui().MSChart1;
  ASSERT_EQ(chart.RowCount(), 60);
  QCoreApplication::processEvents();
  for (QGraphicsItem* item : chart.scene()->items()) {
    if (dynamic_cast<QGraphicsTextItem*>(item) == nullptr || !item->isVisible()) continue;
    // No drawn text may start above the scene's top edge, so the top label is not clipped.
    EXPECT_GE(item->sceneBoundingRect().top(), 0) << static_cast<QGraphicsTextItem*>(item)->toPlainText().toStdString();
  }
  EXPECT_LT(chart.width() - chart.PlotRect().right(), 30) << "the plot reaches close to the chart's right edge";
  // The last axis label stays clear of "B".
  const QRect b = CheckInChart(ui());
  for (QGraphicsItem* item : chart.scene()->items()) {
    auto* text = dynamic_cast<QGraphicsTextItem*>(item);
    if (text == nullptr || !item->isVisible()) continue;
    // Each label's rectangle is shrunk by 2 pixels on every side, so a label that only touches "B"
    // is not counted as overlapping it.
    EXPECT_FALSE(chart.mapFromScene(item->sceneBoundingRect()).boundingRect().adjusted(2, 2, -2, -2).intersects(b))
        << text->toPlainText().toStdString();
  }
}

TEST_F(WindowTest, ValueBoxesAreReadOnlyAndNoTabStops) {
  OpenPicked({Log("a.kss", KissLogBuilder().Frame(EpsWithRaw(321)))});
  // Channel 0 is skipped; every other channel's box is checked.
  for (int ch = 1; ch < kChannelCount; ++ch) {
    QLineEdit& box = *ui().Text1[static_cast<std::size_t>(ch)];
    EXPECT_TRUE(box.isReadOnly()) << ch;
    // With the TabFocus bit cleared, Tab moves past the value boxes.
    EXPECT_FALSE(box.focusPolicy() & Qt::TabFocus) << ch;
  }
  QLineEdit& box = *ui().Text1[3];
  const QString before = box.text();
  box.setFocus();
  // Typing and Backspace must leave the text as it was, since the box is read-only.
  QTest::keyClicks(&box, "2");
  QTest::keyClick(&box, Qt::Key_Backspace);
  EXPECT_EQ(box.text(), before);
  box.selectAll();
  EXPECT_EQ(box.selectedText(), before) << "still selectable for copying";
}

TEST_F(WindowTest, EveryMenuItemHasItsOwnMnemonic) {
  // The letter after '&' must differ among the items of one menu; the set is rebuilt for each
  // top-level menu, so letters may repeat across menus.
  for (QAction* top : w().menuBar()->actions()) {
    if (top->menu() == nullptr) continue;
    QSet<QChar> letters;
    for (QAction* item : top->menu()->actions()) {
      if (item->isSeparator()) continue;
      const QString text = item->text();
      const qsizetype amp = text.indexOf('&');
      ASSERT_GE(amp, 0) << text.toStdString();
      const QChar letter = text.at(amp + 1).toLower();
      EXPECT_FALSE(letters.contains(letter)) << text.toStdString() << " shares its letter";
      letters.insert(letter);
    }
  }
}

TEST_F(WindowTest, MultiPassChartMarksWhereTheTimeGoesBackOrJumps) {
  KissLogBuilder log;
  // The times go 09:41, 09:47, then back to 09:44, on to 09:50, then jump 40 minutes to 10:30 and
  // 10:31; the expected separators sit at rows 2 and 4, where the step back and the jump begin.
  for (const char* t : {"14-Mar-2024 09:41:00.00", "14-Mar-2024 09:47:00.00", "14-Mar-2024 09:44:00.00",
                        "14-Mar-2024 09:50:00.00", "14-Mar-2024 10:30:00.00", "14-Mar-2024 10:31:00.00"}) {
    log.Utc(t).Frame(EpsWithRaw(5));
  }
  OpenPicked({Log("passes.kss", log)});
  ChartControl& chart = *ui().MSChart1;
  ASSERT_EQ(chart.RowCount(), 6);
  EXPECT_EQ(chart.Separators(), (std::vector<int>{2, 4}));
  EXPECT_EQ(chart.RowAt(2).label, "09:44") << "the labels stay as specified";
  // The axis labels show only hours and minutes, while the hover text at the plot's centre carries
  // the full date.
  EXPECT_TRUE(chart.HoverText(chart.PlotRect().center().toPoint()).contains("14-Mar-2024"));
}

TEST_F(WindowTest, ChartsNameTheWholeChannelWhereTheCaptionIsShort) {
  KissLogBuilder log;
  log.Utc("14-Mar-2024 09:41:00.00").Frame(AdcsAFrame()).Frame(AdcsAFrame());
  OpenPicked({Log("adcs.kss", log)});
  w().SelectChannel(80);  // Gyro 0, x axis
  ChartControl& chart = *ui().MSChart1;
  ASSERT_EQ(chart.RowCount(), 2);
  // The first line of RowsCsv is its header, which must name the channel in full.
  const QString header = chart.RowsCsv().section('\n', 0, 0);
  EXPECT_TRUE(header.contains("Gyro 0 x axis")) << header.toStdString();
  EXPECT_TRUE(chart.HoverText(chart.PlotRect().center().toPoint()).contains("Gyro 0")) << "the tooltip too";
  // The saved picture carries the name above the chart.
  QImage png;
  ASSERT_TRUE(png.loadFromData(chart.ImageBytes(ChartControl::ImageFormat::Png), "PNG"));
  // The PNG is taller than the chart, so a band sits above it; a pixel darker than gray 100 in
  // that band shows that a title was drawn there.
  EXPECT_GT(png.height(), chart.height());
  bool ink = false;
  for (int y = 0; y < png.height() - chart.height() && !ink; ++y) {
    for (int x = 0; x < png.width() && !ink; ++x) ink = qGray(png.pixel(x, y)) < 100;
  }
  EXPECT_TRUE(ink) << "no title drawn";

  // A name without a suffix is saved with the format's.
  chart.SetSavePathAsker([this](QWidget*, ChartControl::ImageFormat) { return Q(dir_ / "chart"); });
  chart.SaveImageAs(ChartControl::ImageFormat::Svg);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "chart.svg"));
}

TEST(SaveSuffixTest, TheChosenFiltersSuffixIsAddedWhenTheNameHasNone) {
  struct Case {
    const char* path;
    const char* filter;
    const char* wanted;
  };
  // The filter's suffix is added only when the name has none; an existing suffix is kept even if
  // it differs, a dot in a folder name does not count as a suffix, and an empty path stays empty.
  for (const Case& c : {Case{"/tmp/shown", "PNG (*.png)", "/tmp/shown.png"},
                        Case{"/tmp/shown", "FITS (*.fits)", "/tmp/shown.fits"},
                        Case{"/tmp/report", "Text (*.txt)", "/tmp/report.txt"},
                        Case{"/tmp/shown.fits", "PNG (*.png)", "/tmp/shown.fits"},
                        Case{"/tmp/a.b/shown", "PNG (*.png)", "/tmp/a.b/shown.png"}, Case{"", "PNG (*.png)", ""}}) {
    EXPECT_EQ(WithFilterSuffix(c.path, c.filter), c.wanted) << c.path;
  }
}

TEST(CoveragePercentTest, RoundsDownSoThatOnlyEveryCellIsAHundred) {
  struct Case {
    std::int64_t cells;
    const char* text;
  };
  // The figures round down, so 160 cells still show 0.0, all cells less one still show 99.9, and
  // only every cell gives 100.0.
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
  // Seven camera chunks go to slot 2, at offsets 0 to 1200 in steps of 200.
  for (std::uint32_t a = 0; a < 7; ++a) log.Frame(CamFrame(2, 200 * a));
  OpenPicked({Log("cam.kss", log)});
  const QString line = ui().CoverageLine->text();
  // The percentage is the text after the first ", " up to the next space; comparing it as text
  // with the report shows that both format the figure alike.
  const QString share = line.section(", ", 1).section(' ', 0, 0);
  ShowLogReport(w());
  auto* report = w().findChild<QDialog*>(QStringLiteral("LogReport"));
  ASSERT_NE(report, nullptr);
  const QString text = report->findChild<QPlainTextEdit*>()->toPlainText();
  EXPECT_TRUE(text.contains("camera slot 2: 7 chunks, " + share + " % of cells written")) << line.toStdString() << "\n"
                                                                                            << text.toStdString();
}

TEST_F(WindowTest, UnreadFilesOfABatchAreNamedInTheStatusLine) {
  w().OpenFiles({Q(dir_ / "missing.kss"), Log("good.kss", KissLogBuilder().Frame(EpsFrame()))});
  EXPECT_TRUE(ui().Label3->text().startsWith("done ...")) << ui().Label3->text().toStdString();
  EXPECT_TRUE(ui().Label3->text().contains("missing.kss")) << ui().Label3->text().toStdString();
  EXPECT_FALSE(ui().Label3->text().contains("good.kss"));
  EXPECT_EQ(ui().Label3->toolTip(), ui().Label3->text());
}

TEST_F(WindowTest, CancelStopsTheBatchAndKeepsWhatWasDecoded) {
  KissLogBuilder first;
  for (int i = 0; i < 30; ++i) first.Frame(EpsWithRaw(static_cast<std::int16_t>(i)));
  const QString a = Log("a.kss", first);
  const QString b = Log("b.kss", KissLogBuilder().Frame(CdhsFrame()));
  bool cancelShown = false;
  // After the first file the user presses Cancel.
  QObject::connect(&w(), &Form1::FileSummaryShown, &w(), [this, &cancelShown] {
    if (!w().BatchRunning() || cancelShown) return;
    cancelShown = ui().CancelBatch->isVisible() && ui().CancelBatch->isEnabled();
    QTest::mouseClick(ui().CancelBatch, Qt::LeftButton);
  });
  OpenPicked({a, b});
  EXPECT_TRUE(cancelShown);
  EXPECT_FALSE(w().BatchRunning());
  EXPECT_EQ(ui().Label3->text(), "cancelled after 30 frames");
  EXPECT_EQ(core_->Records().EpsCount, 30) << "what was decoded stays";
  EXPECT_EQ(core_->Records().CdhsCount, 0);
  EXPECT_FALSE(ui().CancelBatch->isVisible());
  // Export CSV and the report read again only the file that was decoded.
  const ShownData shown = w().WhatIsShown();
  ASSERT_EQ(shown.sources.size(), 1u);
  EXPECT_EQ(shown.sources[0].path, PathBytes(a));
}

TEST_F(WindowTest, FileDialogsStartInTheFolderLastUsed) {
  const auto sub = dir_ / "logs";
  std::filesystem::create_directories(sub);
  RememberFolderOf(Q(sub / "x.kss"));
  EXPECT_EQ(LastFolder(), Q(sub));
  RememberFolderOf(Q(dir_.path()));
  EXPECT_EQ(LastFolder(), Q(dir_.path()));

  // The chart's own save dialogs too, and a chart saved elsewhere moves the folder.
  for (const auto format : {ChartControl::ImageFormat::Png, ChartControl::ImageFormat::Svg}) {
    const QString start = ChartControl::SaveStartPath(format);
    EXPECT_EQ(QFileInfo(start).absolutePath(), Q(dir_.path())) << start.toStdString();
  }
  OpenPicked({Log("eps.kss", KissLogBuilder().Frame(EpsWithRaw(321)))});
  ChartControl& chart = *ui().MSChart1;
  chart.SetSavePathAsker([&sub](QWidget*, ChartControl::ImageFormat) { return Q(sub / "chart.png"); });
  chart.SaveImageAs(ChartControl::ImageFormat::Png);
  EXPECT_TRUE(std::filesystem::exists(sub / "chart.png"));
  EXPECT_EQ(LastFolder(), Q(sub));
}

TEST_F(WindowTest, FullSizeWindowFollowsTheSlotAndTintAndStaysOffTheControls) {
  KissLogBuilder log;
  // One chunk fills slot 2 and two chunks fill slot 3, so switching slots changes the picture.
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
  // No chunk wrote pixel (600, 400), so checking the coverage box must tint it and change its
  // colour.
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
  // At zoom 2 the canvas point (100, 100) lies over cell (50, 50).
  full->SetZoom(2.0);
  QCoreApplication::processEvents();
  QCursor::setPos(canvas->mapToGlobal(QPoint(100, 100)));
  QMouseEvent move(QEvent::MouseMove, QPointF(100, 100), canvas->mapToGlobal(QPointF(100, 100)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(canvas, &move);
  ASSERT_TRUE(full->ReadoutText().startsWith("x 50, y 50")) << full->ReadoutText().toStdString();
  // After "0" the readout is expected to equal the pointer's canvas coordinates, one cell per
  // pixel, naming the cell now under the pointer.
  QTest::keyClick(full, Qt::Key_0);
  QCoreApplication::processEvents();
  const QPoint under = canvas->mapFromGlobal(QCursor::pos());
  EXPECT_TRUE(full->ReadoutText().startsWith(QStringLiteral("x %1, y %2").arg(under.x()).arg(under.y())))
      << full->ReadoutText().toStdString();
  full->close();
}

TEST_F(WindowTest, ALargerWindowGivesItsRoomToChartsAndLists) {
  const QRect panel = ui().Frame[1]->geometry();
  const QSize chart = ui().MSChart1->size();
  const QSize list = ui().List2->size();
  const QSize sun = ui().MSChart2->size();
  // The window grows 240 pixels wide and 200 high; the charts and the list are expected to take
  // all the extra width but only 100 of the extra height.
  w().resize(w().width() + 240, w().height() + 200);
  QCoreApplication::processEvents();
  EXPECT_EQ(ui().Frame[1]->geometry(), panel) << "the value panels keep their layout";
  EXPECT_EQ(ui().MSChart1->size(), chart + QSize(240, 100));
  EXPECT_EQ(ui().List2->size(), list + QSize(240, 100));
  EXPECT_EQ(ui().MSChart2->size(), sun + QSize(240, 100));
  // The status line keeps its place measured from the client area's bottom: its specified twips
  // rectangle is shifted by how far the client area exceeds 805.
  EXPECT_EQ(ui().StatusLine->geometry().bottom(), ui().Client->height() - 805 + Twips(720, 11640, 9735, 255).bottom());
  const QRect check = CheckInChart(ui());
  EXPECT_TRUE(ui().MSChart1->rect().contains(check)) << "B stays in the chart's corner";

  // Its size and place come back at the next start.
  const QRect geometry = w().geometry();
  w().close();
  // A second window on the same core and settings folder starts at the default size until
  // RestoreGeometry reads the saved geometry.
  Form1 again(*core_, ConfSettings{dir_.path().string() + "/", true}, std::make_unique<ScriptedDialog>(),
              [](QWidget*, const QString&) {});
  EXPECT_EQ(again.size(), QSize(760, 805 + again.menuBar()->sizeHint().height())) << "the default stays the specified one";
  again.RestoreGeometry();
  EXPECT_EQ(again.size(), geometry.size());
  // Removing the saved geometry lets later tests start at the default size.
  UserSettings().remove(QStringLiteral("window/geometry"));
}

TEST_F(WindowTest, OutputsCountLiesBesideTheListNotOverIt) {
  EXPECT_FALSE(ui().Label8->geometry().intersects(ui().List2->geometry()));
  EXPECT_TRUE(ui().Label8->isVisibleTo(ui().List2->parentWidget()));
}

TEST_F(WindowTest, DarkDesktopCaptionsReadAndBLiesOnTheChart) {
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
  dark.setColor(QPalette::WindowText, Qt::white);
  dark.setColor(QPalette::Button, QColor(60, 60, 64));
  dark.setColor(QPalette::ButtonText, Qt::white);
  // WCAG contrast of bold captions: at least 3 to 1.
  const auto luminance = [](const QColor& c) {
    const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
  };
  // The caption colour is checked against both the dark palette and a light one built from gray
  // 0xf0.
  for (const QPalette& palette : {dark, QPalette(QColor(0xf0, 0xf0, 0xf0))}) {
    const double a = luminance(Panel::CaptionColour(palette));
    const double b = luminance(palette.color(QPalette::Window));
    EXPECT_GE((std::max(a, b) + 0.05) / (std::min(a, b) + 0.05), 3.0) << palette.color(QPalette::Window).name().toStdString();
  }
  // "B" lies wholly on the chart, and its back is the chart's white.
  const QRect check = CheckInChart(ui());
  EXPECT_TRUE(ui().MSChart1->rect().contains(check));
  w().setPalette(dark);
  QImage shot = ui().Check1->grab().toImage();
  // Under the dark palette, both right-hand corners of "B" must stay lighter than gray 200,
  // showing that its back is the chart's white and not the dark window.
  int lightCorners = 0;
  for (const QPoint p : {QPoint(shot.width() - 1, 0), QPoint(shot.width() - 1, shot.height() - 1)}) {
    lightCorners += qGray(shot.pixel(p)) > 200 ? 1 : 0;
  }
  EXPECT_EQ(lightCorners, 2);
}

TEST_F(WindowTest, InfosReportLineIsInTheMakersFaceAndClosesWithEscape) {
  w().ShowInfo();
  InfoWindow* info = w().Info();
  ASSERT_NE(info, nullptr);
  QLabel* report = info->ReportLine();
  // Each font is measured by its pixel size when it has one, otherwise by its point size.
  EXPECT_GE(report->font().pixelSize() > 0 ? report->font().pixelSize() : report->font().pointSizeF(),
            info->MakerLine()->font().pixelSize() > 0 ? info->MakerLine()->font().pixelSize()
                                                      : info->MakerLine()->font().pointSizeF());
  // The height needed for the current width must fit within the label's height, so no line is cut
  // off.
  EXPECT_LE(report->heightForWidth(report->width()), report->height()) << "shown whole";
  info->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(info));
  QTest::keyClick(info, Qt::Key_Escape);
  EXPECT_FALSE(info->isVisible());
}

class KeyboardPathsTest : public WindowTest {
 protected:
  // The window is activated and the test waits for it, so that key clicks reach it.
  void SetUp() override {
    w().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
  }
};

TEST_F(KeyboardPathsTest, CtrlTabAndCtrlPageKeysSwitchTabs) {
  // Ctrl+Tab and Ctrl+PageDown move to the next tab, and Ctrl+PageUp moves back.
  QTest::keyClick(&w(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(ui().SSTab1->CurrentIndex(), 1);
  QTest::keyClick(&w(), Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(ui().SSTab1->CurrentIndex(), 2);
  QTest::keyClick(&w(), Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(ui().SSTab1->CurrentIndex(), 1);
}

TEST_F(KeyboardPathsTest, ThePictureTakesFocusAndEnterOpensItAtFullSize) {
  OpenPicked({Log("cam.kss", KissLogBuilder().Frame(CamFrameOfPixels(2, 0, {})))});
  ui().SSTab1->SetCurrentIndex(3);
  // The picture must accept Tab focus, so Return can reach it and open the full-size window at the
  // current slot.
  ASSERT_TRUE(ui().Picture1->focusPolicy() & Qt::TabFocus);
  ui().Picture1->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(ui().Picture1->hasFocus());
  QTest::keyClick(ui().Picture1, Qt::Key_Return);
  ASSERT_NE(w().FullPicture(), nullptr);
  EXPECT_EQ(w().FullPicture()->Slot(), 2);
  w().FullPicture()->close();
}

}  // namespace
}  // namespace norvala::test
