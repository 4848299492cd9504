// The window's live session on Qt's offscreen platform: a fake TNC on
// 127.0.0.1, the default recording, and files opened while connected.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontMetrics>
#include <QChart>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QListView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>
#include <chrono>

#include "core/out/batch_json.h"
#include "core/decode/export_names.h"
#include "core/view/window_rules.h"
#include "kiss/time_stamp.h"
#include "support/cancelling_dialog.h"
#include "support/fake_tnc.h"
#include "support/files.h"
#include "support/kiss_log_builder.h"
#include "support/run_command.h"
#include "ui/tabs/alarm_panel.h"
#include "ui/tabs/chart_control.h"
#include "ui/data_export_actions.h"
#include "ui/form1.h"
#include "ui/live_session.h"
#include "ui/window_widgets.h"

namespace norvala {
namespace {

using test::KissLogBuilder;

// Fixture for every test below: a Form1 over the shared core_, with its settings and data folder
// inside a temporary directory. Message boxes and yes/no questions are captured in lists instead
// of being shown. dir_ is declared first and window_ last, so the directory outlives the window
// and the window is destroyed before the rest.
class LiveWindowTest : public ::testing::Test {
 protected:
  LiveWindowTest() {
    // Set before the window is built: the recording paths the tests expect lie under
    // dir_/data/norvala-decoder/live.
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((dir_ / "data").string()));
    ConfSettings settings{dir_.path().string() + "/", true};
    // Each message the window would show is appended to messages_ instead of opening a box.
    window_ = std::make_unique<Form1>(core_, settings, std::make_unique<test::CancellingDialog>(),
                                      [this](QWidget*, const QString& text) { messages_.push_back(text); });
    window_->show();
    // Records each question and returns answer_ as read at the time of asking, so a test can flip
    // answer_ between two calls and get a different choice from the window.
    live().ask = [this](QWidget*, const QString& question) {
      questions_.push_back(question);
      return answer_;
    };
  }
  // The destructor body runs before any member is destroyed, so the session is stopped while the
  // window and the temporary directory still exist.
  ~LiveWindowTest() override { live().Disconnect(); }

  // Dereferences Live() unchecked; every test relies on the window always holding a session.
  LiveSession& live() { return *window_->Live(); }

