// The Outputs and HexDump lists as models over the core's lists.

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QCoreApplication>
#include <QListView>
#include <QScrollBar>

#include "ui/list_models.h"
#include "window_test_support.h"

namespace norvala::test {
namespace {

TEST_F(WindowTest, ListModelsFollowTheCore) {
  QAbstractItemModelTester outputsTester(ui().List2Model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  QAbstractItemModelTester hexTester(ui().List6Model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  KissLogBuilder log;
  log.Utc("15-Nov-2014 10:23:45.67").Frame(TlmFrame()).Frame(EpsWithRaw(5)).Frame(FrameBytes::Data(17));
  const QString a = Log("a.kss", log);
  OpenPicked({a});
  EXPECT_EQ(ui().List2Model->rowCount(), 1);
  EXPECT_EQ(ui().List2Model->index(0).data().toString(),
            "15-Nov-2014 10:23:45.67 UTC | tlm on request | frame: 02 06 00 00 | cmd: 02 21 00 00");
  ASSERT_EQ(ui().List6Model->rowCount(), 3);
  EXPECT_EQ(ui().List6Model->index(2).data().toString(), "UNK|003: ");
  EXPECT_TRUE(ui().List6Model->index(1).data().toString().startsWith("COM|002: 00 06 00 7A 02 03 00 76 "));
  EXPECT_EQ(ui().Label13->text(), "3");
  EXPECT_EQ(ui().Label8->text(), "1");
  EXPECT_TRUE(ui().List2->uniformItemSizes());
  EXPECT_TRUE(ui().List6->uniformItemSizes());
  // A fixed-pitch font: every character as wide as any other.
  const QFontMetrics fm(ui().List6->font());
  EXPECT_EQ(fm.horizontalAdvance(QLatin1Char('i')), fm.horizontalAdvance(QLatin1Char('W')));
  EXPECT_EQ(fm.horizontalAdvance(QLatin1Char('0')), fm.horizontalAdvance(QLatin1Char('|')));

  // A second batch: List2 grows, List6 starts again.
  OpenPicked({a});
  EXPECT_EQ(ui().List2Model->rowCount(), 2);
  EXPECT_EQ(ui().List6Model->rowCount(), 3);
  // The HexDump filter narrows List6 in the core; the window re-reads it.
  core_->FilterHexDump("TLM");
  w().HexDumpChanged();
  EXPECT_EQ(ui().List6Model->rowCount(), 1);
  EXPECT_EQ(ui().Label13->text(), "1");
}

// A live session's lists drop their oldest rows beyond the cap: the models
// follow (Qt's model tester checks every signal), showing the newest rows.
TEST_F(WindowTest, ListModelsFollowALiveSessionsCap) {
  QAbstractItemModelTester outputsTester(ui().List2Model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  QAbstractItemModelTester hexTester(ui().List6Model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  core_->SetLiveFrameCap(5);
  core_->BeginLive();
  ui().List6Model->Reload();
  for (const int frames : {3, 4, 20}) {
    SCOPED_TRACE(frames);
    KissLogBuilder log;
    for (int i = 0; i < frames; ++i) log.Frame(TlmFrame().Set(26, static_cast<std::uint8_t>(i)));
    core_->FeedLive(log.bytes().data(), log.bytes().size());
    ui().List2Model->Sync();
    ui().List6Model->Sync();
    const int rows = static_cast<int>(std::min<std::size_t>(core_->FrameCount(), 5));
    ASSERT_EQ(ui().List6Model->rowCount(), rows);
    ASSERT_EQ(ui().List2Model->rowCount(), rows);
    for (int row = 0; row < rows; ++row) {
      EXPECT_EQ(ui().List6Model->index(row).data().toString().toStdString(),
                core_->HexDumpLine(static_cast<std::size_t>(row)).substr(0, core_->HexDumpLine(static_cast<std::size_t>(row)).size() - 2));
      EXPECT_EQ(ui().List2Model->index(row).data().toString().toStdString(), core_->Outputs()[static_cast<std::size_t>(row)]);
    }
    EXPECT_TRUE(ui().List6Model->index(rows - 1).data().toString().startsWith(
        QStringLiteral("TLM|%1:").arg(core_->FramesInFile(), 3, 10, QLatin1Char('0'))));
  }
}

TEST_F(WindowTest, ListTextsAreSingleByte) {
  // A time text without "UTC" is the frame's whole text, bytes above 127 included.
  KissLogBuilder log;
  log.Timestamp(std::string("\xE4\xF6\xFC")).Frame(TlmFrame());
  OpenPicked({Log("a.kss", log)});
  EXPECT_TRUE(ui().List2Model->index(0).data().toString().startsWith(QString::fromLatin1("\t\xE4\xF6\xFC | tlm")));
}

// Whether the list, scrolled fully to the right, shows the last character
// of `row`'s line.
bool ShowsLineEnd(QListView& list, int row) {
  QCoreApplication::processEvents();
  list.horizontalScrollBar()->setValue(list.horizontalScrollBar()->maximum());
  QCoreApplication::processEvents();
  const QModelIndex index = list.model()->index(row, 0);
  const int textWidth = QFontMetrics(list.font()).horizontalAdvance(index.data().toString());
  return list.visualRect(index).left() + textWidth <= list.viewport()->width();
}

TEST_F(WindowTest, ListsScrollToTheEndOfTheirLongestLine) {
  // The longest lines in the middle, a short one last: the view must not
  // take the last line's width for all of them.
  KissLogBuilder log;
  log.Utc("15-Nov-2014 10:23:45.67").Frame(CamFrame(1, 0)).Frame(FrameBytes::Data(400));
  for (int i = 0; i < 120; ++i) log.Frame(ComFrame());
  log.Frame(FrameBytes::Data(20));
  OpenPicked({Log("a.kss", log)});
  ui().SSTab1->SetCurrentIndex(5);
  QCoreApplication::processEvents();
  QListView& list6 = *ui().List6;
  const int rows = list6.model()->rowCount();
  ASSERT_EQ(rows, 123);
  int longest = 0;
  for (int row = 0; row < rows; ++row) {
    if (List6Lines(w())[row].size() > List6Lines(w())[longest].size()) longest = row;
  }
  ASSERT_EQ(longest, 1);
  ASSERT_LT(List6Lines(w()).back().size(), 40);
  EXPECT_TRUE(ShowsLineEnd(list6, longest));
  // The frame number grows to four digits in a second file: its lines are
  // one character longer than any before.
  KissLogBuilder many;
  for (int i = 0; i < 1000; ++i) many.Frame(FrameBytes::Data(20));
  many.Frame(FrameBytes::Data(400)).Frame(FrameBytes::Data(18));
  OpenPicked({Log("many.kss", many)});
  ui().SSTab1->SetCurrentIndex(5);
  EXPECT_TRUE(ShowsLineEnd(list6, 1000));
  // Narrowed by the filter, the list measures itself anew.
  ui().Check2->setChecked(true);
  ui().Text6->setText("UNK|1002");
  ASSERT_EQ(list6.model()->rowCount(), 1);
  QCoreApplication::processEvents();
  EXPECT_LT(list6.horizontalScrollBar()->maximum(), 50);

  // The Outputs list likewise: a camera line among request lines.
  ui().SSTab1->SetCurrentIndex(2);
  QListView& list2 = *ui().List2;
  int widest = 0;
  for (int row = 0; row < list2.model()->rowCount(); ++row) {
    if (list2.model()->index(row, 0).data().toString().size() >
        list2.model()->index(widest, 0).data().toString().size()) {
      widest = row;
    }
  }
  EXPECT_TRUE(ShowsLineEnd(list2, widest));
}

}  // namespace
}  // namespace norvala::test
