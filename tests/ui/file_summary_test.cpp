// The summary after each file: the value boxes, the on-board time, the
// frame count and channel 3 selected and charted.

#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>

#include "decoders/channel_table.h"
#include "ui/tabs/channel_panels.h"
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
  EXPECT_EQ(ui().Text1[3]->palette().color(QPalette::Base), QColor(255, 255, 192));
  EXPECT_EQ(ui().Text1[20]->palette().color(QPalette::Base), QColor(255, 255, 255));
  EXPECT_EQ(ui().MSChart1->RowCount(), 2);
}

// Whether a box shows its whole text both from its start and with the
// cursor at its end (as after Tab has passed through it).
bool ShowsWholeValue(QLineEdit& box) {
  const int n = static_cast<int>(box.text().size());
  const int middle = box.height() / 2;
  box.setCursorPosition(n);
  box.grab();  // the box scrolls its text as it paints
  const bool startShows = box.cursorPositionAt(QPoint(2, middle)) == 0;
  box.setCursorPosition(0);
  box.grab();
  const bool endShows = box.cursorPositionAt(QPoint(box.width() - 2, middle)) == n;
  return startShows && endShows;
}

// Every field of every packet at the extremes its readers can return: the
// widest text each box's format produces is among them.
TEST_F(WindowTest, WidestValueOfEveryBoxShowsWhole) {
  const std::vector<std::vector<std::uint8_t>> patterns = {
      {0xFF}, {0x00, 0x80}, {0x80, 0x00}, {0xFF, 0x7F}, {0x7F, 0xFF}, {0x00, 0x00, 0x00, 0x80}, {0x80, 0x00, 0x00, 0x00},
  };
  for (const auto& pattern : patterns) {
    SCOPED_TRACE(static_cast<int>(pattern[0]) * 256 + pattern.back());
    KissLogBuilder log;
    log.Utc("15-Nov-2014 10:23:45.67");
    for (FrameBytes f : {EpsFrame(), ComFrame(), CdhsFrame(), AdcsAFrame(), AdcsBFrame()}) {
      for (int pos = 26; pos < static_cast<int>(f.size()); ++pos) f.Set(pos, pattern[static_cast<std::size_t>(pos - 26) % pattern.size()]);
      log.Frame(f);
    }
    OpenPicked({Log("extremes.kss", log)});
    for (int tab : {0, 1, 4}) {
      ui().SSTab1->SetCurrentIndex(tab);
      for (int ch = 1; ch < kChannelCount; ++ch) {
        QLineEdit& box = *ui().Text1[static_cast<std::size_t>(ch)];
        if (!box.isVisible() || box.text().isEmpty()) continue;
        EXPECT_TRUE(ShowsWholeValue(box)) << "channel " << ch << ": " << box.text().toStdString();
        EXPECT_EQ(box.toolTip(), box.text());
      }
    }
  }
}

TEST_F(WindowTest, CaptionsUnitsAndCountsShowWhole) {
  for (int tab : {0, 1, 4}) {
    ui().SSTab1->SetCurrentIndex(tab);
    for (int ch = 0; ch < kChannelCount; ++ch) {
      QRadioButton* option = ui().Option1[static_cast<std::size_t>(ch)];
      if (option->isVisible()) {
        EXPECT_LE(option->sizeHint().width(), option->width()) << option->text().toStdString();
      }
      QLabel* unit = ui().Unit[static_cast<std::size_t>(ch)];
      if (unit != nullptr && unit->isVisible()) {
        EXPECT_LE(unit->sizeHint().width(), unit->width()) << ch;
      }
    }
  }
  // Counts as large as a batch of a few million frames gives.
  for (QWidget* count : std::initializer_list<QWidget*>{ui().Label8, ui().Label13, ui().Text2}) {
    ShowFitted(count, "1050498");
    if (auto* label = qobject_cast<QLabel*>(count)) {
      EXPECT_LE(label->sizeHint().width(), label->width()) << label->objectName().toStdString();
    } else {
      EXPECT_TRUE(ShowsWholeValue(*ui().Text2));
    }
  }
}

}  // namespace
}  // namespace norvala::test