  // Runs the event loop until the window has decoded n data frames (at most 60 s).
  [[nodiscard]] bool WaitForFrames(std::uint64_t n) {
    // Events are processed in slices of at most 50 ms. The final check, not the loop, gives the
    // result, so a timeout returns false.
    QElapsedTimer t;
    t.start();
    while (live().FramesDecoded() < n && t.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    return live().FramesDecoded() >= n;
  }

  // The window's clock stands still until a test moves it: every throttle
  // is then decided by the test, not by the machine's speed.
  void UseTestClock() {
    // The lambda captures this and reads now_ on each call, so later changes to now_ by Tick are
    // seen by the session.
    live().SetClock([this] { return now_; });
  }
  // Time passes, and the timer's work runs once.
  void Tick(qint64 ms) {
    // now_ is in milliseconds. Refresh is called directly after the clock moves, so the test does
    // not wait for a real timer.
    now_ += ms;
    live().Refresh();
  }
  // Opens in binary append mode, so the builder's bytes land after what is already there, as a log
  // that keeps growing while it is followed.
  static void Append(const std::filesystem::path& path, const KissLogBuilder& log) {
    std::ofstream(path, std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char*>(log.bytes().data()), static_cast<std::streamsize>(log.bytes().size()));
  }
  // Counts newline characters, so a last line without a newline is not counted. A CSV with a
  // header and 41 records gives 42.
  static std::size_t Lines(const std::filesystem::path& path) {
    const std::string text = test::ReadFile(path);
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  }

  // Serialises a core to batch JSON with empty options, so two cores can be compared as strings.
  std::string State(const DecoderCore& core) {
    std::ostringstream out;
    WriteBatchJson(core, {}, out);
    return out.str();
  }

  // Created before window_ and destroyed after it; holds the settings, the data folder and every
  // log file a test writes.
  test::TempDir dir_;
  // The core the window decodes into; tests read it directly through Records() and FramesInFile().
  DecoderCore core_;
  QStringList messages_;
  QStringList questions_;
  bool answer_ = false;
  // Starting time of the test clock in milliseconds; only differences added by Tick matter to the
  // throttles.
  qint64 now_ = 100000;
  std::unique_ptr<Form1> window_;
};

// A whole pass: one stamp, then EPS, CDHS and TLM frames, then 40 EPS frames with a stamp each,
// then ADCS and CAM. That is 1+1+1+40+1+1 = 45 data frames and 1+40 = 41 EPS records, the counts
// the tests wait for and check.
KissLogBuilder Pass() {
  KissLogBuilder log;
  log.Utc("03-May-2023 07:38:56.07").Frame(test::EpsFrame().S16LE(30, 777).Set(44, 0xC0));
  log.Frame(test::CdhsFrame().U32LE(26, 0xDBDB)).Frame(test::TlmFrame());
  for (int i = 0; i < 40; ++i) {
    log.Utc("03-May-2023 07:39:" + std::to_string(10 + i) + ".00").Frame(test::EpsFrame().S16LE(30, static_cast<std::int16_t>(i)));
  }
  log.Frame(test::AdcsAFrame()).Frame(test::CamFrame(2, 1280));
  return log;
}

TEST_F(LiveWindowTest, FileMenuHoldsTheLiveItemsBeforeExit) {
  QStringList items;
  // Takes the menu bar's first menu and keeps the text of each non-separator item, with the
  // mnemonic ampersands removed.
  for (QAction* a : window_->menuBar()->actions().front()->menu()->actions()) {
    if (!a->isSeparator()) items << a->text().remove('&');
  }
  // The live items stand together, in this order, between Open and Exit.
  const QStringList liveItems{"Connect to TNC...", "Record to...", "Disconnect", "Follow log file..."};
  const qsizetype first = items.indexOf(liveItems.front());
  // indexOf gives -1 when the item is missing; the assertion then stops the test and prints every
  // item.
  ASSERT_GE(first, 0) << items.join(", ").toStdString();
  // mid(first, 4) must equal the list exactly, so the four items are adjacent and in this order.
  EXPECT_EQ(items.mid(first, liveItems.size()), liveItems);
  EXPECT_LT(items.indexOf("Open"), first);
  EXPECT_EQ(items.back(), "Exit");
  EXPECT_FALSE(live().DisconnectAction()->isEnabled());
  EXPECT_EQ(LiveSession::kCommonPorts, (QStringList{"8001", "8100"}));
  // 1683099536077 ms after the epoch is 2023-05-03 07:38:56.077 UTC. The name keeps whole seconds
  // and drops the 077 ms.
  EXPECT_EQ(LiveSession::RecordingName(1683099536077), "live-20230503T073856Z.kss");
}

TEST_F(LiveWindowTest, FramesFromATncThroughDropsShowAsTheLogAndAreRecorded) {
  const KissLogBuilder log = Pass();
  test::FakeTncPlan plan;
  // The pass's bytes, split into frames for the fake TNC to send.
  plan.frames = test::SplitFrames(log.bytes());
  plan.dropInside = {5, 30};
  plan.maxPiece = 7;
  // 45 data frames, the count Pass() yields.
  const std::uint64_t n = 45;
  test::FakeTnc tnc(plan);

  live().ConnectTo("127.0.0.1", QString::number(tnc.port()));
  EXPECT_TRUE(live().DisconnectAction()->isEnabled());
  // On a timeout, prints the status line to show how far the session got.
  ASSERT_TRUE(WaitForFrames(n)) << window_->Ui().Label3->text().toStdString();
  const QString status = window_->Ui().Label3->text();
  EXPECT_TRUE(status.contains("connected to 127.0.0.1:" + QString::number(tnc.port()))) << status.toStdString();
  EXPECT_TRUE(window_->Ui().LinkHealth->text().startsWith("frames: 45")) << window_->Ui().LinkHealth->text().toStdString();
  EXPECT_TRUE(window_->Ui().LinkHealth->text().contains("last: ")) << window_->Ui().LinkHealth->text().toStdString();
  const QString recording = live().RecordingPath();
  // The default recording folder comes from XDG_DATA_HOME as the constructor set it.
  EXPECT_TRUE(recording.startsWith(QString::fromStdString((dir_ / "data" / "norvala-decoder" / "live").string())));
  // The whole path in the tooltip; the line keeps the file name whole.
  EXPECT_TRUE(window_->Ui().Label3->toolTip().contains("recording to " + recording)) << status.toStdString();
  EXPECT_TRUE(status.endsWith(QFileInfo(recording).fileName())) << status.toStdString();
  live().Disconnect();
  // The test expects three connections in all: the first one and one after each of the two drop
  // points.
  EXPECT_EQ(tnc.connections(), 3);

  DecoderCore fromLog;
  fromLog.BeginBatch();
  fromLog.DecodeLogBytes(log.bytes().data(), log.bytes().size());
  // The live core, fed through drops and pieces of at most 7 bytes, must equal a core that decoded
  // the same bytes in one batch. Nothing may be lost or decoded twice.
  EXPECT_EQ(State(core_), State(fromLog));
  EXPECT_EQ(window_->Ui().Text2->text(), "45");
  EXPECT_EQ(window_->Ui().Text1[3]->text().toStdString(), fromLog.BoxText(3));

  // The recording, decoded later, is the same pass.
  DecoderCore fromRecording;
  fromRecording.BeginBatch();
  // Reads the recording from disk after Disconnect, as a batch would.
  const FileResult read = fromRecording.DecodeLogFile(recording.toStdString());
  ASSERT_TRUE(read.read.ok()) << read.read.error();
  EXPECT_EQ(State(fromRecording), State(fromLog));
}

TEST_F(LiveWindowTest, OpeningFilesWhileConnectedAsksToDisconnectFirst) {
  test::FakeTncPlan plan;
  plan.frames = test::SplitFrames(Pass().bytes());
  test::FakeTnc tnc(plan);
  live().ConnectTo("127.0.0.1", QString::number(tnc.port()));
  ASSERT_TRUE(WaitForFrames(45));
  const auto other = KissLogBuilder().Frame(test::TlmFrame()).WriteTo(dir_ / "other.kss");

  // With the answer no, the file is not opened: the session goes on and the core still holds the
  // pass's 45 frames.
  answer_ = false;
  window_->OpenFiles({QString::fromStdString(other.string())});
  ASSERT_EQ(questions_.size(), 1);
  EXPECT_TRUE(live().Active());
  EXPECT_EQ(core_.FramesInFile(), 45);

  // With the answer yes, the session ends and the one-frame file becomes the batch, so the records
  // no longer roll.
  answer_ = true;
  window_->OpenFiles({QString::fromStdString(other.string())});
  EXPECT_EQ(questions_.size(), 2);
  EXPECT_FALSE(live().Active());
  EXPECT_EQ(core_.FramesInFile(), 1);
  EXPECT_FALSE(core_.Records().Rolling());
}

TEST_F(LiveWindowTest, FollowingALogShowsWhatIsAppended) {
  const auto path = dir_ / "growing.kss";
  KissLogBuilder().Utc("03-May-2023 07:38:56.07").Frame(test::EpsFrame()).WriteTo(path);
  live().Follow(QString::fromStdString(path.string()));
  ASSERT_TRUE(WaitForFrames(1));
  const auto more = KissLogBuilder().Frame(test::CdhsFrame()).Frame(test::TlmFrame()).bytes();
  // Two more frames are written after the first was taken, so the total to wait for is 3.
  std::ofstream(path, std::ios::binary | std::ios::app).write(reinterpret_cast<const char*>(more.data()),
                                                              static_cast<std::streamsize>(more.size()));
  ASSERT_TRUE(WaitForFrames(3));
  EXPECT_EQ(core_.Records().CdhsCount, 1);
  EXPECT_TRUE(window_->Ui().Label3->text().contains("following")) << window_->Ui().Label3->text().toStdString();
  // Following a file records nothing, unlike a TNC connection.
  EXPECT_TRUE(live().RecordingPath().isEmpty());
}

TEST_F(LiveWindowTest, ChartsAndTheSunChartEndOnTheNewestRecordsThrottled) {
  UseTestClock();
  // Channel 3 is selected, the EPS channel the burst's S16LE(30, i) frames carry, so the chart has
  // rows to show.
  window_->SelectChannel(3);
  const auto path = dir_ / "burst.kss";
  KissLogBuilder burst;
  // 20 EPS frames with one stamp each, then 3 ADCS frames: 23 in all.
  for (int i = 0; i < 20; ++i) {
    burst.Utc("03-May-2023 07:39:" + std::to_string(10 + i) + ".00").Frame(test::EpsFrame().S16LE(30, static_cast<std::int16_t>(i)));
  }
  for (int i = 0; i < 3; ++i) burst.Utc("03-May-2023 07:40:0" + std::to_string(i) + ".00").Frame(test::AdcsAFrame());
  burst.WriteTo(path);
  live().Follow(QString::fromStdString(path.string()));
  ASSERT_TRUE(WaitForFrames(23));
  // The frames have stopped; the next turn of the timer shows the newest state.
  Tick(LiveSession::kRefreshMs);
  const RecordStores& rs = core_.Records();
  ASSERT_EQ(rs.StoredCount(RecordKind::Eps), 20);
  const ChartControl& chart = *window_->Ui().MSChart1;
  ASSERT_EQ(chart.RowCount(), 20);
  // RowAt counts from 0 and UtcText from 1: row 19 is the 20th and newest EPS record.
  EXPECT_EQ(chart.RowAt(19).time.toStdString(), *rs.UtcText(RecordKind::Eps, 20));
  // The slider's value is the number of the ADCS record shown, 3 being the newest of the three.
  EXPECT_EQ(window_->Ui().HScroll4->value(), 3) << "the sun chart follows the newest ADCS record";
  EXPECT_EQ(window_->Ui().Label11->text().toStdString(), SunChartTimeLabel(*rs.UtcText(RecordKind::Adcs, 3)));
  EXPECT_EQ(window_->Ui().MSChart2->RowCount(), 24);

  // More frames: the chart catches up after its throttle without any further frame.
  KissLogBuilder more;
  // Five more EPS frames make 28 frames and 25 EPS rows.
  for (int i = 0; i < 5; ++i) more.Utc("03-May-2023 07:41:0" + std::to_string(i) + ".00").Frame(test::EpsFrame());
  Append(path, more);
  ASSERT_TRUE(WaitForFrames(28));
  // One chart interval of the test clock passes, with no frame arriving meanwhile.
  Tick(LiveSession::kChartEveryMs);
  EXPECT_EQ(chart.RowCount(), 25);
  EXPECT_EQ(window_->Ui().SSTab1->Caption(window_->Ui().SSTab1->CurrentIndex()), "EPS") << "no tab change";
  EXPECT_EQ(window_->SelectedChannel(), 3);

  // Moved by the user, the slider stays where it was put; back at the newest, it follows again.
  window_->Ui().HScroll4->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(window_->Ui().HScroll4->value(), 2);
  EXPECT_FALSE(live().FollowsNewestAdcs());
  // A fourth ADCS record arrives while the slider sits at 2.
  Append(path, KissLogBuilder().Utc("03-May-2023 07:42:00.00").Frame(test::AdcsAFrame()));
  ASSERT_TRUE(WaitForFrames(29));
  // 1000 ms pass and the slider stays at 2 despite the new record.
  Tick(1000);
  EXPECT_EQ(window_->Ui().HScroll4->value(), 2);
  // Back at the maximum, which is now record 4, following resumes.
  window_->Ui().HScroll4->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_TRUE(live().FollowsNewestAdcs());
}

TEST_F(LiveWindowTest, TheCamTabShowsTheLiveSessionAndRendersAtMostEveryTwoSeconds) {
  UseTestClock();
  // A batch with one CAM chunk puts "1 chunk," in the coverage line before any live session.
  window_->OpenFiles({QString::fromStdString(KissLogBuilder().Frame(test::CamFrame(2, 0)).WriteTo(dir_ / "old.kss").string())});
  ASSERT_TRUE(window_->Ui().CoverageLine->text().startsWith("1 chunk,")) << window_->Ui().CoverageLine->text().toStdString();

  const auto path = dir_ / "cam.kss";
  // An empty file, so the session starts with no CAM chunk.
  KissLogBuilder().WriteTo(path);
  live().Follow(QString::fromStdString(path.string()));
  TabStrip& tabs = *window_->Ui().SSTab1;
  tabs.SetCurrentIndex(3);
  ASSERT_EQ(tabs.Caption(3), "CAM");
  // Starting the session replaces the batch's picture with the session's empty one, even before
  // any frame.
  EXPECT_TRUE(window_->Ui().CoverageLine->text().startsWith("0 chunks,")) << "not the last batch's picture";

  // Two CAM chunks arrive together, so coverage would jump from 0 to 2.
  Append(path, KissLogBuilder().Frame(test::CamFrame(2, 0)).Frame(test::CamFrame(2, 200)));
  ASSERT_TRUE(WaitForFrames(2));
  // Half the render interval: the chunks are decoded, but the picture must not be drawn yet.
  Tick(LiveSession::kRenderEveryMs / 2);
  EXPECT_TRUE(window_->Ui().CoverageLine->text().startsWith("0 chunks,")) << "rendered sooner than every 2 s";
  // The second half completes the interval, and the picture is drawn with both chunks.
  Tick(LiveSession::kRenderEveryMs / 2);
  EXPECT_TRUE(window_->Ui().CoverageLine->text().startsWith("2 chunks,")) << window_->Ui().CoverageLine->text().toStdString();
  EXPECT_FALSE(live().Stale());
}

TEST_F(LiveWindowTest, ExportsAndTheReportReadTheSessionFromWhereItsRecordingBegan) {
  // Recordings append: an older session already lies in the file this one records to.
  KissLogBuilder older;
  older.Utc("01-Jan-2023 00:00:00.00");
  for (int i = 0; i < 5; ++i) older.Frame(test::EpsFrame().S16LE(30, 4321));
  // The same five-frame session from 01-Jan-2023 is written under the recording names for now and
  // each of the next three seconds. Whichever second the live recording is named for, its file
  // already holds older records.
  const QString folder = LiveSession::DefaultRecordingFolder();
  for (int s = 0; s < 4; ++s) {
    const QString name = LiveSession::RecordingName(ClockMillis() + 1000 * static_cast<std::uint64_t>(s));
    older.WriteTo((folder + "/" + name).toStdString());
  }
  test::FakeTncPlan plan;
  plan.frames = test::SplitFrames(Pass().bytes());
  test::FakeTnc tnc(plan);
  live().ConnectTo("127.0.0.1", QString::number(tnc.port()));
  ASSERT_TRUE(WaitForFrames(45));
  // 41 EPS records: the pass's own, none of the five older ones.
  ASSERT_EQ(core_.Records().EpsCount, 41);

  ASSERT_TRUE(ExportBatchCsv(*window_, QString::fromStdString((dir_ / "csv").string())));
  // One header line plus the session's 41 records.
  EXPECT_EQ(Lines(dir_ / "csv" / "eps.csv"), 1u + 41u) << "only this session's records";
  EXPECT_EQ(test::ReadFile(dir_ / "csv" / "eps.csv").find("01-Jan-2023"), std::string::npos);
  EXPECT_TRUE(window_->Ui().Label3->toolTip().startsWith("CSV written")) << window_->Ui().Label3->toolTip().toStdString();

  ShowLogReport(*window_);
  auto* report = window_->findChild<QDialog*>(QStringLiteral("LogReport"));
  ASSERT_NE(report, nullptr);
  // Done, it names what it reports on, not the reading that made it.
  const QString heading = report->findChild<QLabel*>(QStringLiteral("LogReportSource"))->text();
  // The heading names the recording file, whose name begins with live-.
  EXPECT_TRUE(heading.startsWith("Log report of the live session, from the recording live-")) << heading.toStdString();
  EXPECT_FALSE(heading.contains("Reading")) << heading.toStdString();
  EXPECT_EQ(report->windowTitle(), "Log report");
  const QString text = report->findChild<QPlainTextEdit*>()->toPlainText();
  // 45 data frames: the session's, counted from where its recording began.
  EXPECT_TRUE(text.contains("(data 45,")) << text.toStdString();
  EXPECT_FALSE(text.contains("01-Jan-2023")) << text.toStdString();
}

// Frames recorded that the window has not yet taken: an export first shows
// them, so that the CSV and the window agree, and reads the recording no
// further than what is shown.
TEST_F(LiveWindowTest, AnExportShowsEveryFrameReceivedAndReadsNoFurther) {
  UseTestClock();
  test::FakeTncPlan plan;
  plan.frames = test::SplitFrames(Pass().bytes());
  // Large pieces, so the frames reach the recording quickly.
  plan.maxPiece = 4096;
  test::FakeTnc tnc(plan);
  live().ConnectTo("127.0.0.1", QString::number(tnc.port()));
  // The recording path is known right after ConnectTo returns.
  const std::filesystem::path recording = live().RecordingPath().toStdString();
  // The window's event loop does not run meanwhile: only the reader's thread works.
  const auto dataFramesRecorded = [&recording] {
    const std::string bytes = test::ReadFile(recording);
    const auto frames = test::SplitFrames(test::Bytes(bytes.begin(), bytes.end()));
    // Counts the recorded frames, leaving out those with 9 at index 1, as the name
    // dataFramesRecorded says.
    return std::count_if(frames.begin(), frames.end(), [](const test::Bytes& f) { return f[1] != 9; });
  };
  // Polls for at most 3000 × 20 ms = 60 s by sleeping, without processing events, so the window
  // takes in no frame.
  for (int i = 0; i < 3000 && dataFramesRecorded() < 45; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(dataFramesRecorded(), 45);
  // The reader has recorded all 45 frames, yet the window has decoded none of them.
  ASSERT_EQ(live().FramesDecoded(), 0u) << "nothing taken before the export";

  // The export must first take in the 45 pending frames and show them, before writing the CSV.
  ASSERT_TRUE(ExportBatchCsv(*window_, QString::fromStdString((dir_ / "csv").string())));
  EXPECT_EQ(live().FramesDecoded(), 45u);
  EXPECT_EQ(core_.Records().EpsCount, 41);
  EXPECT_EQ(Lines(dir_ / "csv" / "eps.csv"), 1u + 41u);
  const ShownData shown = window_->WhatIsShown();
  ASSERT_EQ(shown.sources.size(), 1u);
  // The shown source ends at the recording's size on disk: all of it was taken, and the export
  // read no further.
  EXPECT_EQ(shown.sources[0].to, std::filesystem::file_size(recording));
}

TEST_F(LiveWindowTest, WithoutARecordingTheCsvComesFromTheKeptRecords) {
  // A file where the recordings' folder should be: nothing can be recorded.
  const auto live = dir_ / "data" / "norvala-decoder" / "live";
  std::filesystem::remove_all(live);
  std::filesystem::create_directories(live.parent_path());
  // A plain file where the folder should be, so no recording can be created in it.
  std::ofstream(live) << "in the way";
  test::FakeTncPlan plan;
  plan.frames = test::SplitFrames(Pass().bytes());
  test::FakeTnc tnc(plan);
  this->live().ConnectTo("127.0.0.1", QString::number(tnc.port()));
  ASSERT_TRUE(WaitForFrames(45));
  this->live().Disconnect();
  // Without a recording, what is shown comes only from the records held in memory.
  EXPECT_EQ(window_->WhatIsShown().kind, ShownData::Kind::KeptRecords);

  ASSERT_TRUE(ExportBatchCsv(*window_, QString::fromStdString((dir_ / "csv").string())));
  EXPECT_EQ(Lines(dir_ / "csv" / "eps.csv"), 1u + 41u);
  // Pass() has exactly one ADCS frame: a header plus one line.
  EXPECT_EQ(Lines(dir_ / "csv" / "adcs.csv"), 1u + 1u);
  EXPECT_TRUE(window_->Ui().Label3->toolTip().contains("records kept in memory"))
      << window_->Ui().Label3->toolTip().toStdString();
  ShowLogReport(*window_);
  // With no recording to read, no report dialog is made; the tooltip says why.
  EXPECT_EQ(window_->findChild<QDialog*>(QStringLiteral("LogReport")), nullptr);
  EXPECT_TRUE(window_->Ui().Label3->toolTip().contains("not recorded"));
}

TEST_F(LiveWindowTest, TheStatusLineShowsTheRecordingsNameWholeAndItsTooltipIsTheStatus) {
  // A long data folder, so a recording's full path is long next to the width of the status line.
  const QString deep = QString::fromStdString((dir_ / "a-folder-with-a-rather-long-name" / "and-another-one-below-it" /
                                               "and-a-third-to-be-sure").string());
  qputenv("XDG_DATA_HOME", deep.toUtf8());
  // Every part of the line has something to say: an alarm on every EPS
  // value of channel 3, and the forwarding's counts as a failing server leaves them.
  const auto limits = dir_ / "limits.csv";
  // Only severe_high is set for channel 3, at -1000000, with one violation enough to raise an
  // alarm.
  std::ofstream(limits) << "channel,watch_low,watch_high,warning_low,warning_high,distress_low,distress_high,"
                           "critical_low,critical_high,severe_low,severe_high,min_violations\n"
                        << "3,,,,,,,,,,-1000000,1\n";
  window_->Alarms()->LoadFrom(QString::fromStdString(limits.string()));
  ASSERT_TRUE(window_->Alarms()->HasLimits()) << window_->Alarms()->Problem().toStdString();
  QLabel& sharing = *window_->Ui().SharingStatus;
  sharing.setText(QStringLiteral("127.0.0.1:40321: \u26a0 HTTP 500, 2373 sent, 349 queued, 0 rejected"));
  sharing.show();

  test::FakeTncPlan plan;
  plan.frames = test::SplitFrames(Pass().bytes());
  test::FakeTnc tnc(plan);
  live().ConnectTo("127.0.0.1", QString::number(tnc.port()));
  ASSERT_TRUE(WaitForFrames(45));
  live().Refresh();
  QApplication::processEvents();
  const QLabel& status = *window_->Ui().Label3;
  const QString name = QFileInfo(live().RecordingPath()).fileName();
  ASSERT_TRUE(name.startsWith("live-"));
  EXPECT_TRUE(status.text().startsWith("Live: ")) << status.text().toStdString();
  EXPECT_TRUE(status.text().endsWith(name)) << status.text().toStdString();
  // The status text's width in its own font fits the label: it is not cut.
  EXPECT_LE(QFontMetrics(status.font()).horizontalAdvance(status.text()), status.width()) << status.text().toStdString();
  EXPECT_TRUE(status.toolTip().contains("recording to " + live().RecordingPath() + "\n")) << "the whole path";

  // At the window's default size, side by side and none over another, the
  // health in a shorter form rather than cut.
  const QLabel& health = *window_->Ui().LinkHealth;
  // The alarms' count badge, the fourth part of the status line.
  const auto* badge = window_->Alarms()->StatusCount();
  ASSERT_TRUE(badge->isVisible());
  EXPECT_TRUE(badge->text().contains("severe")) << badge->text().toStdString();
  const std::vector<const QWidget*> parts{&status, &health, &sharing, badge};
  // The rectangle of the line in its own coordinates, checked against each part's geometry.
  const QRect line = window_->Ui().StatusLine->rect();
  // Each part must be visible, have width, lie inside the line and overlap none of the later
  // parts. All pairs are covered once.
  for (std::size_t i = 0; i < parts.size(); ++i) {
    SCOPED_TRACE(parts[i]->objectName().toStdString());
    EXPECT_TRUE(parts[i]->isVisible());
    EXPECT_GT(parts[i]->width(), 0);
    EXPECT_TRUE(line.contains(parts[i]->geometry())) << "inside the line";
    for (std::size_t j = i + 1; j < parts.size(); ++j) {
      EXPECT_FALSE(parts[i]->geometry().intersects(parts[j]->geometry())) << parts[j]->objectName().toStdString();
    }
  }
  EXPECT_TRUE(health.text().startsWith("frames: 45")) << health.text().toStdString();
  // No ellipsis: the health text is shortened, not elided.
  EXPECT_FALSE(health.text().contains(QStringLiteral("\u2026"))) << health.text().toStdString();
  EXPECT_FALSE(health.text().contains("ADCS")) << "the counts per kind give way first: " << health.text().toStdString();
  EXPECT_LE(QFontMetrics(health.font()).horizontalAdvance(health.text()), health.width()) << health.text().toStdString();
  // The full counts per kind, dropped from the line, stay in the tooltip.
  EXPECT_TRUE(health.toolTip().contains("Records: EPS ")) << health.toolTip().toStdString();

  // Telemetry > "Show recording in folder" opens the recording's folder.
  QString opened;
  // Replaces the folder opener with one that only stores the path and reports success, so nothing
  // opens outside the test.
  live().openFolder = [&opened](const QString& folder) {
    opened = folder;
    return true;
  };
  ASSERT_TRUE(live().ShowRecordingAction()->isEnabled());
  live().ShowRecordingAction()->trigger();
  EXPECT_EQ(opened, QFileInfo(live().RecordingPath()).absolutePath());

  live().Disconnect();
  // After Disconnect, the tooltip keeps the ended session's status.
  EXPECT_TRUE(status.toolTip().startsWith("Live: ended")) << status.toolTip().toStdString();
  // No session is running now. answer_ is set in case the window asks anyway before opening.
  answer_ = true;
  window_->OpenFiles({QString::fromStdString(KissLogBuilder().Frame(test::TlmFrame()).WriteTo(dir_ / "o.kss").string())});
  // With the session gone, the tooltip is the status line's text again.
  EXPECT_EQ(status.toolTip(), status.text());
  EXPECT_TRUE(status.toolTip().startsWith("done ...")) << status.toolTip().toStdString();
}

TEST_F(LiveWindowTest, ARecordingBegunMidSessionStartsWithTheCurrentStamp) {
  const auto path = dir_ / "source.kss";
  KissLogBuilder().Utc("03-May-2023 07:38:56.07").Frame(test::EpsFrame()).WriteTo(path);
  live().Follow(QString::fromStdString(path.string()));
  ASSERT_TRUE(WaitForFrames(1));
  const auto recording = dir_ / "mid.kss";
  // Begins recording while a followed session is already running.
  live().RecordTo(QString::fromStdString(recording.string()));
  // The reader takes up the new file before it reads again.
  QElapsedTimer t;
  t.start();
  while (!std::filesystem::exists(recording) && t.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(std::filesystem::exists(recording)) << "the reader did not take up the new recording in 10 s";
  // These two frames have no stamp of their own; in the source they follow the first frame's
  // stamp.
  Append(path, KissLogBuilder().Frame(test::EpsFrame()).Frame(test::EpsFrame()));
  ASSERT_TRUE(WaitForFrames(3));
  live().Disconnect();

  DecoderCore fromSource;
  fromSource.BeginBatch();
  const FileResult sourceRead = fromSource.DecodeLogFile(path.string());
  ASSERT_TRUE(sourceRead.read.ok()) << sourceRead.read.error();
  DecoderCore fromRecording;
  fromRecording.BeginBatch();
  const FileResult recordingRead = fromRecording.DecodeLogFile(recording.string());
  ASSERT_TRUE(recordingRead.read.ok()) << recordingRead.read.error();
  // Only the two frames after RecordTo are in the recording.
  ASSERT_EQ(fromRecording.Records().EpsCount, 2);
  ASSERT_FALSE(fromSource.Records().UtcText(RecordKind::Eps, 2)->empty());
  // The source's second EPS record takes the single stamp. The recording's first record matches
  // only if the recording wrote that current stamp before its frames.
  EXPECT_EQ(*fromRecording.Records().UtcText(RecordKind::Eps, 1), *fromSource.Records().UtcText(RecordKind::Eps, 2));
}

// Whether a list's row lies wholly inside its view's viewport, top to bottom.
bool ShowsWholeRow(const QAbstractItemView& view, int row) {
  // visualRect gives an invalid rectangle for a row the view does not place. A row cut at either
  // edge fails the top or bottom test.
  const QRect r = view.visualRect(view.model()->index(row, 0));
  return r.isValid() && r.top() >= 0 && r.bottom() < view.viewport()->height();
}
// The row under a point near the viewport's top-left corner; -1 when no row is there.
int TopRow(const QAbstractItemView& view) { return view.indexAt(QPoint(4, 2)).row(); }

// The lists that grow in a live session (Outputs, HexDump) reach their
// newest row at any time, well past the thousands of rows a view once laid
// out at a time; a list left at its newest row stays there as rows arrive,
// and one left elsewhere stays where it was put.
TEST_F(LiveWindowTest, GrowingListsReachTheirNewestRowAndStayThere) {
  UseTestClock();
  const auto path = dir_ / "growing.kss";
  KissLogBuilder().WriteTo(path);
  live().Follow(QString::fromStdString(path.string()));
  TabStrip& tabs = *window_->Ui().SSTab1;
  struct List {
    const char* tab;
    QListView* view;
  };
  std::uint64_t frames = 0;
  // frames is shared by both lists, so the HexDump list starts its steps with the 13000 rows the
  // Outputs steps brought.
  for (const List& list : {List{"Outputs", window_->Ui().List2}, List{"HexDump", window_->Ui().List6}}) {
    SCOPED_TRACE(list.tab);
    // Selects the list's tab by caption, wherever it lies in the strip.
    for (int i = 0; i < tabs.Count(); ++i) {
      if (tabs.Caption(i) == list.tab) tabs.SetCurrentIndex(i);
    }
    ASSERT_EQ(tabs.Caption(tabs.CurrentIndex()), list.tab);
    QListView& view = *list.view;
    for (int step = 0; step < 5; ++step) {
      SCOPED_TRACE(step);
      // Steps 0, 2 and 4 leave the list at its end; steps 1 and 3 leave it in the middle.
      const bool leftAtEnd = step % 2 == 0;
      if (leftAtEnd) {
        view.scrollToBottom();
      } else {
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
      }
      // The row at the top before the new frames arrive, to compare after them.
      const int top = TopRow(view);
      KissLogBuilder more;
      // 2600 TLM frames, with byte 26 set from i, wrapping at 256 through the cast.
      for (int i = 0; i < 2600; ++i) more.Frame(test::TlmFrame().Set(26, static_cast<std::uint8_t>(i)));
      Append(path, more);
      frames += 2600;
      ASSERT_TRUE(WaitForFrames(frames));
      Tick(LiveSession::kRefreshMs);
      QApplication::processEvents();
      const int rows = view.model()->rowCount();
      // One row per frame taken so far, so rows reach 13000 and 26000.
      ASSERT_EQ(rows, static_cast<int>(frames));
      if (leftAtEnd) {
        EXPECT_TRUE(ShowsWholeRow(view, rows - 1)) << "row " << TopRow(view) << " at the top of " << rows;
      } else {
        EXPECT_EQ(TopRow(view), top);
      }
      // Ctrl+End from a line the user clicked, and the scroll bar dragged
      // to its end, show the newest row.
      view.verticalScrollBar()->setValue(0);
      // A click on a row, then Ctrl+End, must reach the newest row, not only the rows already laid
      // out.
      QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(4, 4));
      QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
      EXPECT_TRUE(ShowsWholeRow(view, rows - 1)) << "row " << TopRow(view) << " at the top of " << rows;
      // Back to the top, then the scroll bar straight to its maximum.
      view.verticalScrollBar()->setValue(0);
      view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
      EXPECT_TRUE(ShowsWholeRow(view, rows - 1)) << "row " << TopRow(view) << " at the top of " << rows;
    }
  }
}


// The Alarms list, newest first, keeps its newest change on top as changes
// arrive past the number it keeps, and one left lower down keeps its rows.
TEST_F(LiveWindowTest, TheAlarmsListKeepsItsNewestChangeOnTop) {
  UseTestClock();
  // Channel 3 of a frame reading 100 is ok, of one reading 700 under watch.
  KissLogBuilder probe;
  // Two frames whose channel 3 reads 100 and 700, decoded only to learn the two channel values.
  probe.Frame(test::EpsFrame().S16LE(30, 100)).Frame(test::EpsFrame().S16LE(30, 700));
  DecoderCore values;
  values.BeginBatch();
  values.DecodeLogBytes(probe.bytes().data(), probe.bytes().size());
  // ChannelValue counts records from 1. The midpoint of the two values becomes watch_high, so 700
  // lies above it and 100 below.
  const double middle = (*values.Records().ChannelValue(3, 1) + *values.Records().ChannelValue(3, 2)) / 2;
  const auto limits = dir_ / "limits.csv";
  // Only watch_high is set, at middle, and one violation raises an alarm.
  std::ofstream(limits) << "channel,watch_low,watch_high,warning_low,warning_high,distress_low,distress_high,"
                           "critical_low,critical_high,severe_low,severe_high,min_violations\n"
                        << "3,," << middle << ",,,,,,,,,1\n";
  WindowAlarms& alarms = *window_->Alarms();
  alarms.LoadFrom(QString::fromStdString(limits.string()));
  ASSERT_TRUE(alarms.HasLimits()) << alarms.Problem().toStdString();
  // Qt's model tester checks every change of the alarms model while the test runs, failing at once
  // on a broken one.
  QAbstractItemModelTester tester(alarms.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);

  const auto path = dir_ / "alarming.kss";
  KissLogBuilder().WriteTo(path);
  live().Follow(QString::fromStdString(path.string()));
  TabStrip& tabs = *window_->Ui().SSTab1;
  for (int i = 0; i < tabs.Count(); ++i) {
    if (tabs.Caption(i) == "Alarms") tabs.SetCurrentIndex(i);
  }
  ASSERT_EQ(tabs.Caption(tabs.CurrentIndex()), "Alarms");
  QTableView& view = *alarms.View();
  std::uint64_t frames = 0;
  for (int step = 0; step < 4; ++step) {
    SCOPED_TRACE(step);
    const bool leftOnTop = step % 2 == 0;
    // Even steps start at the top, odd ones scrolled down to 100.
    view.verticalScrollBar()->setValue(leftOnTop ? 0 : 100);
    // The time and the total before the new frames, to find the same change again afterwards.
    const QString lowerTime = view.indexAt(QPoint(4, 2)).siblingAtColumn(AlarmsModel::Time).data().toString();
    const std::uint64_t lowerTotal = alarms.List().Total();
    KissLogBuilder more;
    // 3500 frames alternating 700 and 100, so each frame changes the state and the total grows by
    // one per frame. Each frame gets its own stamp: minute 10+step, second 10+i/100, fraction
    // 10+i%90.
    for (int i = 0; i < 3500; ++i) {
      more.Utc("03-May-2023 08:" + std::to_string(10 + step) + ":" + std::to_string(10 + i / 100) + "." +
               std::to_string(10 + i % 90))
          .Frame(test::EpsFrame().S16LE(30, i % 2 == 0 ? 700 : 100));
    }
    Append(path, more);
    frames += 3500;
    ASSERT_TRUE(WaitForFrames(frames));
    Tick(LiveSession::kRefreshMs);
    QApplication::processEvents();
    ASSERT_EQ(alarms.List().Total(), frames);
    // The model holds at most AlarmList::kKept rows, however many changes came.
    ASSERT_EQ(alarms.Model()->rowCount(), static_cast<int>(std::min<std::uint64_t>(frames, AlarmList::kKept)));
    const QModelIndex top = view.indexAt(QPoint(4, 2));
    if (leftOnTop) {
      EXPECT_EQ(top.row(), 0);
    } else if (lowerTotal - 100 + 3500 < AlarmList::kKept) {
      // The same change as before, lower down by the changes that arrived.
      EXPECT_EQ(top.row(), 100 + 3500);
      EXPECT_EQ(top.siblingAtColumn(AlarmsModel::Time).data().toString(), lowerTime);
    }
    // Scrolled up to the top at any time: the newest change.
    view.verticalScrollBar()->setValue(0);
    EXPECT_EQ(view.indexAt(QPoint(4, 2)).siblingAtColumn(AlarmsModel::Time).data().toString().toStdString(),
              alarms.List().Row(0).timeText);
  }
}


// A live session starts with the value chart showing all of it, however the
// last batch's chart was zoomed; a zoom on the newest record then slides
// with the records that arrive, any other stays where it was put.
TEST_F(LiveWindowTest, ALiveChartStartsWholeAndAZoomOnTheNewestFollows) {
  UseTestClock();
  // The batch pass has 41 EPS records, zoomed around the plot's centre.
  window_->OpenFiles({QString::fromStdString(Pass().WriteTo(dir_ / "batch.kss").string())});
  ChartControl& chart = *window_->Ui().MSChart1;
  ASSERT_EQ(chart.RowCount(), 41);
  chart.ZoomAt(4, chart.PlotRect().center().toPoint());
  ASSERT_TRUE(chart.Zoomed());

  const auto path = dir_ / "eps.kss";
  // n EPS frames numbered from first, with channel 3 set to each frame's number.
  const auto eps = [](int first, int n) {
    KissLogBuilder log;
    for (int i = first; i < first + n; ++i) {
      log.Utc("03-May-2023 09:" + std::to_string(10 + i / 60) + ":" + std::to_string(10 + i % 40) + ".00")
          .Frame(test::EpsFrame().S16LE(30, static_cast<std::int16_t>(i)));
    }
    return log;
  };
  eps(0, 20).WriteTo(path);
  live().Follow(QString::fromStdString(path.string()));
  ASSERT_TRUE(WaitForFrames(20));
  Tick(LiveSession::kRefreshMs);
  ASSERT_EQ(chart.RowCount(), 20);
  // The live session starts unzoomed, whatever zoom the batch's chart had.
  EXPECT_FALSE(chart.Zoomed());
  EXPECT_EQ(chart.XRange(), ChartViewport::FullX(20));

  // The wheel at the plot's right edge keeps the newest record there; at
  // its left edge, the oldest.
  const QRectF plot = chart.PlotRect();
  int frames = 20;
  for (const bool onNewest : {true, false}) {
    SCOPED_TRACE(onNewest ? "on the newest" : "elsewhere");
    chart.ResetZoom();
    // Zooms just inside the plot's right edge, near the newest record, or just inside its left
    // edge.
    chart.ZoomAt(4, QPoint(static_cast<int>(onNewest ? plot.right() - 1 : plot.left() + 1), static_cast<int>(plot.center().y())));
    const ChartControl::Range before = chart.XRange();
    ASSERT_TRUE(chart.Zoomed());
    // The zoom holds the newest record, index frames-1, only when the wheel was at the right edge.
    ASSERT_EQ(before.second > frames - 1, onNewest);
    Append(path, eps(frames, 5));
    frames += 5;
    ASSERT_TRUE(WaitForFrames(static_cast<std::uint64_t>(frames)));
    Tick(LiveSession::kRefreshMs);
    ASSERT_EQ(chart.RowCount(), frames);
    const double width = before.second - before.first;
    // A zoom on the newest keeps its width and slides to end at frames-0.5, 24.5 after the first
    // five new records. Any other zoom is left as it was.
    const ChartControl::Range after = onNewest ? ChartControl::Range{frames - 0.5 - width, frames - 0.5} : before;
    EXPECT_EQ(chart.XRange(), after);
  }
  // Show All: every record again, and it stays so as records arrive.
  chart.ResetZoom();
  Append(path, eps(frames, 5));
  ASSERT_TRUE(WaitForFrames(static_cast<std::uint64_t>(frames + 5)));
  Tick(LiveSession::kRefreshMs);
  EXPECT_EQ(chart.XRange(), ChartViewport::FullX(frames + 5));
}

// A second channel laid over the chart keeps its legend through a live
// session: the records start over, the series are made anew at each refresh,
// and the legend names both once the charted kind has records again.
TEST_F(LiveWindowTest, ALiveChartKeepsTheSecondChannelAndItsLegend) {
  UseTestClock();
  window_->OpenFiles({QString::fromStdString(Pass().WriteTo(dir_ / "batch.kss").string())});
  ChartControl& chart = *window_->Ui().MSChart1;
  // Channel 16 is laid over channel 3.
  window_->OverlayChannel(16);
  QLegend& legend = *chart.chart()->legend();
  // Checks the legend after the chart's layout has run: both channels' export names, in order,
  // shown above the plot area.
  const auto legendShows = [&] {
    QApplication::processEvents();  // the chart's layout
    QStringList names;
    for (const QLegendMarker* marker : legend.markers()) names << marker->label();
    EXPECT_EQ(names, QStringList({QString::fromStdString(ChannelExportName(3)), QString::fromStdString(ChannelExportName(16))}));
    EXPECT_TRUE(legend.isVisible());
    EXPECT_GT(legend.geometry().height(), 0);
    EXPECT_LE(legend.geometry().bottom(), chart.chart()->plotArea().top()) << "above the plot, not under it";
  };
  legendShows();

  const auto path = dir_ / "eps.kss";
  KissLogBuilder().WriteTo(path);
  live().Follow(QString::fromStdString(path.string()));
  // The session starts with an empty file, so there are no EPS records yet.
  Tick(LiveSession::kRefreshMs);
  // No EPS record yet: nothing to chart, no legend.
  EXPECT_EQ(chart.RowCount(), 0);
  EXPECT_FALSE(legend.isVisible());
  int frames = 0;
  for (int burst = 0; burst < 3; ++burst) {
    KissLogBuilder log;
    // Five frames per burst, stamped 10 to 24 s, with channel 3 set to the frame's number.
    for (int i = 0; i < 5; ++i, ++frames) {
      log.Utc("03-May-2023 09:10:" + std::to_string(10 + frames) + ".00").Frame(test::EpsFrame().S16LE(30, static_cast<std::int16_t>(frames)));
    }
    Append(path, log);
    ASSERT_TRUE(WaitForFrames(static_cast<std::uint64_t>(frames)));
    Tick(LiveSession::kRefreshMs);
    SCOPED_TRACE(frames);
    ASSERT_EQ(chart.RowCount(), frames);
    // The overlay survives each refresh that makes the series anew.
    EXPECT_EQ(window_->OverlaidChannel(), 16);
    EXPECT_TRUE(chart.HasOverlay());
    legendShows();
  }
}

}  // namespace
}  // namespace norvala
