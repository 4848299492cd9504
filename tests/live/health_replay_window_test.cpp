// The window's health at a glance, on Qt's offscreen platform with a clock
// the tests move: value ages and stale boxes, the link's figures in the
// status line, Telemetry > "Replay log..." and the value chart's Statistics.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "core/out/batch_json.h"
#include "core/live/replay_feed.h"
#include "support/cancelling_dialog.h"
#include "support/files.h"
#include "support/kiss_log_builder.h"
#include "support/satnogs_export_writer.h"
#include "ui/tabs/alarm_panel.h"
#include "ui/tabs/chart_control.h"
#include "ui/form1.h"
#include "ui/live_session.h"
#include "ui/dialogs/replay_window.h"
#include "ui/user_settings.h"
#include "ui/window_widgets.h"

namespace norvala {
namespace {

using test::KissLogBuilder;

// "03-May-2023 07:MM:SS.00" for a number of seconds after 07:00:00.
std::string At(int seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "03-May-2023 %02d:%02d:%02d.00", 7 + seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

class HealthWindowTest : public ::testing::Test {
 protected:
  HealthWindowTest() {
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((dir_ / "data").string()));
    SetStaleSeconds(60);
    ConfSettings settings{dir_.path().string() + "/", true};
    window_ = std::make_unique<Form1>(core_, settings, std::make_unique<test::CancellingDialog>(), [](QWidget*, const QString&) {});
    window_->show();
    live().SetClock([this] { return now_; });
    live().ask = [](QWidget*, const QString&) { return true; };
  }
  ~HealthWindowTest() override { live().Disconnect(); }

  LiveSession& live() { return *window_->Live(); }
  const ReplayFeed& feed() { return *live().Feed(); }
  ReplayWindow& controls() { return *live().ReplayControls(); }
  QLineEdit& box(int channel) { return *window_->Ui().Text1[static_cast<std::size_t>(channel)]; }
  // The tooltip's line after the whole value.
  QString age(int channel) { return box(channel).toolTip().section('\n', 1); }
  QString status() { return window_->Ui().Label3->text(); }
  QString health() { return window_->Ui().LinkHealth->text(); }

  // Time passes in the timer's steps, each doing the timer's work.
  void Pass(qint64 ms) {
    for (qint64 step = 0; step < ms; step += LiveSession::kRefreshMs) {
      now_ += std::min<qint64>(LiveSession::kRefreshMs, ms - step);
      live().Refresh();
    }
  }
  // The work that the backlog's timer would do, with the clock standing still.
  void Settle() {
    for (int i = 0; i < 50; ++i) live().Refresh();
  }
  void StartReplay(const std::filesystem::path& log) {
    live().Replay(QString::fromStdString(log.string()));
    ASSERT_TRUE(live().Replaying()) << status().toStdString();
    live().Feed()->WaitForDuration();
    ASSERT_TRUE(live().Feed()->Duration().has_value()) << "the replayed log's length was never measured";
    Settle();
  }
  void DragSliderTo(int seconds) {
    QSlider& slider = *controls().Slider();
    slider.setSliderDown(true);
    slider.setSliderPosition(seconds);
    slider.setSliderDown(false);  // let go: the replay jumps
    Settle();
  }

  static std::string State(const DecoderCore& core) {
    std::ostringstream out;
    WriteBatchJson(core, {}, out);
    return out.str();
  }
  static std::string PlainState(const KissLogBuilder& log) {
    DecoderCore plain;
    plain.BeginBatch();
    plain.DecodeLogBytes(log.bytes().data(), log.bytes().size());
    return State(plain);
  }

  test::TempDir dir_;
  DecoderCore core_;
  qint64 now_ = 500000;
  std::unique_ptr<Form1> window_;
};

// One EPS frame a second for `seconds` seconds, channel 3 counting up; then,
// after a pause of `pause` seconds, `after` more.
KissLogBuilder Steady(int seconds, int pause = 0, int after = 0) {
  KissLogBuilder log;
  for (int i = 0; i < seconds; ++i) log.Utc(At(i)).Frame(test::EpsFrame().S16LE(30, static_cast<std::int16_t>(i)));
  for (int i = 0; i < after; ++i) {
    log.Utc(At(seconds - 1 + pause + i)).Frame(test::EpsFrame().S16LE(30, static_cast<std::int16_t>(1000 + i)));
  }
  return log;
}

// A box with a level and an age says both, whichever was shown last: the
// value, its age, then its level.
TEST_F(HealthWindowTest, ABoxSaysItsAgeAndItsLevelTogether) {
  // Every value of channel 3 lies below a watch range that starts far above it.
  const auto limits = dir_ / "limits.csv";
  std::ofstream(limits) << "channel,watch_low\n3,1e9\n";
  window_->Alarms()->LoadFrom(QString::fromStdString(limits.string()));
  StartReplay(Steady(5).WriteTo(dir_ / "steady.kss"));
  const auto lines = [this] { return box(3).toolTip().split('\n'); };
  ASSERT_EQ(lines().size(), 3) << box(3).toolTip().toStdString();
  EXPECT_EQ(lines()[0], box(3).text());
  EXPECT_TRUE(lines()[1].startsWith("Value ")) << lines()[1].toStdString();
  EXPECT_TRUE(lines()[2].endsWith("watch")) << lines()[2].toStdString();
  // Time passes: the age changes, the level stays.
  Pass(70000);
  ASSERT_EQ(lines().size(), 3) << box(3).toolTip().toStdString();
  EXPECT_TRUE(lines()[1].contains("stale")) << lines()[1].toStdString();
  EXPECT_TRUE(lines()[2].endsWith("watch")) << lines()[2].toStdString();
  // A batch of files: no age, the level still.
  window_->OpenFiles({QString::fromStdString((dir_ / "steady.kss").string())});
  ASSERT_EQ(lines().size(), 2) << box(3).toolTip().toStdString();
  EXPECT_TRUE(lines()[1].endsWith("watch")) << lines()[1].toStdString();
}

TEST_F(HealthWindowTest, ValueBoxesSayTheirAgeAndTurnStaleAfterTheStaleTime) {
  // EPS every 10 s for two minutes; CDHS once at the start.
  KissLogBuilder log;
  log.Utc(At(0)).Frame(test::CdhsFrame().U32LE(26, 7)).Frame(test::EpsFrame());
  for (int i = 1; i <= 12; ++i) log.Utc(At(10 * i)).Frame(test::EpsFrame().S16LE(30, static_cast<std::int16_t>(i)));
  const auto path = log.WriteTo(dir_ / "ages.kss");
  StartReplay(path);
  const int cdhs = kCdhsFirst;
  const int eps = 3;
  ASSERT_FALSE(box(cdhs).text().isEmpty());
  EXPECT_EQ(box(cdhs).toolTip(), box(cdhs).text() + "\nValue 0 s old") << "the whole value stays in the tooltip";
  EXPECT_EQ(box(kAdcsFirst + 1).toolTip(), "No value in this session yet");

  Pass(60000);
  EXPECT_EQ(age(cdhs), "Value 1 min 00 s old") << "exactly the stale time is not yet stale";
  EXPECT_FALSE(box(cdhs).font().italic());
  Pass(1000);
  EXPECT_EQ(age(cdhs), "Value 1 min 01 s old (stale: not updated for over 60 s)");
  EXPECT_TRUE(box(cdhs).font().italic());
  EXPECT_NE(box(cdhs).palette().color(QPalette::Text), QColor(Qt::black));
  EXPECT_EQ(box(cdhs).palette().color(QPalette::Base), box(eps).palette().color(QPalette::Base))
      << "the box's back colour is left to the level colours";
  // The EPS boxes were updated a second ago (the frame at 60 s): fresh.
  EXPECT_EQ(age(eps), "Value 1 s old");
  EXPECT_FALSE(box(eps).font().italic());
  EXPECT_EQ(box(eps).palette().color(QPalette::Text), QColor(Qt::black));

  // A shorter stale time takes effect at the next tick.
  SetStaleSeconds(5);
  Pass(5000);
  EXPECT_TRUE(box(eps).font().italic()) << box(eps).toolTip().toStdString();
  Pass(5000);
  EXPECT_FALSE(box(eps).font().italic()) << "a new value is fresh again: " << box(eps).toolTip().toStdString();

  // A batch of files takes over: no ages, nothing stale.
  window_->OpenFiles({QString::fromStdString(path.string())});
  EXPECT_EQ(box(cdhs).toolTip(), box(cdhs).text()) << "the tooltip is the value alone again";
  EXPECT_FALSE(box(cdhs).font().italic());
  EXPECT_EQ(box(cdhs).palette().color(QPalette::Text), QColor(Qt::black));
}

TEST_F(HealthWindowTest, TheStatusLineShowsTheLinksFigures) {
  KissLogBuilder log;
  log.Raw({'n', 'o', 'i', 's', 'e', '!', '!'});  // before the first frame: not a frame
  for (int i = 0; i < 30; ++i) {
    log.Utc(At(i)).Frame(test::EpsFrame());
    if (i % 10 == 0) log.Frame(test::CdhsFrame());
  }
  StartReplay(log.WriteTo(dir_ / "link.kss"));
  // The frames up to 10 s have come, the first at the start; a CDHS frame
  // shares its stamp with an EPS frame and comes half a second after it.
  Pass(10000);
  const RecordStores& rs = core_.Records();
  ASSERT_EQ(rs.EpsCount, 11);
  ASSERT_EQ(rs.CdhsCount, 1);
  // The health part shows what its room allows; its tooltip has it all.
  EXPECT_TRUE(health().startsWith("frames: 12, 1.1/s, last: 0 s ago")) << health().toStdString();
  const QString healthTip = window_->Ui().LinkHealth->toolTip();
  EXPECT_TRUE(healthTip.contains("Records: EPS 11, COM 11, CDHS 1, ADCS 0")) << healthTip.toStdString();
  EXPECT_TRUE(healthTip.contains("7 bytes were not whole frames")) << healthTip.toStdString();
  // Wide enough, the line gives the counts per kind and the bytes not framed.
  window_->resize(window_->width() + 400, window_->height());
  QApplication::processEvents();
  EXPECT_EQ(health(), "frames: 12, 1.1/s, last: 0 s ago | EPS 11 COM 11 CDHS 1 ADCS 0 | not framed: 7 B");
  const QString tip = window_->Ui().Label3->toolTip();
  EXPECT_TRUE(tip.startsWith(status() + "\n")) << "the tooltip extends the line: " << tip.toStdString();
  EXPECT_TRUE(tip.contains("7 bytes were not whole frames")) << tip.toStdString();

  // Paused, nothing comes: the age grows and the rate falls over the last 10 s.
  controls().PlayButton()->click();
  Pass(5000);
  EXPECT_TRUE(health().startsWith("frames: 12, 0.5/s, last: 5 s ago")) << health().toStdString();
  EXPECT_TRUE(status().contains("paused")) << status().toStdString();
  Pass(5000);
  EXPECT_TRUE(health().startsWith("frames: 12, 0.0/s, last: 10 s ago")) << health().toStdString();
}

TEST_F(HealthWindowTest, ReplayFollowsTheStampsThroughPauseSpeedsAndTheSlider) {
  // 30 frames a second apart, a pause of 60 s, 5 more.
  const KissLogBuilder log = Steady(30, 60, 5);
  StartReplay(log.WriteTo(dir_ / "pass.kss"));
  EXPECT_EQ(core_.FramesInFile(), 1) << "the first frame at once";
  EXPECT_DOUBLE_EQ(*live().Feed()->Duration(), 29 + 10 + 4) << "the pause counts 10 s";
  EXPECT_TRUE(controls().isVisible());
  EXPECT_EQ(controls().Slider()->maximum(), 43);

  Pass(5000);
  EXPECT_EQ(core_.FramesInFile(), 6);
  EXPECT_EQ(controls().Slider()->value(), 5);

  controls().PlayButton()->click();
  EXPECT_EQ(controls().PlayButton()->text(), "&Play");
  Pass(20000);
  EXPECT_EQ(core_.FramesInFile(), 6) << "paused";
  controls().PlayButton()->click();
  controls().SpeedBox()->setCurrentIndex(1);  // x10
  Pass(1000);
  EXPECT_EQ(core_.FramesInFile(), 16);

  // Back to 3 s: decoded again from the start up to there, then on at x10.
  DragSliderTo(3);
  EXPECT_EQ(core_.FramesInFile(), 4);
  EXPECT_EQ(core_.Records().EpsCount, 4) << "nothing counted twice";
  Pass(500);
  EXPECT_EQ(core_.FramesInFile(), 9);

  // Forward to 25 s: what lies before comes at once.
  DragSliderTo(25);
  EXPECT_EQ(core_.FramesInFile(), 26);

  // The pause of 60 s takes 10 s at x1, and the status line says so.
  controls().SpeedBox()->setCurrentIndex(0);
  Pass(4000);
  EXPECT_EQ(core_.FramesInFile(), 30);
  EXPECT_TRUE(status().contains("1 pause(s) over 10 s shortened to 10 s")) << status().toStdString();
  Pass(9000);
  EXPECT_EQ(core_.FramesInFile(), 30);
  Pass(1000);
  EXPECT_EQ(core_.FramesInFile(), 31);

  // As fast as possible: the rest at once, and the same state as the log decoded plainly.
  controls().SpeedBox()->setCurrentIndex(3);
  Pass(LiveSession::kRefreshMs);
  Settle();
  EXPECT_TRUE(feed().Ended());
  EXPECT_EQ(State(core_), PlainState(log));
  EXPECT_TRUE(status().contains("ended")) << status().toStdString();
  EXPECT_FALSE(status().contains("shortened")) << "as fast as possible shortens nothing";
}

TEST_F(HealthWindowTest, SlidingBackAfterTheEndDecodesTheWholeLogAgainAlike) {
  const KissLogBuilder log = Steady(12);
  StartReplay(log.WriteTo(dir_ / "short.kss"));
  controls().SpeedBox()->setCurrentIndex(2);  // x100
  Pass(LiveSession::kRefreshMs);
  ASSERT_TRUE(feed().Ended());
  const std::string whole = State(core_);
  EXPECT_EQ(whole, PlainState(log));
  DragSliderTo(0);
  EXPECT_EQ(core_.FramesInFile(), 1);
  EXPECT_FALSE(feed().Ended());
  Pass(LiveSession::kRefreshMs);
  EXPECT_EQ(State(core_), whole);

  // Closing the controls ends the replay; what it showed stays.
  controls().close();
  EXPECT_FALSE(live().Replaying());
  EXPECT_TRUE(status().startsWith("Replay: ended")) << status().toStdString();
  EXPECT_EQ(State(core_), whole);
}

TEST_F(HealthWindowTest, AnExportIsReplayedAsItsKissTwinAndNamedInTheStatusLine) {
  test::ExportedPass pass;
  for (int i = 0; i < 12; ++i) {
    char t[32];
    std::snprintf(t, sizeof t, "2023-05-03 07:00:%02d", i / 2);
    pass.Add(t, test::EpsFrame().S16LE(30, static_cast<std::int16_t>(i)).bytes());
  }
  test::WriteFile(dir_ / "pass.txt", pass.Export() + "2023-05-03 07:00:00|0G\n");
  StartReplay(dir_ / "pass.txt");
  controls().SpeedBox()->setCurrentIndex(2);  // x100
  Pass(LiveSession::kRefreshMs);
  Settle();
  ASSERT_TRUE(feed().Ended());
  EXPECT_EQ(State(core_), PlainState(pass.Kiss()));
  EXPECT_TRUE(status().contains(" | SatNOGS export, 1 bad line left out: line 13 (bad hex digit)"))
      << status().toStdString();
}

// The controls work from the keyboard: Alt+P plays and pauses, Alt+S goes
// to the speed box, Escape closes the window and ends the replay.
TEST_F(HealthWindowTest, ReplayControlsAnswerTheirMnemonicsAndEscape) {
  StartReplay(Steady(30, 60, 5).WriteTo(dir_ / "keys.kss"));
  ReplayWindow& window = controls();
  QApplication::setActiveWindow(&window);
  // A button's mnemonic clicks it as the mouse would: pressed for a moment.
  const auto altP = [&window] {
    QTest::keyClick(&window, Qt::Key_P, Qt::AltModifier);
    QTest::qWait(300);
  };
  ASSERT_TRUE(feed().Playing());
  altP();
  EXPECT_FALSE(feed().Playing());
  EXPECT_EQ(window.PlayButton()->text(), "&Play");
  altP();
  EXPECT_TRUE(feed().Playing());
  QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
  EXPECT_TRUE(window.SpeedBox()->hasFocus());
  QTest::keyClick(window.SpeedBox(), Qt::Key_Escape);
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(live().Replaying());
  EXPECT_TRUE(status().startsWith("Replay: ended")) << status().toStdString();
}

// What the window shows from the core's state, read widget by widget: a box's
// font is part of it (the value is fitted to its box).
struct ShownValues {
  std::vector<std::string> boxes;  // text, pixel size, stretch
  std::string obcTime, outputs, frames, hexDumpCount;
  int adcsMaximum = 0;
  QStringList outputRows, hexDumpRows;
};

ShownValues ReadShownValues(const Form1& window) {
  const Form1Widgets& ui = window.Ui();
  ShownValues shown;
  for (int ch = 1; ch < kChannelCount; ++ch) {
    const QLineEdit& box = *ui.Text1[static_cast<std::size_t>(ch)];
    shown.boxes.push_back(std::to_string(ch) + ": " + box.text().toStdString() + " @" +
                          std::to_string(box.font().pixelSize()) + "/" + std::to_string(box.font().stretch()));
  }
  shown.obcTime = ui.Label4->text().toStdString();
  shown.outputs = ui.Label8->text().toStdString();
  shown.frames = ui.Text2->text().toStdString();
  shown.hexDumpCount = ui.Label13->text().toStdString();
  shown.adcsMaximum = ui.HScroll4->maximum();
  for (QListView* list : {ui.List2, ui.List6}) {
    QStringList& rows = list == ui.List2 ? shown.outputRows : shown.hexDumpRows;
    for (int row = 0; row < list->model()->rowCount(); ++row) rows << list->model()->index(row, 0).data().toString();
  }
  return shown;
}

// A file's end and a replay's end show the same log alike: the same boxes,
// each fitted to its box in the same face, the same lists and counts.
TEST_F(HealthWindowTest, AReplayShowsTheValuesAsTheBatchShowedThem) {
  // Every kind of record, its fields filled with bytes that make long values.
  KissLogBuilder log;
  for (int i = 0; i < 3; ++i) {
    for (test::FrameBytes frame : {test::EpsFrame(), test::ComFrame(), test::CdhsFrame(), test::AdcsAFrame(),
                                   test::AdcsBFrame()}) {
      for (int pos = 26; pos < static_cast<int>(frame.size()); ++pos) {
        frame.Set(pos, static_cast<std::uint8_t>(pos * 37 + i * 101));
      }
      log.Utc(At(i)).Frame(frame);
    }
  }
  log.Frame(test::TlmFrame()).Frame(test::CamFrame(2, 1280));
  const auto path = log.WriteTo(dir_ / "kinds.kss");

  window_->OpenFiles({QString::fromStdString(path.string())});
  const ShownValues batch = ReadShownValues(*window_);
  // The log makes values that only a smaller face shows whole.
  const QFont plain;
  ASSERT_TRUE(std::any_of(window_->Ui().Text1.begin() + 1, window_->Ui().Text1.end(),
                          [&](const QLineEdit* box) { return box->font().pixelSize() != plain.pixelSize(); }));
  ASSERT_NE(batch.obcTime, "");
  ASSERT_GT(batch.adcsMaximum, 0);
  ASSERT_EQ(batch.outputs, std::to_string(batch.outputRows.size()));
  ASSERT_FALSE(batch.outputRows.isEmpty());

  StartReplay(path);
  controls().SpeedBox()->setCurrentIndex(3);  // as fast as possible
  Pass(LiveSession::kRefreshMs);
  Settle();
  ASSERT_TRUE(feed().Ended());
  const ShownValues replay = ReadShownValues(*window_);
  EXPECT_EQ(replay.boxes, batch.boxes);
  EXPECT_EQ(replay.obcTime, batch.obcTime);
  // The Outputs list is kept across batches and sessions: the replay's rows follow the batch's.
  EXPECT_EQ(replay.outputs, std::to_string(2 * batch.outputRows.size()));
  EXPECT_EQ(replay.frames, batch.frames);
  EXPECT_EQ(replay.hexDumpCount, batch.hexDumpCount);
  EXPECT_EQ(replay.adcsMaximum, batch.adcsMaximum);
  EXPECT_EQ(replay.outputRows, batch.outputRows + batch.outputRows);
  EXPECT_EQ(replay.hexDumpRows, batch.hexDumpRows);
}

TEST_F(HealthWindowTest, AReplayOfAMissingLogSaysWhyAndStartsNothing) {
  live().Replay(QString::fromStdString((dir_ / "missing.kss").string()));
  EXPECT_FALSE(live().Replaying());
  EXPECT_TRUE(status().startsWith("Replay: cannot read")) << status().toStdString();
}

// Channel 3 of every record, computed plainly: two passes, the first record
// holding each extreme.
struct Plain {
  std::size_t count = 0;
  double minimum = 0, maximum = 0, mean = 0, deviation = 0;
  std::string minimumTime, maximumTime;
};

Plain PlainStatistics(const KissLogBuilder& log, int channel) {
  struct Collect : RecordSink {
    int channel;
    std::vector<std::pair<double, std::string>> values;
    void OnRecord(const RecordPlace& at, const RecordSeen& r) override {
      if (r.Kind() != RecordKind::Eps) return;
      values.emplace_back(r.Value(channel), std::string(at.timeText));
    }
  } collect;
  collect.channel = channel;
  DecoderCore core;
  core.SetRecordSink(&collect);
  core.BeginBatch();
  core.DecodeLogBytes(log.bytes().data(), log.bytes().size());
  Plain p;
  p.count = collect.values.size();
  double sum = 0;
  for (std::size_t i = 0; i < p.count; ++i) {
    const auto& [v, t] = collect.values[i];
    sum += v;
    if (i == 0 || v < p.minimum) p.minimum = v, p.minimumTime = t;
    if (i == 0 || v > p.maximum) p.maximum = v, p.maximumTime = t;
  }
  p.mean = sum / static_cast<double>(p.count);
  double squares = 0;
  for (const auto& [v, t] : collect.values) squares += (v - p.mean) * (v - p.mean);
  p.deviation = std::sqrt(squares / static_cast<double>(p.count - 1));
  return p;
}

TEST_F(HealthWindowTest, StatisticsCoverEveryRecordOfTheBatchAndOfAReplay) {
  // 700 records: more than the 500 kept; the extremes lie past the 500th and repeat later.
  KissLogBuilder log;
  for (int i = 0; i < 700; ++i) {
    const int v = i == 600 || i == 650 ? 9000 : i == 550 || i == 690 ? -7000 : (i * 37) % 1000 - 500;
    log.Utc(At(i)).Frame(test::EpsFrame().S16LE(30, static_cast<std::int16_t>(v)));
  }
  const auto path = log.WriteTo(dir_ / "many.kss");
  const Plain plain = PlainStatistics(log, 3);
  ASSERT_EQ(plain.count, 700u);

  const auto check = [&](const char* what) {
    window_->SelectChannel(3);
    std::unique_ptr<QMenu> menu(window_->Ui().MSChart1->MakeContextMenu(nullptr));
    QAction* statistics = menu->findChild<QAction*>(QStringLiteral("ChartStatistics"));
    ASSERT_NE(statistics, nullptr);
    ASSERT_TRUE(statistics->isEnabled());
    statistics->trigger();
    QDialog* dialog = window_->StatisticsWindow();
    ASSERT_NE(dialog, nullptr);
    const auto value = [dialog](const char* name) {
      const auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
      return label != nullptr ? label->text() : QStringLiteral("(none)");
    };
    SCOPED_TRACE(what);
    EXPECT_EQ(value("StatRecords"), "700");
    EXPECT_EQ(value("StatMinimum").toDouble(), plain.minimum);
    EXPECT_EQ(value("StatMinimumTime").toStdString(), plain.minimumTime);
    EXPECT_EQ(value("StatMaximum").toDouble(), plain.maximum);
    EXPECT_EQ(value("StatMaximumTime").toStdString(), plain.maximumTime);
    EXPECT_NEAR(value("StatMean").toDouble(), plain.mean, 1e-9 * std::abs(plain.maximum));
    EXPECT_NEAR(value("StatDeviation").toDouble(), plain.deviation, 1e-9 * plain.deviation);
    EXPECT_EQ(window_->Ui().MSChart1->RowCount(), 500) << "the chart keeps its 500";
  };
  window_->OpenFiles({QString::fromStdString(path.string())});
  check("batch");

  StartReplay(path);
  controls().SpeedBox()->setCurrentIndex(3);
  Pass(LiveSession::kRefreshMs);
  Settle();
  ASSERT_TRUE(feed().Ended());
  check("replay");

  // Started again, the session's figures start again too.
  controls().SpeedBox()->setCurrentIndex(0);
  DragSliderTo(0);
  window_->SelectChannel(3);
  std::unique_ptr<QMenu> menu(window_->Ui().MSChart1->MakeContextMenu(nullptr));
  menu->findChild<QAction*>(QStringLiteral("ChartStatistics"))->trigger();
  EXPECT_EQ(window_->StatisticsWindow()->findChild<QLabel*>(QStringLiteral("StatRecords"))->text(), "1");
}

}  // namespace
}  // namespace norvala
