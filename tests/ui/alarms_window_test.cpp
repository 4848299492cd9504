// Limits and alarms in the window: the list against norvala-decode --alarms,
// acknowledging and the status count, a limits file that cannot be used,
// the value boxes' level marks in light and dark palettes, the chart's limit
// lines, the CSV export, the Limits window and the bell of a live session.

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QHeaderView>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableView>
#include <QTableWidget>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "core/decode/export_names.h"
#include "support/run_decode.h"
#include "ui/tabs/alarm_panel.h"
#include "ui/live_session.h"
#include "ui/user_settings.h"
#include "window_test_support.h"

namespace norvala::test {
namespace {

const std::string kDemo = std::string(NORVALA_SAMPLES_DIR) + "/demo-pass.kss";
const std::string kHeader =
    "channel,watch_low,watch_high,warning_low,warning_high,distress_low,distress_high,critical_low,critical_high,"
    "severe_low,severe_high,min_violations\n";

// Ranges the demo pass crosses several times, on four record kinds.
const std::string kDemoLimits = kHeader +
                                "1,7.58,7.66,7.57,7.67,,7.675,,,,,1\n"
                                "Power 3V3 A out [V],3.305,3.32,,,,,3.3,,,,2\n"
                                "COM HK RSSI,-100,,,,,,,,-112,,3\n"
                                "Magn 0 z axis,,2900,,2950,,,,3000,,,1\n";

std::string Number(double v) {
  std::string text;
  AppendNumber(text, v);
  return text;
}

// Channel 3's limits that put `value` at exactly `level`: the ranges up to
// that level exclude it, the more severe ones hold it.
std::string LimitsPlacing(double value, AlarmLevel level) {
  std::string row = "3";
  for (int l = 1; l < kAlarmLevelCount; ++l) {
    const bool outside = l <= static_cast<int>(level);
    row += "," + Number(outside ? value + 1 : value - 1) + "," + Number(value + 2);
  }
  return kHeader + row + ",1\n";
}

class AlarmsWindowTest : public WindowTest {
 protected:
  AlarmsWindowTest() {
    alarms().bell = [this] { ++rings_; };
  }
  ~AlarmsWindowTest() override {
    QApplication::setPalette(QApplication::style()->standardPalette());
    SetBellOnAlarms(true);
    std::filesystem::remove(WindowAlarms::UserLimitsPath().toStdString());
  }

  WindowAlarms& alarms() { return *w().Alarms(); }
  void LoadLimits(const std::string& text) {
    const auto path = dir_ / "limits.csv";
    std::ofstream(path, std::ios::binary) << text;
    alarms().LoadFrom(Q(path));
  }
  // The list's rows in the form of --alarms lines, newest first.
  QStringList ListLines() {
    QStringList lines;
    const AlarmsModel& m = *alarms().Model();
    for (int r = 0; r < m.rowCount(); ++r) {
      auto cell = [&](int c) { return m.index(r, c).data().toString(); };
      // The value whole, as the tooltip holds it (the cell shows it as its box would).
      const QString value = m.index(r, AlarmsModel::Value).data(Qt::ToolTipRole).toString();
      lines << cell(AlarmsModel::Time) + '\t' + cell(AlarmsModel::Channel) + '\t' + value + '\t' +
                   cell(AlarmsModel::Previous) + " -> " +
                   QString::fromLatin1(AlarmLevelName(alarms().List().Row(r).change.level).data());
    }
    return lines;
  }
  // The values channel 3 gets from EPS frames of these raw readings.
  std::vector<double> Channel3Values(const std::vector<std::int16_t>& raws) {
    KissLogBuilder log;
    log.Utc("03-May-2023 07:38:56.07");
    for (const std::int16_t raw : raws) log.Frame(EpsWithRaw(raw));
    DecoderCore core;
    core.BeginBatch();
    core.DecodeLogBytes(log.bytes().data(), log.bytes().size());
    std::vector<double> values;
    for (std::int64_t r = 1; r <= core.Records().StoredCount(RecordKind::Eps); ++r) {
      values.push_back(*core.Records().ChannelValue(3, r));
    }
    return values;
  }
  // A pass whose channel 3 goes ok, critical, ok, severe, warning, with the
  // limits that make it so.
  struct LevelPass {
    KissLogBuilder log;
    std::string limits;
    std::vector<double> values;
  };
  LevelPass Levels() {
    const std::vector<std::int16_t> raws{100, 400, 100, 700, 250};
    LevelPass p;
    p.values = Channel3Values(raws);
    const double v100 = p.values[0], v250 = p.values[4], v400 = p.values[1], v700 = p.values[3];
    EXPECT_LT(v100, v250);
    EXPECT_LT(v250, v400);
    EXPECT_LT(v400, v700);
    // watch and distress have no bounds; warning_high, critical_high and severe_high are set.
    p.limits = kHeader + "3,,,," + Number((v100 + v250) / 2) + ",,,," + Number((v250 + v400) / 2) + ",," +
               Number((v400 + v700) / 2) + ",1\n";
    for (std::size_t i = 0; i < raws.size(); ++i) {
      p.log.Utc("03-May-2023 07:39:1" + std::to_string(i) + ".00").Frame(EpsWithRaw(raws[i]));
    }
    return p;
  }

