// Channel selection across panels, the value chart with its bar/line box and
// the sun chart with its record slider: their labels whole and inside the
// chart, the marks where a pass's time goes back or jumps, and the whole
// channel's name where the caption is short.

#include <QCategoryAxis>
#include <QChart>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QRegularExpression>
#include <QSet>
#include <QScrollBar>
#include <QTest>
#include <limits>

#include "decoders/channel_table.h"
#include "ui/tabs/channel_panels.h"
#include "window_test_support.h"

namespace norvala::test {
namespace {

// Selecting a channel rewrites panel 5's caption from that channel alone. The expected captions
// are read as Latin-1, so the high byte in channel 80's unit becomes one character, as the panel
// shows it.
TEST_F(WindowTest, CaptionRules) {
  const std::pair<int, const char*> cases[] = {
      {5, "3V3 A Curr [mA]"},   {19, "Batt A Temperature (C)"}, {51, "Bootcount"},
      {55, "COM Temperature (C)"}, {78, "Temperature (C) #1"},  {98, "Time"},
      {80, "x axis [\xB0/s]"},  {60, "Firmware Version"},
  };
  for (const auto& [channel, caption] : cases) {
    SCOPED_TRACE(channel);
    w().SelectChannel(channel);
    EXPECT_EQ(ui().Frame[5]->Caption(), QString::fromLatin1(caption));
  }
  // Selecting 20 and then 98 must leave exactly 98's caption, so nothing from the earlier
  // selection may linger in the caption.
  w().SelectChannel(20);
  w().SelectChannel(98);
  EXPECT_EQ(ui().Frame[5]->Caption(), "Time");
}

// The click lands at (5, 8), inside the option button, on the COM / CDHS tab that holds channel
// 60.
TEST_F(WindowTest, ClickingAnOptionButtonSelectsItsChannel) {
  ui().SSTab1->SetCurrentIndex(1);
  QTest::mouseClick(ui().Option1[60], Qt::LeftButton, {}, QPoint(5, 8));
  EXPECT_EQ(w().SelectedChannel(), 60);
  // A second click keeps the button selected.
  QTest::mouseClick(ui().Option1[60], Qt::LeftButton, {}, QPoint(5, 8));
  EXPECT_TRUE(ui().Option1[60]->isChecked());
}

// The selected channel's text box turns pale yellow (255, 255, 192) and every other one goes back
// to white; the count over all kChannelCount buttons proves that exactly one stays checked.
TEST_F(WindowTest, SelectionIsExclusiveAcrossPanels) {
  w().SelectChannel(60);  // tab COM / CDHS
  EXPECT_TRUE(ui().Option1[60]->isChecked());
  EXPECT_EQ(ui().Text1[60]->palette().color(QPalette::Base), QColor(255, 255, 192));
  w().SelectChannel(30);  // tab EPS
  EXPECT_FALSE(ui().Option1[60]->isChecked());
  EXPECT_EQ(ui().Text1[60]->palette().color(QPalette::Base), QColor(255, 255, 255));
  EXPECT_EQ(ui().Text1[30]->palette().color(QPalette::Base), QColor(255, 255, 192));
  int checked = 0;
  for (int ch = 0; ch < kChannelCount; ++ch) checked += ui().Option1[ch]->isChecked() ? 1 : 0;
  EXPECT_EQ(checked, 1);
}

// Two records come before any timestamp, so their labels fall back to the record numbers "1" and
// "2". A full UTC stamp gives its hour and minute. A stamp shorter than 13 characters gives an
// empty label.
TEST_F(WindowTest, ChartRowsAndLabels) {
  KissLogBuilder log;
  log.Frame(EpsWithRaw(100)).Frame(EpsWithRaw(200));  // before any timestamp: empty UtcText
  log.Utc("15-Nov-2014 10:23:45.67").Frame(EpsWithRaw(300));
  log.Timestamp("short").Frame(EpsWithRaw(400));  // fewer than 13 characters
  OpenPicked({Log("a.kss", log)});
  ChartControl& chart = *ui().MSChart1;
  ASSERT_EQ(chart.RowCount(), 4);
  EXPECT_EQ(chart.RowAt(0).label, "1");
  EXPECT_EQ(chart.RowAt(1).label, "2");
  EXPECT_EQ(chart.RowAt(2).label, "10:23");
  EXPECT_EQ(chart.RowAt(3).label, "");
  // Chart rows are counted from 0 and records from 1, so row r holds channel 3's value of record r
  // + 1.
  for (int r = 0; r < 4; ++r) EXPECT_EQ(chart.RowAt(r).value, *core_->Records().ChannelValue(3, r + 1));
  EXPECT_EQ(chart.ChartType(), ChartControl::Type::Bars);
  EXPECT_EQ(chart.PenWidth(), kBarPenWidth);
  EXPECT_EQ(chart.chart()->series().size(), 1);

  // A CDHS channel charts whole numbers; a kind without records an empty chart.
  w().SelectChannel(60);
  EXPECT_EQ(chart.RowCount(), 0);
  w().SelectChannel(80);
  EXPECT_EQ(chart.RowCount(), 0);
  EXPECT_TRUE(chart.chart()->series().isEmpty());
}

// Six hundred records, with a new minute every three, so three neighbouring rows share each label.
TEST_F(WindowTest, ChartHoldsAtMost500RowsWithDistinctThinnedLabels) {
  // A new minute every three records: neighbouring rows share their label.
  KissLogBuilder log;
  for (int i = 0; i < 600; ++i) {
    if (i % 3 == 0) {
      // Minutes are counted from midnight: i = 0 gives 581, which is 09:41, and i = 57 gives 600,
      // which is 10:00. Both parts are zero-padded to two digits.
      const int minute = 9 * 60 + 41 + i / 3;
      log.Utc(QStringLiteral("15-Nov-2014 %1:%2:00.00").arg(minute / 60, 2, 10, QLatin1Char('0')).arg(minute % 60, 2, 10, QLatin1Char('0')).toStdString());
    }
    log.Frame(EpsWithRaw(static_cast<std::int16_t>(i)));
  }
  OpenPicked({Log("many.kss", log)});
  ChartControl& chart = *ui().MSChart1;
  EXPECT_EQ(core_->Records().EpsCount, 600);
  // Only the first 500 records are charted, so the last row holds record 500 and not record 600.
  ASSERT_EQ(chart.RowCount(), 500);
  EXPECT_EQ(chart.RowAt(499).value, *core_->Records().ChannelValue(3, 500));
  // A thinned subset starting with the first row, no label twice, spaced
  // so that they fit.
  const auto& labelled = chart.LabelledRows();
  ASSERT_GE(labelled.size(), 5u);
  ASSERT_LE(static_cast<int>(labelled.size()), chart.MaxAxisLabels());
  EXPECT_EQ(labelled[0], 0);
  // The minimum spacing is a ceiling division. With 500 rows and a limit of 20 labels, for
  // example, step = (500 + 19) / 20 = 25 rows between labelled rows.
  const int step = (chart.RowCount() + chart.MaxAxisLabels() - 1) / chart.MaxAxisLabels();
  QSet<QString> seen;
  for (std::size_t i = 0; i < labelled.size(); ++i) {
    const QString label = chart.RowAt(labelled[i]).label;
    EXPECT_FALSE(seen.contains(label)) << label.toStdString();
    seen.insert(label);
    if (i > 0) {
      EXPECT_GE(labelled[i] - labelled[i - 1], step);
    }
  }
  // The axis shows exactly those labels.
  auto* x = qobject_cast<QCategoryAxis*>(chart.chart()->axes(Qt::Horizontal).value(0));
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->categoriesLabels().size(), static_cast<qsizetype>(labelled.size()));
}

// The third stamp, 09:44, goes back from 09:47, and the fifth, 10:30, jumps forty minutes past
// 09:50. So the marks fall before rows 2 and 4, counted from 0.
TEST_F(WindowTest, MultiPassChartMarksWhereTheTimeGoesBackOrJumps) {
  KissLogBuilder log;
  for (const char* t : {"14-Mar-2024 09:41:00.00", "14-Mar-2024 09:47:00.00", "14-Mar-2024 09:44:00.00",
                        "14-Mar-2024 09:50:00.00", "14-Mar-2024 10:30:00.00", "14-Mar-2024 10:31:00.00"}) {
    log.Utc(t).Frame(EpsWithRaw(5));
  }
  OpenPicked({Log("passes.kss", log)});
  ChartControl& chart = *ui().MSChart1;
  ASSERT_EQ(chart.RowCount(), 6);
  EXPECT_EQ(chart.Separators(), (std::vector<int>{2, 4}));
  // The mark changes nothing in the row's own label.
  EXPECT_EQ(chart.RowAt(2).label, "09:44") << "the labels stay as specified";
  EXPECT_TRUE(chart.HoverText(chart.PlotRect().center().toPoint()).contains("14-Mar-2024"));
}

// Channel 80's caption names only its axis, so the CSV header, the hover text and the saved
// picture must carry the whole name, gyro included.
TEST_F(WindowTest, ChartsNameTheWholeChannelWhereTheCaptionIsShort) {
  KissLogBuilder log;
  log.Utc("14-Mar-2024 09:41:00.00").Frame(AdcsAFrame()).Frame(AdcsAFrame());
  OpenPicked({Log("adcs.kss", log)});
  w().SelectChannel(80);  // Gyro 0, x axis
  ChartControl& chart = *ui().MSChart1;
  ASSERT_EQ(chart.RowCount(), 2);
  const QString header = chart.RowsCsv().section('\n', 0, 0);
  EXPECT_TRUE(header.contains("Gyro 0 x axis")) << header.toStdString();
  EXPECT_TRUE(chart.HoverText(chart.PlotRect().center().toPoint()).contains("Gyro 0")) << "the tooltip too";
  // The saved picture carries the name above the chart.
  QImage png;
  ASSERT_TRUE(png.loadFromData(chart.ImageBytes(ChartControl::ImageFormat::Png), "PNG"));
  EXPECT_GT(png.height(), chart.height());
  bool ink = false;
  // Only the strip above the chart's own height is searched. Any pixel darker than grey 100 there
  // counts as the drawn title.
  for (int y = 0; y < png.height() - chart.height() && !ink; ++y) {
    for (int x = 0; x < png.width() && !ink; ++x) ink = qGray(png.pixel(x, y)) < 100;
  }
  EXPECT_TRUE(ink) << "no title drawn";

  // A name without a suffix is saved with the format's.
  chart.SetSavePathAsker([this](QWidget*, ChartControl::ImageFormat) { return Q(dir_ / "chart"); });
  chart.SaveImageAs(ChartControl::ImageFormat::Svg);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "chart.svg"));
}

