// The summary after each file: the value boxes, the on-board time, the
// frame count and channel 3 selected and charted.

#include <QProgressBar>
#include <QTest>
#include "window_test_support.h"

namespace norvala::test {
namespace {

TEST_F(WindowTest, BoxesAndLabel4AfterABatch) {
  FrameBytes eps = EpsWithRaw(1234);
  const QString a = Log("a.kss", KissLogBuilder().Frame(EpsWithRaw(1000)).Frame(eps).Frame(CdhsFrame().U32LE(26, 77)));
  OpenPicked({a});
  for (int ch = 1; ch <= 98; ++ch) {
    SCOPED_TRACE(ch);
    EXPECT_EQ(Box(ch).toLatin1().toStdString(), core_->BoxText(ch));
  }
  EXPECT_FALSE(Box(1).isEmpty());
  EXPECT_EQ(ui().Label4->text().toLatin1().toStdString(), core_->Records().Eps(2)->ObcTime);
  EXPECT_FALSE(ui().ProgressBar1->isVisible());
  EXPECT_EQ(w().cursor().shape(), Qt::ArrowCursor);  // the default pointer again
}

TEST_F(WindowTest, Text2ShowsEachFilesFrameCount) {
  KissLogBuilder ten;
  for (int i = 0; i < 10; ++i) ten.Frame(FrameBytes::Data(30));
  KissLogBuilder four;
  for (int i = 0; i < 4; ++i) four.Frame(FrameBytes::Data(30));
  const QString a = Log("ten.kss", ten);
  const QString b = Log("four.kss", four);
  QStringList counts;
  QObject::connect(&w(), &Form1::FileSummaryShown, [&] { counts << ui().Text2->text(); });
  OpenPicked({a, b});
  EXPECT_EQ(counts, QStringList({"10", "4"}));
  EXPECT_EQ(ui().Label13->text(), "14");
}

TEST_F(WindowTest, ChannelThreeIsSelectedAfterEveryFile) {
  const QString a = Log("a.kss", KissLogBuilder().Frame(EpsWithRaw(1000)));
  const QString b = Log("b.kss", KissLogBuilder().Frame(EpsWithRaw(2000)));
  QTest::mouseClick(ui().Option1[20], Qt::LeftButton, {}, QPoint(5, 8));
  ASSERT_EQ(w().SelectedChannel(), 20);
  std::vector<int> selected;
  QObject::connect(&w(), &Form1::FileSummaryShown, [&] {
    selected.push_back(w().SelectedChannel());
    // The user picks another channel while the batch waits between files.
    w().SelectChannel(20);
  });
  OpenPicked({a, b});
  EXPECT_EQ(selected, std::vector<int>({3, 3}));
  EXPECT_EQ(w().SelectedChannel(), 20);  // the click after the last file stands
}

TEST_F(WindowTest, SummarySelectsChannelThreeAndChartsIt) {
  const QString a = Log("a.kss", KissLogBuilder().Frame(EpsWithRaw(1000)).Frame(EpsWithRaw(1100)));
  QTest::mouseClick(ui().Option1[20], Qt::LeftButton, {}, QPoint(5, 8));
  OpenPicked({a});
  EXPECT_EQ(w().SelectedChannel(), 3);
  EXPECT_TRUE(ui().Option1[3]->isChecked());
  EXPECT_FALSE(ui().Option1[20]->isChecked());
  EXPECT_EQ(ui().Frame[5]->Caption(), "MPB >1230 [V]");
  EXPECT_EQ(ui().Text1[3]->palette().color(QPalette::Base), Form1::kHighlight);
  EXPECT_EQ(ui().Text1[20]->palette().color(QPalette::Base), Form1::kBoxWhite);
  EXPECT_EQ(ui().MSChart1->RowCount(), 2);
}

}  // namespace
}  // namespace norvala::test