  int rings_ = 0;
};

TEST_F(AlarmsWindowTest, ListHoldsTheAlarmLinesOfTheLogNewestFirstAndAcknowledgingLowersTheCount) {
  LoadLimits(kDemoLimits);
  ASSERT_TRUE(alarms().HasLimits()) << alarms().Problem().toStdString();
  OpenPicked({QString::fromStdString(kDemo)});

  const CommandOutcome cli = Decode(dir_, {"--limits", (dir_ / "limits.csv").string(), "--alarms", kDemo});
  ASSERT_EQ(cli.status, 0) << cli.err;
  QStringList expected;
  std::istringstream in(cli.out);
  for (std::string line; std::getline(in, line);) {
    if (line.find(" -> ") != std::string::npos && line.find('\t') != std::string::npos) {
      expected.prepend(QString::fromStdString(line));
    }
  }
  ASSERT_GT(expected.size(), 10);
  EXPECT_EQ(ListLines(), expected);
  EXPECT_EQ(rings_, 0);  // a batch of files rings no bell

  // The status line's count: the unacknowledged alarms at the worst level.
  const AlarmList& list = alarms().List();
  const std::optional<AlarmLevel> worst = list.WorstUnacknowledged();
  ASSERT_TRUE(worst);
  int atWorst = 0;
  int firstAtWorst = -1;
  for (std::size_t r = 0; r < list.Size(); ++r) {
    if (list.Row(r).change.level != *worst) continue;
    ++atWorst;
    if (firstAtWorst < 0) firstAtWorst = static_cast<int>(r);
  }
  const QLabel* count = alarms().StatusCount();
  const QString level = QString::fromLatin1(AlarmLevelName(*worst).data());
  EXPECT_TRUE(count->isVisible());
  EXPECT_TRUE(count->text().contains(QString::number(atWorst) + " " + level)) << count->text().toStdString();

  // Acknowledging one row of that level lowers the count by one.
  alarms().View()->selectRow(firstAtWorst);
  alarms().View()->parentWidget()->findChild<QPushButton*>("AcknowledgeAlarm")->click();
  EXPECT_EQ(ListLines().size(), expected.size());
  EXPECT_EQ(alarms().Model()->index(firstAtWorst, AlarmsModel::Acknowledged).data().toString(), "yes");
  if (atWorst > 1) {
    EXPECT_TRUE(count->text().contains(QString::number(atWorst - 1) + " " + level)) << count->text().toStdString();
  } else {
    EXPECT_FALSE(count->text().contains(level)) << count->text().toStdString();
  }
  alarms().View()->parentWidget()->findChild<QPushButton*>("AcknowledgeAllAlarms")->click();
  EXPECT_FALSE(count->isVisible());

  // A change coming in (as in a live session) keeps the user's selection on its row.
  alarms().View()->selectRow(2);
  const AlarmEntry* selected = &list.Row(2);
  alarms().OnAlarm(RecordPlace{"pass.kss", 1, "later"}, AlarmChange{4, 3.4, AlarmLevel::Watch, AlarmLevel::Ok});
  alarms().Show();
  ASSERT_EQ(alarms().Model()->rowCount(), expected.size() + 1);
  EXPECT_EQ(alarms().Model()->index(0, AlarmsModel::Time).data().toString(), "later");
  const QModelIndexList rows = alarms().View()->selectionModel()->selectedRows();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows.front().row(), 3);
  EXPECT_EQ(&list.Row(3), selected);