// The chart's CSV, byte for byte: a header, then a line per row; numbers with
// every digit that counts, text cells by the exports' rule.
TEST(ChartCsvTest, RowsAsCsvKeepTheirBytes) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    QString valueName, overlayName;
    std::vector<ChartControl::Row> rows;
    QString csv;
  };
  // Rows with record 0 give a "label" first column, and an empty value name falls back to "value".
  // Rows with records give "record,time". A missing overlay leaves an empty last cell.
  const Case cases[] = {
      {"labels without records", {}, {},
       {{0.1, "10:23", 0, {}, std::nullopt}, {1.0 / 3, "a,b", 0, {}, std::nullopt}, {-2.5, "=1+1", 0, {}, std::nullopt},
        {1e20, QString::fromUtf8("\xC2\xB0" "C"), 0, {}, std::nullopt}},
       "label,value\n10:23,0.1\n\"a,b\",0.333333333333333\n'=1+1,-2.5\n\xC2\xB0" "C,1e+20\n"},
      {"records with a second series", "Batt \"A\"", "-Curr",
       {{123456789012345678.0, "r1", 1, "\t15-Nov-2014 10:23:45.67", 4.0},
        {1e-5, "r2", 2, "plain time", std::nullopt},
        {0, "r3", 3, {}, -inf}},
       "record,time,\"Batt \"\"A\"\"\",'-Curr\n1,'\t15-Nov-2014 10:23:45.67,1.23456789012346e+17,4\n"
       "2,plain time,1e-05,\n3,,0,-inf\n"},
      {"records, no rows", "v", {}, {}, "label,v\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChartControl chart;
    chart.SetValueName(c.valueName);
    chart.SetOverlayName(c.overlayName);
    chart.SetRows(c.rows);
    EXPECT_EQ(chart.RowsCsv().toStdString(), c.csv.toStdString());
  }
}

