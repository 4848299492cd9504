// The HexDump filter, typed into its box and checked against a plain search
// of the unfiltered lines.

#include <QCheckBox>
#include <QCoreApplication>
#include <fstream>
#include <QTest>

#include "ui/list_models.h"
#include "window_test_support.h"

namespace norvala::test {
namespace {

class HexDumpFilterTest : public WindowTest {
 protected:
  void SetUp() override {
    OpenPicked({Log("pass.kss", MixedPass())});
    all_ = List6Lines(w());
    ASSERT_EQ(all_.size(), 8);
  }
  // The lines of the unfiltered list that contain every one of `texts`.
  QStringList Containing(std::initializer_list<QString> texts) const {
    QStringList out;
    for (const QString& line : all_) {
      bool keep = true;
      for (const QString& t : texts) keep = keep && line.contains(t, Qt::CaseSensitive);
      if (keep) out << line;
    }
    return out;
  }
  QStringList all_;
};

TEST_F(HexDumpFilterTest, TypingNarrowsKeyByKeyAndDeletingBringsNothingBack) {
  ui().Check2->setChecked(true);
  // Each step is checked against a plain search of the unfiltered lines.
  const QStringList afterC = Containing({"C"});
  const QStringList afterCom = Containing({"COM"});
  ASSERT_LT(afterCom.size(), afterC.size());
  ASSERT_LT(afterC.size(), all_.size());
  ASSERT_GE(afterCom.size(), 2);
  const struct {
    char key;
    QStringList expected;
  } steps[] = {{'C', afterC}, {'O', Containing({"CO"})}, {'M', afterCom}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.key);
    QTest::keyClick(ui().Text6, step.key);
    EXPECT_EQ(List6Lines(w()), step.expected);
    EXPECT_EQ(ui().Label13->text(), QString::number(step.expected.size()));
  }
  EXPECT_EQ(ui().Text6->text(), "COM");
  for (const QString& line : List6Lines(w())) EXPECT_TRUE(line.startsWith("COM|")) << line.toStdString();

  for (int i = 0; i < 3; ++i) {
    QTest::keyClick(ui().Text6, Qt::Key_Backspace);
    EXPECT_EQ(List6Lines(w()), afterCom);
    EXPECT_EQ(ui().Label13->text(), QString::number(afterCom.size()));
  }
  EXPECT_TRUE(ui().Text6->text().isEmpty());
  // Unticking brings nothing back either.
  ui().Check2->setChecked(false);
  QTest::keyClick(ui().Text6, 'x');
  EXPECT_EQ(List6Lines(w()), afterCom);

  // The filter never touched List4 and List5.
  EXPECT_EQ(core_->FrameCount(), 8u);
}

TEST_F(HexDumpFilterTest, UntickedTypingChangesNothingButTheCountStays) {
  ui().Label13->clear();
  QTest::keyClicks(ui().Text6, "TLM");
  EXPECT_EQ(List6Lines(w()), all_);
  EXPECT_EQ(ui().Label13->text(), "8");
  // Ticking does not filter by itself; the next change does.
  ui().Check2->setChecked(true);
  EXPECT_EQ(List6Lines(w()).size(), 8);
  QTest::keyClick(ui().Text6, Qt::Key_Backspace);
  EXPECT_EQ(List6Lines(w()), Containing({"TL"}));
  EXPECT_EQ(ui().Label13->text(), "1");
}

TEST_F(HexDumpFilterTest, TextsNoLineHoldsEmptyTheList) {
  const QString texts[] = {
      "com",                            // the lines are upper case
      QString::fromUtf8("COM\u20AC"),   // a character outside Latin-1
      QString::fromLatin1("C\xC9"),     // a Latin-1 character above 127
  };
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    OpenPicked({Q(dir_ / "pass.kss")});
    ASSERT_EQ(ui().Label13->text(), "8");
    ui().Check2->setChecked(true);
    ui().Text6->setText(text);
    EXPECT_EQ(ui().List6Model->rowCount(), 0);
    EXPECT_EQ(ui().Label13->text(), "0");
  }
  // A character with no single-byte form is no "?" in disguise.
  EXPECT_EQ(HexDumpFilterText(QString::fromUtf8("C\u20AC?")), std::string("C\0?", 3));
  EXPECT_EQ(HexDumpFilterText(QString::fromLatin1("\xC9")), "\xC9");
}

TEST_F(HexDumpFilterTest, NextOpenFillsTheListAfresh) {
  ui().Check2->setChecked(true);
  QTest::keyClicks(ui().Text6, "TLM");
  ASSERT_EQ(ui().List6Model->rowCount(), 1);
  OpenPicked({Q(dir_ / "pass.kss")});
  EXPECT_TRUE(ui().Text6->text().isEmpty());
  EXPECT_FALSE(ui().Check2->isChecked());
  EXPECT_EQ(List6Lines(w()), all_);
  EXPECT_EQ(ui().Label13->text(), "8");
}

// The list's rows are read again from the log: a log rewritten since it was
// decoded shows rows that say their bytes are gone, never other bytes, and
// the status line says so once.
class HexDumpReadAgainTest : public WindowTest {};

TEST_F(HexDumpReadAgainTest, ALogChangedUnderTheListIsSaidOnceAndNoWrongByteShown) {
  KissLogBuilder log;
  for (int k = 0; k < 150; ++k) log.Frame(TlmFrame());
  const QString path = Log("tlm.kss", log);
  OpenPicked({path});
  const QStringList before = List6Lines(w());
  ASSERT_EQ(before.size(), 150);
  {
    std::fstream file(path.toStdString(), std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(1 + 17);
    file.put('\x55');
  }
  ui().Label3->clear();
  const QStringList after = List6Lines(w());
  QCoreApplication::processEvents();
  ASSERT_EQ(after.size(), before.size());
  int gone = 0;
  for (int i = 0; i < after.size(); ++i) {
    if (after[i] == before[i]) continue;
    ++gone;
    EXPECT_EQ(after[i], before[i].left(before[i].indexOf(':') + 2) + "(log changed since it was decoded)");
  }
  EXPECT_GT(gone, 0);
  EXPECT_TRUE(ui().Label3->text().contains("changed since it was decoded")) << ui().Label3->text().toStdString();
  ui().Label3->clear();
  List6Lines(w());
  QCoreApplication::processEvents();
  EXPECT_TRUE(ui().Label3->text().isEmpty()) << ui().Label3->text().toStdString();
}

}  // namespace
}  // namespace norvala::test