  // A new batch starts from ok with an empty list.
  OpenPicked({Log("plain.kss", KissLogBuilder().Frame(TlmFrame()))});
  EXPECT_EQ(alarms().Model()->rowCount(), 0);
}

// The Value column shows a value as its box does, the tooltip holds it
// whole; at the window's least size no header and no cell is cut.
TEST_F(AlarmsWindowTest, ValuesShowAsTheBoxesShowThemAndNoColumnIsCut) {
  const LevelPass pass = Levels();
  LoadLimits(pass.limits);
  OpenPicked({Log("pass.kss", pass.log)});
  const AlarmsModel& m = *alarms().Model();
  ASSERT_EQ(m.rowCount(), 4);
  // The newest change is the last record's value, which channel 3's box shows.
  const QModelIndex value = m.index(0, AlarmsModel::Value);
  ASSERT_EQ(value.data(Qt::ToolTipRole).toString().toStdString(), Number(pass.values[4]));
  ASSERT_NE(value.data(Qt::ToolTipRole), value.data()) << "a value with more than two decimals";
  EXPECT_EQ(value.data().toString(), ui().Text1[3]->text());
  for (int r = 0; r < m.rowCount(); ++r) {
    const QString shown = m.index(r, AlarmsModel::Value).data().toString();
    SCOPED_TRACE(shown.toStdString());
    EXPECT_TRUE(QRegularExpression("^-?[0-9]+\\.[0-9]{2}$").match(shown).hasMatch());
    EXPECT_NEAR(shown.toDouble(), pass.values[static_cast<std::size_t>(4 - r)], 0.005 + 1e-9);
  }

  // The demo pass's changes, most of them bold (not acknowledged), in the
  // window at its least size.
  LoadLimits(kDemoLimits);
  OpenPicked({QString::fromStdString(kDemo)});
  ASSERT_GT(m.rowCount(), 10);
  w().resize(w().minimumSize());
  ui().SSTab1->SetCurrentIndex(6);
  QApplication::processEvents();
  QTableView& view = *alarms().View();
  const QHeaderView& header = *view.horizontalHeader();
  for (int c = 0; c < AlarmsModel::ColumnCount; ++c) {
    SCOPED_TRACE(m.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString());
    EXPECT_GE(header.sectionSize(c), header.sectionSizeHint(c)) << "the header is cut";
    // The widest cell among the rows in sight, as the table measures it.
    EXPECT_GE(view.columnWidth(c), static_cast<const QAbstractItemView&>(view).sizeHintForColumn(c)) << "a cell is cut";
  }
  const int last = AlarmsModel::Acknowledged;
  EXPECT_LE(header.sectionViewportPosition(last) + header.sectionSize(last), view.viewport()->width());
}

TEST_F(AlarmsWindowTest, ABadLimitsFileIsNamedWithItsPlaceAndItsLimitsAreNotUsed) {
  struct Case {
    std::string text;
    std::string place;
  };
  for (const Case& c : {Case{kHeader + "3,1,2,,,,,,,,,1\n99,1,2,,,,,,,,,1\n", "line 3, column 1"},
                        Case{kHeader + "3,1,x,,,,,,,,,1\n", "line 2, column 3"},
                        Case{"channel,watch_low,colour\n3,1,red\n", "line 1, column 3"}}) {
    // Good limits first, so that the bad file is seen to take them away.
    LoadLimits(kHeader + "3,1,2,,,,,,,,,1\n");
    ASSERT_TRUE(alarms().HasLimits());
    LoadLimits(c.text);
    SCOPED_TRACE(c.text);
    EXPECT_FALSE(alarms().HasLimits());
    const QString status = ui().Label3->toolTip();
    EXPECT_TRUE(status.contains(Q(dir_ / "limits.csv"))) << status.toStdString();
    EXPECT_TRUE(status.contains(QString::fromStdString(c.place))) << status.toStdString();
    alarms().ShowLimitsWindow();
    QDialog* window = alarms().LimitsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->findChild<QLabel*>("LimitsSource")->text().contains(QString::fromStdString(c.place)));
    EXPECT_EQ(window->findChild<QTableWidget*>("LimitsTable")->rowCount(), 0);
  }
  // Values far outside the first file's ranges: no alarm, no mark.
  OpenPicked({Log("pass.kss", Levels().log)});
  EXPECT_EQ(alarms().Model()->rowCount(), 0);
  EXPECT_FALSE(ui().Text1[3]->property("alarmLevel").isValid());
  EXPECT_TRUE(ui().Text1[3]->styleSheet().isEmpty());
}