// Channel 26's counter reaches 812,345,678. None of its Y labels may fall into exponent notation
// on any CDHS channel.
TEST_F(WindowTest, YAxisWritesPlainGroupedNumbers) {
  // A CDHS counter in the hundreds of millions.
  KissLogBuilder log;
  for (std::uint32_t v : {763700597u, 812345678u, 1000000u}) log.Frame(CdhsFrame().U32LE(26, v));
  OpenPicked({Log("big.kss", log)});
  for (int ch = kCdhsFirst; ch <= kCdhsLast; ++ch) {
    w().SelectChannel(ch);
    auto* y = qobject_cast<QCategoryAxis*>(ui().MSChart1->chart()->axes(Qt::Vertical).value(0));
    // Channels whose vertical axis is not a category axis are skipped.
    if (y == nullptr) continue;
    for (const QString& label : y->categoriesLabels()) {
      EXPECT_FALSE(label.contains('e')) << label.toStdString();
    }
  }
  EXPECT_EQ(ChartControl::AxisNumber(800000000, 0), "800,000,000");
  EXPECT_EQ(ChartControl::AxisNumber(1234.5, 1), "1,234.5");
  // A value that rounds to zero at the given decimals is written without its minus sign.
  EXPECT_EQ(ChartControl::AxisNumber(-0.001, 2), "0.00");
  // Whatever the channel, some label of the big counter reads in groups.
  bool grouped = false;
  for (int ch = kCdhsFirst; ch <= kCdhsLast; ++ch) {
    w().SelectChannel(ch);
    auto* y = qobject_cast<QCategoryAxis*>(ui().MSChart1->chart()->axes(Qt::Vertical).value(0));
    if (y == nullptr) continue;
    // The pattern asks for at least three comma-separated groups, such as "800,000,000".
    for (const QString& label : y->categoriesLabels()) grouped = grouped || label.contains(QRegularExpression("^\\d{1,3}(,\\d{3}){2,}$"));
  }
  EXPECT_TRUE(grouped);
}

