// The window's live session on Qt's offscreen platform: a fake TNC on
// 127.0.0.1, the default recording, and files opened while connected.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <fstream>
#include <sstream>

#include "core/batch_json.h"
#include "support/fake_tnc.h"
#include "support/kiss_log_builder.h"
#include "support/run_command.h"
#include "ui/form1.h"
#include "ui/live_session.h"

namespace norvala {
namespace {

using test::KissLogBuilder;

class NoDialog : public LogFileDialog {
 public:
  DialogOutcome Ask(QWidget*) override { return {DialogOutcome::Kind::Cancelled, {}}; }
};

class LiveWindowTest : public ::testing::Test {
 protected:
  LiveWindowTest() {
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((dir_ / "data").string()));
    ConfSettings settings{dir_.path().string() + "/", true};
    window_ = std::make_unique<Form1>(core_, settings, std::make_unique<NoDialog>(),
                                      [this](QWidget*, const QString& text) { messages_.push_back(text); });
    window_->show();
    live().ask = [this](QWidget*, const QString& question) {
      questions_.push_back(question);
      return answer_;
    };
  }
  ~LiveWindowTest() override { live().Disconnect(); }

  LiveSession& live() { return *window_->Live(); }

  // Runs the event loop until the window has decoded n data frames (at most 60 s).
  bool WaitForFrames(std::uint64_t n) {
    QElapsedTimer t;
    t.start();
    while (live().FramesDecoded() < n && t.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    return live().FramesDecoded() >= n;
  }

  std::string State(const DecoderCore& core) {
    std::ostringstream out;
    WriteBatchJson(core, {}, out);
    return out.str();
  }

  test::TempDir dir_;
  DecoderCore core_;
  QStringList messages_;
  QStringList questions_;
  bool answer_ = false;
  std::unique_ptr<Form1> window_;
};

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
  for (QAction* a : window_->menuBar()->actions().front()->menu()->actions()) {
    if (!a->isSeparator()) items << a->text().remove('&');
  }
  // The live items stand together, in this order, between Open and Exit.
  const QStringList liveItems{"Connect to TNC...", "Record to...", "Disconnect", "Follow log file..."};
  const qsizetype first = items.indexOf(liveItems.front());
  ASSERT_GE(first, 0) << items.join(", ").toStdString();
  EXPECT_EQ(items.mid(first, liveItems.size()), liveItems);
  EXPECT_LT(items.indexOf("Open"), first);
  EXPECT_EQ(items.back(), "Exit");
  EXPECT_FALSE(live().DisconnectAction()->isEnabled());
  EXPECT_EQ(LiveSession::kCommonPorts, (QStringList{"8001", "8100"}));
  EXPECT_EQ(LiveSession::RecordingName(1683099536077), "live-20230503T073856Z.kss");
}

TEST_F(LiveWindowTest, FramesFromATncThroughDropsShowAsTheLogAndAreRecorded) {
  const KissLogBuilder log = Pass();
  test::FakeTncPlan plan;
  plan.frames = test::SplitFrames(log.bytes());
  plan.dropInside = {5, 30};
  plan.maxPiece = 7;
  const std::uint64_t n = 45;
  test::FakeTnc tnc(plan);

  live().ConnectTo("127.0.0.1", QString::number(tnc.port()));
  EXPECT_TRUE(live().DisconnectAction()->isEnabled());
  ASSERT_TRUE(WaitForFrames(n)) << window_->Ui().Label3->text().toStdString();
  const QString status = window_->Ui().Label3->text();
  EXPECT_TRUE(status.contains("connected to 127.0.0.1:" + QString::number(tnc.port()))) << status.toStdString();
  EXPECT_TRUE(status.contains("frames: 45")) << status.toStdString();
  EXPECT_TRUE(status.contains("last: ")) << status.toStdString();
  const QString recording = live().RecordingPath();
  EXPECT_TRUE(recording.startsWith(QString::fromStdString((dir_ / "data" / "norvala-decoder" / "live").string())));
  EXPECT_TRUE(status.contains("recording to " + recording)) << status.toStdString();
  live().Disconnect();
  EXPECT_EQ(tnc.connections(), 3);

  DecoderCore fromLog;
  fromLog.BeginBatch();
  fromLog.DecodeLogBytes(log.bytes().data(), log.bytes().size());
  EXPECT_EQ(State(core_), State(fromLog));
  EXPECT_EQ(window_->Ui().Text2->text(), "45");
  EXPECT_EQ(window_->Ui().Text1[3]->text().toStdString(), fromLog.BoxText(3));

  // The recording, decoded later, is the same pass.
  DecoderCore fromRecording;
  fromRecording.BeginBatch();
  fromRecording.DecodeLogFile(recording.toStdString());
  EXPECT_EQ(State(fromRecording), State(fromLog));
}

TEST_F(LiveWindowTest, OpeningFilesWhileConnectedAsksToDisconnectFirst) {
  test::FakeTncPlan plan;
  plan.frames = test::SplitFrames(Pass().bytes());
  test::FakeTnc tnc(plan);
  live().ConnectTo("127.0.0.1", QString::number(tnc.port()));
  ASSERT_TRUE(WaitForFrames(45));
  const auto other = KissLogBuilder().Frame(test::TlmFrame()).WriteTo(dir_ / "other.kss");

  answer_ = false;
  window_->OpenFiles({QString::fromStdString(other.string())});
  ASSERT_EQ(questions_.size(), 1);
  EXPECT_TRUE(live().Active());
  EXPECT_EQ(core_.FramesInFile(), 45);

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
  std::ofstream(path, std::ios::binary | std::ios::app).write(reinterpret_cast<const char*>(more.data()),
                                                              static_cast<std::streamsize>(more.size()));
  ASSERT_TRUE(WaitForFrames(3));
  EXPECT_EQ(core_.Records().CdhsCount, 1);
  EXPECT_TRUE(window_->Ui().Label3->text().contains("following")) << window_->Ui().Label3->text().toStdString();
  EXPECT_TRUE(live().RecordingPath().isEmpty());
}

}  // namespace
}  // namespace norvala