TEST_F(AlarmsWindowTest, TheUsersFileIsReadBeforeTheInstalledOneAndTheLimitsWindowShowsIt) {
  const QString user = WindowAlarms::UserLimitsPath();
  EXPECT_TRUE(user.startsWith(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")))) << user.toStdString();
  EXPECT_TRUE(user.endsWith("/norvala-decoder/limits.csv"));
  // A build's program has no installed example beside it.
  EXPECT_TRUE(WindowAlarms::DefaultLimitsPath().isEmpty());
  EXPECT_EQ(WindowAlarms::LimitsPath(), QString());

  alarms().ShowLimitsWindow();
  QDialog* window = alarms().LimitsWindow();
  QString opened;
  alarms().openFile = [&](const QString& path) {
    opened = path;
    return true;
  };
  // "Edit file…" makes the user's file (a header) before the editor opens it.
  window->findChild<QPushButton*>("EditLimits")->click();
  EXPECT_EQ(opened, user);
  ASSERT_TRUE(std::filesystem::exists(user.toStdString()));
  std::ofstream(user.toStdString(), std::ios::app) << "3,1,2,,,,,,,,,4\n5,,9,,,,,,,,,1\n";
  window->findChild<QPushButton*>("ReloadLimits")->click();
  EXPECT_EQ(alarms().LoadedPath(), user);
  const auto* table = window->findChild<QTableWidget*>("LimitsTable");
  ASSERT_EQ(table->rowCount(), 2);
  EXPECT_TRUE(table->item(0, 0)->text().startsWith("3 ")) << table->item(0, 0)->text().toStdString();
  EXPECT_EQ(table->item(0, 1)->text(), "1 to 2");
  EXPECT_EQ(table->item(0, 6)->text(), "4");
  EXPECT_EQ(table->item(1, 1)->text(), "\u2026 to 9");

  // The health settings are kept in the user's settings.
  auto* bellBox = window->findChild<QCheckBox*>("BellOnAlarms");
  auto* stale = window->findChild<QSpinBox*>("StaleSeconds");
  EXPECT_TRUE(bellBox->isChecked());
  EXPECT_EQ(stale->value(), 60);
  bellBox->setChecked(false);
  stale->setValue(15);
  EXPECT_FALSE(BellOnAlarms());
  EXPECT_EQ(StaleSeconds(), 15);
  SetStaleSeconds(60);
}

// A box's value at each level, on a light and on a dark desktop palette: a
// tint the text reads on (the palette's own back colour for ok, never white
// on a dark palette), a border in the level's colour whose style and width
// are the mark. The charted channel's box keeps its highlight at any level,
// inside the level's border, so that both show.
TEST_F(AlarmsWindowTest, BoxesShowTheirValuesLevelByTintAndBorderInLightAndDarkPalettes) {
  const double v = Channel3Values({300}).front();
  OpenPicked({Log("one.kss", KissLogBuilder().Utc("03-May-2023 07:38:56.07").Frame(EpsWithRaw(300)))});
  QPalette dark;
  for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) dark.setColor(role, QColor(40, 40, 40));
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    dark.setColor(role, QColor(230, 230, 230));
  QLineEdit* box = ui().Text1[3];
  for (const bool darkDesktop : {false, true}) {
    const QPalette desktop = darkDesktop ? dark : QApplication::style()->standardPalette();
    QApplication::setPalette(desktop);
    QApplication::processEvents();  // the window hears of it
    QStringList borders;
    for (int l = 0; l < kAlarmLevelCount; ++l) {
      const auto level = static_cast<AlarmLevel>(l);
      SCOPED_TRACE(testing::Message() << (darkDesktop ? "dark " : "light ") << AlarmLevelName(level));
      w().SelectChannel(5);
      LoadLimits(LimitsPlacing(v, level));
      EXPECT_EQ(alarms().BoxRawLevel(3), level);
      const LevelLook look = LookOf(level, darkDesktop);
      QImage shot = box->grab().toImage();
      // Pixels of about that colour (dotted and dashed borders are blended at their ends).
      auto pixels = [&](QColor c) {
        int n = 0;
        for (int y = 0; y < shot.height(); ++y) {
          for (int x = 0; x < shot.width(); ++x) {
            const QColor p = shot.pixelColor(x, y);
            n += std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) + std::abs(p.blue() - c.blue()) < 24;
          }
        }
        return n;
      };
      const QColor text = box->palette().color(QPalette::Text);
      EXPECT_EQ(text, desktop.color(QPalette::Text)) << "the palette's text, on the level's tint too";
      if (level == AlarmLevel::Ok) {
        EXPECT_TRUE(box->styleSheet().isEmpty());
        EXPECT_FALSE(box->property("alarmLevel").isValid());
        // The palette's own back colour: no white box on a dark palette.
        EXPECT_GT(pixels(desktop.color(QPalette::Base)), shot.width() * shot.height() / 4);
        EXPECT_GE(Contrast(text, desktop.color(QPalette::Base)), 4.5);
        for (int other = 1; other < kAlarmLevelCount; ++other) {
          EXPECT_EQ(pixels(LookOf(static_cast<AlarmLevel>(other), darkDesktop).strong), 0);
        }
        continue;
      }
      EXPECT_EQ(box->property("alarmLevel").toInt(), l);
      // The tint fills the box behind the value, the border is drawn in the level's colour.
      EXPECT_GT(pixels(look.tint), shot.width() * shot.height() / 4);
      EXPECT_GE(pixels(look.strong), shot.width() / 2);
      EXPECT_GE(Contrast(text, look.tint), 4.5) << look.tint.name().toStdString();
      EXPECT_TRUE(box->toolTip().contains(QString::fromLatin1(AlarmLevelName(level).data())));
      // The mark without colour: the border's style and width.
      const QString border = QString::number(look.borderWidth) + "px " + look.borderStyle;
      EXPECT_TRUE(box->styleSheet().contains(border)) << box->styleSheet().toStdString();
      borders << border;

      // Charted: the highlight behind the value, within the level's border.
      w().SelectChannel(3);
      shot = box->grab().toImage();
      const QColor highlight = box->palette().color(QPalette::Base);
      EXPECT_GT(pixels(highlight), shot.width() * shot.height() / 4);
      EXPECT_EQ(pixels(look.tint), 0) << "the level's tint does not hide the highlight";
      EXPECT_GE(pixels(look.strong), shot.width() / 2);
      EXPECT_TRUE(box->styleSheet().contains(border)) << box->styleSheet().toStdString();
      EXPECT_GE(Contrast(box->palette().color(QPalette::Text), highlight), 4.5);
    }
    // Each level has a border of its own.
    borders.removeDuplicates();
    EXPECT_EQ(borders.size(), kAlarmLevelCount - 1);
  }
}