// Twelve records five minutes apart, so the last row, 11, keeps a label of its own.
TEST_F(WindowTest, LastXLabelStaysClearOfB) {
  KissLogBuilder log;
  for (int i = 0; i < 12; ++i) {
    log.Utc(QStringLiteral("15-Nov-2014 10:%1:00.00").arg(i * 5, 2, 10, QLatin1Char('0')).toStdString());
    log.Frame(EpsWithRaw(static_cast<std::int16_t>(100 * i)));
  }
  OpenPicked({Log("a.kss", log)});
  ChartControl& chart = *ui().MSChart1;
  QCoreApplication::processEvents();
  ASSERT_FALSE(chart.LabelledRows().empty());
  const int last = chart.LabelledRows().back();
  ASSERT_EQ(last, 11);
  auto* x = qobject_cast<QCategoryAxis*>(chart.chart()->axes(Qt::Horizontal).value(0));
  const QPointF centre = chart.chart()->mapToPosition(QPointF(last, 0), chart.chart()->series().value(0));
  // The label is centred on its row, so its right edge lies half its text width past the row's
  // mapped position.
  const double right = centre.x() + QFontMetrics(x->labelsFont()).horizontalAdvance(chart.RowAt(last).label) / 2.0;
  // The left edge of the "B" box is taken in the chart's coordinates, through the window that
  // contains both widgets.
  const int bLeft = ui().Check1->mapTo(&w(), QPoint(0, 0)).x() - chart.mapTo(&w(), QPoint(0, 0)).x();
  EXPECT_LT(right, bLeft);
}

