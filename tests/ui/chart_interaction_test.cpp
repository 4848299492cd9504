// The value chart beyond the old control: zoom, pan and reset, the row
// under the pointer, a second channel on its own axis, the chart saved as a
// picture and its rows copied as CSV.

#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QClipboard>
#include <QHelpEvent>
#include <QLegend>
#include <QLineSeries>
#include <QMenu>
#include <QSvgRenderer>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include "core/decode/export_names.h"
#include "window_test_support.h"

namespace norvala::test {
namespace {

class ChartTest : public WindowTest {
 protected:
  // `count` EPS records, one minute apart, channel 3 rising; channel 3 shown.
  void OpenRecords(int count) {
    KissLogBuilder log;
    for (int i = 0; i < count; ++i) {
      log.Utc(QStringLiteral("15-Nov-2014 10:%1:00.00").arg(i, 2, 10, QLatin1Char('0')).toStdString());
      log.Frame(EpsWithRaw(static_cast<std::int16_t>(100 + 10 * i)));
    }
    OpenPicked({Log("eps.kss", log)});
    w().SelectChannel(3);
    QCoreApplication::processEvents();
  }
  ChartControl& chart() { return *ui().MSChart1; }
  QWidget* port() { return chart().viewport(); }
  // The view position of a row's bar or point, half way up the plot.
  QPoint PlaceOfRow(int row) {
    const QRectF plot = chart().PlotRect();
    const auto [lo, hi] = chart().XRange();
    return QPointF(plot.left() + (row - lo) / (hi - lo) * plot.width(), plot.center().y()).toPoint();
  }
  // The ranges the chart's axes really show.
  static ChartControl::Range AxisRange(QChart* c, Qt::Orientation o, Qt::Alignment side = Qt::AlignLeft) {
    for (QAbstractAxis* a : c->axes(o)) {
      auto* axis = qobject_cast<QValueAxis*>(a);
      if (axis != nullptr && (o == Qt::Horizontal || axis->alignment() == side)) return {axis->min(), axis->max()};
    }
    return {0, 0};
  }
  void Wheel(QPoint at, int notches) {
    QWheelEvent wheel(at, port()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(port(), &wheel);
  }
  QStringList YLabels() {
    auto* y = qobject_cast<QCategoryAxis*>(chart().chart()->axes(Qt::Vertical).value(0));
    return y != nullptr ? y->categoriesLabels() : QStringList();
  }
};

TEST_F(ChartTest, WheelRubberBandAndPanChangeTheRangesAndDoubleClickRestoresThem) {
  OpenRecords(40);
  ASSERT_EQ(chart().RowCount(), 40);
  const auto fullX = chart().XRange();
  const auto fullY = chart().YRange();
  const std::vector<int> fullLabels = chart().LabelledRows();
  const QStringList fullYLabels = YLabels();
  EXPECT_EQ(fullX, (ChartControl::Range{-0.5, 39.5}));
  EXPECT_EQ(AxisRange(chart().chart(), Qt::Horizontal), fullX);
  EXPECT_FALSE(chart().Zoomed());

  // Two notches at row 10: the x range shrinks about row 10, y stays.
  Wheel(PlaceOfRow(10), 2);
  const auto x = chart().XRange();
  EXPECT_TRUE(chart().Zoomed());
  EXPECT_NEAR(x.second - x.first, 40 / 1.5625, 0.1);
  EXPECT_LT(x.first, 10);
  EXPECT_GT(x.second, 10);
  EXPECT_NEAR((10 - x.first) / (x.second - x.first), (10 - fullX.first) / (fullX.second - fullX.first), 0.03);
  EXPECT_EQ(AxisRange(chart().chart(), Qt::Horizontal), x);
  EXPECT_EQ(chart().YRange(), fullY);
  // Labels now only for rows in sight.
  for (int row : chart().LabelledRows()) EXPECT_TRUE(row >= x.first && row <= x.second) << row;

  QTest::mouseDClick(port(), Qt::LeftButton, {}, PlaceOfRow(20));
  EXPECT_FALSE(chart().Zoomed());
  EXPECT_EQ(AxisRange(chart().chart(), Qt::Horizontal), fullX);
  EXPECT_EQ(AxisRange(chart().chart(), Qt::Vertical), fullY);
  EXPECT_EQ(chart().LabelledRows(), fullLabels);
  EXPECT_EQ(YLabels(), fullYLabels);

  // A rubber band from row 5 to row 15 over the middle half of the plot.
  const QRectF plot = chart().PlotRect();
  const QPoint from(PlaceOfRow(5).x(), static_cast<int>(plot.top() + plot.height() / 4));
  const QPoint to(PlaceOfRow(15).x(), static_cast<int>(plot.top() + plot.height() * 3 / 4));
  QTest::mousePress(port(), Qt::LeftButton, {}, from);
  QTest::mouseMove(port(), to);
  QTest::mouseRelease(port(), Qt::LeftButton, {}, to);
  const auto bx = chart().XRange();
  const auto by = chart().YRange();
  EXPECT_NEAR(bx.first, 5, 0.2);
  EXPECT_NEAR(bx.second, 15, 0.2);
  const double quarter = (fullY.second - fullY.first) / 4;
  EXPECT_NEAR(by.first, fullY.first + quarter, quarter / 10);
  EXPECT_NEAR(by.second, fullY.second - quarter, quarter / 10);
  EXPECT_EQ(AxisRange(chart().chart(), Qt::Vertical), by);

  // Shift+drag to the right shows earlier rows, as wide as before.
  const QPoint start = PlaceOfRow(10);
  const QPoint end = PlaceOfRow(12);
  QTest::mousePress(port(), Qt::LeftButton, Qt::ShiftModifier, start);
  QTest::mouseMove(port(), end);
  QTest::mouseRelease(port(), Qt::LeftButton, Qt::ShiftModifier, end);
  EXPECT_NEAR(chart().XRange().first, bx.first - 2, 0.2);
  EXPECT_NEAR(chart().XRange().second - chart().XRange().first, bx.second - bx.first, 1e-9);

  // The keys: Home shows everything, "+" zooms about the middle.
  chart().setFocus();
  QTest::keyClick(&chart(), Qt::Key_Home);
  EXPECT_EQ(chart().XRange(), fullX);
  EXPECT_EQ(chart().YRange(), fullY);
  QTest::keyClick(&chart(), Qt::Key_Plus);
  EXPECT_NEAR(chart().XRange().second - chart().XRange().first, 40 / 1.25, 0.1);
}

TEST_F(ChartTest, ZoomStaysInsideTheRows) {
  OpenRecords(10);
  // Far out: never wider than all rows; far in: never narrower than two.
  Wheel(PlaceOfRow(0), -5);
  EXPECT_FALSE(chart().Zoomed());
  EXPECT_EQ(chart().XRange(), (ChartControl::Range{-0.5, 9.5}));
  Wheel(PlaceOfRow(9), 30);
  const auto x = chart().XRange();
  EXPECT_NEAR(x.second - x.first, 2, 1e-9);
  EXPECT_LE(x.second, 9.5);
  EXPECT_GE(x.first, -0.5);
}

TEST_F(ChartTest, HoverNamesTheRecordItsWholeTimeAndValue) {
  OpenRecords(12);
  const double value = *core_->Records().ChannelValue(3, 8);
  // The channel by its full name (panel, caption and unit).
  const QString expected = QStringLiteral("Record 8\n15-Nov-2014 10:07:00.00 UTC\n%1: %2")
                               .arg(QString::fromStdString(ChannelExportName(3)))
                               .arg(QString::number(value, 'g', 15));
  EXPECT_EQ(chart().HoverText(PlaceOfRow(7)), expected);
  // Outside the plot the chart's own tooltip stays.
  EXPECT_EQ(chart().HoverText(QPoint(1, 1)), QString());

  QHelpEvent help(QEvent::ToolTip, PlaceOfRow(7), port()->mapToGlobal(PlaceOfRow(7)));
  QApplication::sendEvent(port(), &help);
  EXPECT_EQ(QToolTip::text(), expected);
}

TEST_F(ChartTest, CtrlClickOverlaysASecondChannelOnItsOwnAxisAndAPlainClickRemovesIt) {
  OpenRecords(6);
  ui().SSTab1->SetCurrentIndex(0);
  QTest::mouseClick(ui().Option1[4], Qt::LeftButton, Qt::ControlModifier, QPoint(5, 8));
  EXPECT_EQ(w().OverlaidChannel(), 4);
  EXPECT_EQ(w().SelectedChannel(), 3);
  EXPECT_TRUE(ui().Option1[3]->isChecked());
  EXPECT_FALSE(ui().Option1[4]->isChecked());
  QChart* c = chart().chart();
  ASSERT_EQ(c->series().size(), 2);
  QAbstractSeries* second = c->series().at(1);
  ASSERT_EQ(second->attachedAxes().size(), 2);
  QAbstractAxis* right = nullptr;
  for (QAbstractAxis* a : second->attachedAxes()) {
    if (a->orientation() == Qt::Vertical) right = a;
  }
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(right->alignment(), Qt::AlignRight);
  EXPECT_FALSE(c->series().at(0)->attachedAxes().contains(right));
  // The second series holds channel 4's value of each record.
  auto* line = qobject_cast<QLineSeries*>(second);
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(line->count(), 6);
  for (int r = 0; r < 6; ++r) EXPECT_EQ(line->at(r).y(), *core_->Records().ChannelValue(4, r + 1));
  EXPECT_TRUE(c->legend()->isVisible());

  // A channel of another kind cannot lie over EPS records.
  QTest::mouseClick(ui().Option1[60], Qt::LeftButton, Qt::ControlModifier, QPoint(5, 8));
  EXPECT_EQ(w().OverlaidChannel(), 4);
  EXPECT_FALSE(ui().Option1[60]->isChecked());
  EXPECT_TRUE(ui().Label3->text().contains("same packet kind"));

  QTest::mouseClick(ui().Option1[3], Qt::LeftButton, {}, QPoint(5, 8));
  EXPECT_EQ(w().OverlaidChannel(), 0);
  EXPECT_EQ(c->series().size(), 1);
  EXPECT_EQ(c->axes(Qt::Vertical).size(), 1);
  EXPECT_FALSE(c->legend()->isVisible());
}

TEST_F(ChartTest, CsvCopyGivesTheChartRows) {
  // A time text with a comma and a quote is quoted; a record before any
  // timestamp has an empty time.
  KissLogBuilder log;
  log.Frame(EpsWithRaw(100));
  log.Utc("15-Nov-2014 10:23:45.67").Frame(EpsWithRaw(200));
  log.Timestamp("a,\"b\"").Frame(EpsWithRaw(300));
  OpenPicked({Log("eps.kss", log)});
  w().SelectChannel(3);
  const QString utc = Latin1(*core_->Records().UtcText(RecordKind::Eps, 3));
  ASSERT_TRUE(utc.contains(',')) << utc.toStdString();
  QString quoted = utc;
  quoted.replace("\"", "\"\"");
  const auto v = [this](int channel, int r) { return QString::number(*core_->Records().ChannelValue(channel, r), 'g', 15); };
  const QString caption = QString::fromStdString(ChannelExportName(3));
  QString expected = QStringLiteral("record,time,%1\n").arg(caption);
  expected += QStringLiteral("1,,%1\n").arg(v(3, 1));
  expected += QStringLiteral("2,15-Nov-2014 10:23:45.67 UTC,%1\n").arg(v(3, 2));
  // The time text starts with the stamp's command byte, a TAB: an apostrophe first, as in every CSV.
  ASSERT_TRUE(utc.startsWith('\t'));
  expected += QStringLiteral("3,\"'%1\",%2\n").arg(quoted, v(3, 3));

  std::unique_ptr<QMenu> menu(chart().MakeContextMenu(nullptr));
  for (QAction* a : menu->actions()) {
    if (a->text().contains("CSV")) a->trigger();
  }
  EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
  EXPECT_EQ(ui().Label3->text(), "3 chart rows copied as CSV");

  // With a second channel a column more.
  w().OverlayChannel(4);
  const QStringList lines = chart().RowsCsv().split('\n');
  EXPECT_EQ(lines[0], QStringLiteral("record,time,%1,%2").arg(caption, QString::fromStdString(ChannelExportName(4))));
  EXPECT_EQ(lines[1], QStringLiteral("1,,%1,%2").arg(v(3, 1), v(4, 1)));
}

TEST_F(ChartTest, SaveAsPngOrSvgWritesAWholeFileOrSaysWhyNot) {
  OpenRecords(8);
  QString target;
  chart().SetSavePathAsker([&target](QWidget*, ChartControl::ImageFormat) { return target; });
  std::unique_ptr<QMenu> menu(chart().MakeContextMenu(nullptr));
  const auto trigger = [&menu](const char* text) {
    for (QAction* a : menu->actions()) {
      if (a->text().contains(text)) a->trigger();
    }
  };

  target = Q(dir_ / "chart.png");
  trigger("PNG");
  QImage png;
  ASSERT_TRUE(png.load(target, "PNG"));
  // As wide as the chart, and a title line above it.
  EXPECT_EQ(png.width(), chart().width());
  EXPECT_GT(png.height(), chart().height());
  EXPECT_EQ(ui().Label3->text(), "Chart saved to " + target);

  target = Q(dir_ / "chart.svg");
  trigger("SVG");
  QSvgRenderer svg(target);
  EXPECT_TRUE(svg.isValid());
  EXPECT_EQ(svg.viewBox(), QRect(QPoint(), chart().size()));

  // A folder that is not there: said in the status line, nothing written.
  target = Q(dir_ / "missing" / "chart.png");
  trigger("PNG");
  EXPECT_TRUE(ui().Label3->text().startsWith("Chart not saved to " + target + ": ")) << ui().Label3->text().toStdString();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
  // A folder in the target's place: not replaced, and no temporary file
  // left beside it.
  std::filesystem::create_directory(dir_ / "taken.svg");
  target = Q(dir_ / "taken.svg");
  trigger("SVG");
  EXPECT_TRUE(ui().Label3->text().startsWith("Chart not saved to " + target + ": ")) << ui().Label3->text().toStdString();
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "taken.svg"));
  // Cancelled: nothing said, nothing written.
  ui().Label3->clear();
  target.clear();
  trigger("SVG");
  EXPECT_TRUE(ui().Label3->text().isEmpty());
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_.path())) ++files;
  EXPECT_EQ(files, 4u);  // eps.kss, chart.png, chart.svg, taken.svg
}

}  // namespace
}  // namespace norvala::test