// A box with a level's border keeps the window's face (the application's
// larger one cut "16.70" to "16.7"), fitted inside the border, when it is
// charted or not and when its value changes.
TEST_F(AlarmsWindowTest, AMarkedBoxKeepsTheWindowsFaceInsideItsBorder) {
  const double v = Channel3Values({300}).front();
  OpenPicked({Log("one.kss", KissLogBuilder().Utc("03-May-2023 07:38:56.07").Frame(EpsWithRaw(300)))});
  LoadLimits(LimitsPlacing(v, AlarmLevel::Severe));
  QLineEdit* box = ui().Text1[3];
  const int face = box->parentWidget()->font().pixelSize();
  ASSERT_GT(face, 0);
  for (const QString& value : {QStringLiteral("0.37"), QStringLiteral("16.70"), QStringLiteral("-1234.56")}) {
    for (const int charted : {3, 5, 3}) {
      SCOPED_TRACE(testing::Message() << value.toStdString() << ", charted " << charted);
      w().SelectChannel(charted);
      ShowFitted(box, value);
      ASSERT_FALSE(box->styleSheet().isEmpty());
      EXPECT_GT(box->font().pixelSize(), 0) << "the window's face, not the application's";
      EXPECT_LE(box->font().pixelSize(), face);
      EXPECT_TRUE(ShowsWholeText(box, value));
    }
  }
}