// Sixty rising values, with a new minute every two records. The processEvents call lets the chart
// lay out before its scene is inspected.
TEST_F(WindowTest, ValueChartKeepsItsTopLabelInsideAndNoEmptyBandAtTheRight) {
  KissLogBuilder log;
  for (int i = 0; i < 60; ++i) log.Utc("14-Mar-2024 09:" + std::to_string(10 + i / 2) + ":00.00").Frame(EpsWithRaw(static_cast<std::int16_t>(3000 + 20 * i)));
  OpenPicked({Log("a.kss", log)});
  ChartControl& chart = *ui().MSChart1;
  ASSERT_EQ(chart.RowCount(), 60);
  QCoreApplication::processEvents();
  for (QGraphicsItem* item : chart.scene()->items()) {
    if (dynamic_cast<QGraphicsTextItem*>(item) == nullptr || !item->isVisible()) continue;
    // A text item whose top lies above the scene's 0 is cut off at the chart's top edge.
    EXPECT_GE(item->sceneBoundingRect().top(), 0) << static_cast<QGraphicsTextItem*>(item)->toPlainText().toStdString();
  }
  EXPECT_LT(chart.width() - chart.PlotRect().right(), 30) << "the plot reaches close to the chart's right edge";
  // The last axis label stays clear of "B".
  const QRect b = CheckInChart(ui());
  for (QGraphicsItem* item : chart.scene()->items()) {
    auto* text = dynamic_cast<QGraphicsTextItem*>(item);
    if (text == nullptr || !item->isVisible()) continue;
    // Each label's box is shrunk by 2 pixels on every side, so a mere touch of the "B" box does
    // not count as overlap.
    EXPECT_FALSE(chart.mapFromScene(item->sceneBoundingRect()).boundingRect().adjusted(2, 2, -2, -2).intersects(b))
        << text->toPlainText().toStdString();
  }
}

TEST_F(WindowTest, BarsAndLine) {
  OpenPicked({Log("a.kss", KissLogBuilder().Frame(EpsWithRaw(100)).Frame(EpsWithRaw(200)))});
  w().SelectChannel(20);
  // Unchecking the box turns the chart into a line with the thicker pen. It keeps the rows and the
  // selection.
  QTest::mouseClick(ui().Check1, Qt::LeftButton, {}, QPoint(5, 6));
  ASSERT_FALSE(ui().Check1->isChecked());
  EXPECT_EQ(ui().MSChart1->ChartType(), ChartControl::Type::Line);
  EXPECT_EQ(ui().MSChart1->PenWidth(), kLinePenWidth);
  EXPECT_EQ(ui().MSChart1->RowCount(), 2);
  EXPECT_EQ(w().SelectedChannel(), 20);
  QTest::mouseClick(ui().Check1, Qt::LeftButton, {}, QPoint(5, 6));
  EXPECT_EQ(ui().MSChart1->ChartType(), ChartControl::Type::Bars);
  EXPECT_EQ(ui().MSChart1->PenWidth(), kBarPenWidth);
  // kBarPenWidth maps to Qt width 1.0 and kLinePenWidth to 2.0.
  EXPECT_EQ(QtPenWidth(kBarPenWidth), 1.0);
  EXPECT_EQ(QtPenWidth(kLinePenWidth), 2.0);
}

