// The Outputs and HexDump lists as models over the core's lists.

#include <QAbstractItemModelTester>
#include <QListView>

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

TEST_F(WindowTest, ListTextsAreSingleByte) {
  // A time text without "UTC" is the frame's whole text, bytes above 127 included.
  KissLogBuilder log;
  log.Timestamp(std::string("\xE4\xF6\xFC")).Frame(TlmFrame());
  OpenPicked({Log("a.kss", log)});
  EXPECT_TRUE(ui().List2Model->index(0).data().toString().startsWith(QString::fromLatin1("\t\xE4\xF6\xFC | tlm")));
}

}  // namespace
}  // namespace norvala::test