TEST_F(AlarmsWindowTest, ChartDrawsTheLimitLinesOfAChannelWithLimitsOnly) {
  const LevelPass pass = Levels();
  OpenPicked({Log("pass.kss", pass.log)});
  w().SelectChannel(5);
  const QImage without = ui().MSChart1->grab().toImage();

  LoadLimits(pass.limits);
  w().SelectChannel(5);  // no limits on channel 5: the chart as before
  EXPECT_TRUE(ui().MSChart1->LevelLines().empty());
  EXPECT_EQ(ui().MSChart1->grab().toImage(), without);

  w().SelectChannel(3);
  const auto& lines = ui().MSChart1->LevelLines();
  ASSERT_EQ(lines.size(), 3u);
  // The warning line lies among the values; it is drawn across the plot in its colour.
  const ChartControl::LevelLine& warning = lines[0];
  EXPECT_EQ(warning.colour, LookOf(AlarmLevel::Warning, false).strong);
  EXPECT_EQ(warning.mark, LookOf(AlarmLevel::Warning, false).mark);
  ChartControl& chart = *ui().MSChart1;
  const QImage shot = chart.grab().toImage();
  const QRectF plot = chart.PlotRect();

  const auto [lo, hi] = chart.YRange();
  ASSERT_LE(lo, warning.value);
  ASSERT_GE(hi, warning.value);
  const int y = static_cast<int>(std::lround(plot.bottom() - (warning.value - lo) / (hi - lo) * plot.height()));
  // The row of the line, within a few pixels of where the axis puts its value.
  int coloured = 0;
  for (int dy = -3; dy <= 3; ++dy) {
    int row = 0;
    for (int x = static_cast<int>(plot.left()); x < static_cast<int>(plot.right()); ++x) {
      row += shot.pixelColor(x, y + dy) == warning.colour;
    }
    coloured = std::max(coloured, row);
  }
  EXPECT_GT(coloured, plot.width() / 4);
  // The severe line above every value stays in sight.
  EXPECT_GE(hi, lines[2].value);
}

TEST_F(AlarmsWindowTest, CsvExportWritesTheListWithTheSuffixAdded) {
  const LevelPass pass = Levels();
  LoadLimits(pass.limits);
  OpenPicked({Log("pass.kss", pass.log)});
  ASSERT_EQ(alarms().Model()->rowCount(), 4);
  alarms().Acknowledge(3);  // the oldest: ok -> critical
  alarms().askCsvPath = [this](QWidget*) { return Q(dir_ / "alarms"); };
  alarms().View()->parentWidget()->findChild<QPushButton*>("ExportAlarms")->click();
  EXPECT_EQ(ReadFile(dir_ / "alarms.csv"),
            "utc,channel,name,value,previous,level,acknowledged\r\n"
            "03-May-2023 07:39:11.00 UTC,3," +
                ChannelExportName(3) + "," + Number(pass.values[1]) +
                ",ok,critical,yes\r\n"
                "03-May-2023 07:39:12.00 UTC,3," +
                ChannelExportName(3) + "," + Number(pass.values[2]) +
                ",critical,ok,no\r\n"
                "03-May-2023 07:39:13.00 UTC,3," +
                ChannelExportName(3) + "," + Number(pass.values[3]) +
                ",ok,severe,no\r\n"
                "03-May-2023 07:39:14.00 UTC,3," +
                ChannelExportName(3) + "," + Number(pass.values[4]) + ",severe,warning,no\r\n");
  EXPECT_TRUE(ui().Label3->toolTip().contains("alarms.csv written")) << ui().Label3->toolTip().toStdString();

  // A folder that takes no file: said, and nothing written.
  EXPECT_FALSE(alarms().ExportCsv(Q(dir_ / "missing" / "alarms.csv")));
  EXPECT_TRUE(ui().Label3->toolTip().startsWith("Alarms not exported")) << ui().Label3->toolTip().toStdString();
}

TEST_F(AlarmsWindowTest, TheBellRingsOncePerChangeToCriticalOrSevereInALiveSessionOnly) {
  const LevelPass pass = Levels();
  LoadLimits(pass.limits);
  OpenPicked({Log("pass.kss", pass.log)});
  EXPECT_EQ(alarms().Model()->rowCount(), 4);
  EXPECT_EQ(rings_, 0);

  LiveSession& live = *w().Live();
  qint64 now = 100000;
  live.SetClock([&now] { return now; });
  for (const bool bellOn : {true, false}) {
    SetBellOnAlarms(bellOn);
    rings_ = 0;
    const auto path = dir_ / (bellOn ? "live-on.kss" : "live-off.kss");
    pass.log.WriteTo(path);
    live.Follow(Q(path));
    QElapsedTimer t;
    t.start();
    while (live.FramesDecoded() < 5 && t.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(live.FramesDecoded(), 5u);
    now += LiveSession::kRefreshMs;
    live.Refresh();
    live.Disconnect();
    SCOPED_TRACE(bellOn ? "bell on" : "bell off");
    // ok -> critical and ok -> severe ring; the returns and the warning do not.
    EXPECT_EQ(rings_, bellOn ? 2 : 0);
    EXPECT_EQ(alarms().Model()->rowCount(), 4);
    EXPECT_TRUE(alarms().StatusCount()->text().contains("1 severe")) << alarms().StatusCount()->text().toStdString();
  }
}

}  // namespace
}  // namespace norvala::test