// With no channel selected, the selected channel reads 0. Toggling the box still switches the type
// and the pen, over an empty chart.
TEST_F(WindowTest, Check1BeforeAnySelectionEmptiesTheChartAsALine) {
  QTest::mouseClick(ui().Check1, Qt::LeftButton, {}, QPoint(5, 6));
  EXPECT_EQ(w().SelectedChannel(), 0);
  EXPECT_EQ(ui().MSChart1->RowCount(), 0);
  EXPECT_EQ(ui().MSChart1->ChartType(), ChartControl::Type::Line);
  EXPECT_EQ(ui().MSChart1->PenWidth(), kLinePenWidth);
}

// Frame A writes 24 signed values from byte 32 and frame B writes 24 from byte 30. The slider's
// maximum of 2 then matches the two ADCS records.
TEST_F(WindowTest, SunChartAndLabel11) {
  FrameBytes a = AdcsAFrame();
  for (int i = 0; i < 24; ++i) a.S16LE(32 + 2 * i, static_cast<std::int16_t>(100 * i - 700));
  FrameBytes b = AdcsBFrame();
  for (int i = 0; i < 24; ++i) b.S16LE(30 + 2 * i, static_cast<std::int16_t>(5 * i));
  OpenPicked({Log("adcs.kss", KissLogBuilder().Utc("15-Nov-2014 10:23:45.67").Frame(a).Frame(b))});
  EXPECT_EQ(ui().HScroll4->maximum(), 2);
  ChartControl& sun = *ui().MSChart2;
  ASSERT_EQ(sun.RowCount(), 24);  // record 1 (the slider's value)
  for (int r = 0; r < 24; ++r) {
    EXPECT_EQ(sun.RowAt(r).label, QString::number(r));
    // Record 1 holds 100r - 700, so row 0 holds -700 and row 23 holds 1600.
    EXPECT_EQ(sun.RowAt(r).value, 100 * r - 700);
  }
  EXPECT_EQ(ui().Label11->text(), " 10:23:45.67 UTC");
  ui().HScroll4->setValue(2);
  // Record 2 comes from frame B, where row 23 holds 5 * 23 = 115.
  EXPECT_EQ(sun.RowAt(23).value, 115);
  EXPECT_EQ(static_cast<int>(sun.LabelledRows().size()), 24);  // every label fits
}

// The texts the chart's scene draws (axis labels among them).
QStringList SceneTexts(const ChartControl& chart) {
  QStringList texts;
  for (QGraphicsItem* item : chart.scene()->items()) {
    auto* text = dynamic_cast<QGraphicsTextItem*>(item);
    if (text != nullptr && text->isVisible()) texts << text->toPlainText();
  }
  return texts;
}

// Rows rise linearly from 0 to each peak. The labels must show neither an ellipsis nor "...", and
// more than two of them must be written whole in digits and commas.
TEST_F(WindowTest, SunChartWritesItsYLabelsWholeAtAnyValue) {
  ui().SSTab1->SetCurrentIndex(4);  // the ADCS tab shows the sun chart
  ChartControl& chart = *ui().MSChart2;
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

// A position past every stored record empties the chart and clears the label, including any old
// text in it.
TEST_F(WindowTest, SunChartPositionsWithoutARecordReadNothing) {
  // Before the first ADCS record the slider runs to its default maximum.
  EXPECT_GT(ui().HScroll4->maximum(), 500);
  ui().Label11->setText("old");
  ui().HScroll4->setValue(501);
  EXPECT_EQ(ui().MSChart2->RowCount(), 0);
  EXPECT_TRUE(ui().Label11->text().isEmpty());
  // A record the store holds (zeros since start-up): 24 rows of zeros.
  ui().HScroll4->setValue(3);
  ASSERT_EQ(ui().MSChart2->RowCount(), 24);
  EXPECT_EQ(ui().MSChart2->RowAt(5).value, 0.0);
  EXPECT_TRUE(ui().Label11->text().isEmpty());
}

}  // namespace
}  // namespace norvala::test
