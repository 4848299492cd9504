// File > Open with a scripted dialog, the old dialog's room for names, log
// files named on the command line, a batch's unread files and its Cancel, and
// the folder the file dialogs start in.

#include <QAction>
#include <QFileInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "support/satnogs_export_writer.h"
#include "ui/list_models.h"
#include "ui/local_path.h"
#include "ui/user_settings.h"
#include "window_test_support.h"

namespace norvala::test {
namespace {

TEST_F(WindowTest, BatchOfTwoFilesCountsInTheStatusLine) {
  const QString a = Log("a.kss", KissLogBuilder().Frame(EpsWithRaw(1000)).Frame(TlmFrame()));
  const QString b = Log("b.kss", KissLogBuilder().Frame(EpsWithRaw(2000)));
  QStringList statuses;
  QStringList paths;
  // FileSummaryShown fires once per file, so capturing the status text and the current path at
  // each signal shows the "(n/total)" counter and the current path moving with each file.
  QObject::connect(&w(), &Form1::FileSummaryShown, [&] {
    statuses << ui().Label3->text();
    paths << QString::fromStdString(w().CurrentLogPath());
  });
  OpenPicked({a, b});
  EXPECT_EQ(statuses, QStringList({"File: " + a + " (1/2)", "File: " + b + " (2/2)"}));
  EXPECT_EQ(paths, QStringList({a, b}));
  EXPECT_EQ(ui().Label3->text(), "done ...");
  EXPECT_EQ(w().List3(), QStringList({a, b}));
  EXPECT_EQ(w().CurrentLogPath(), b.toStdString());
  EXPECT_EQ(core_->Records().EpsCount, 2);
  // After the batch the CAM slot scroll bar and its label are expected at slot 2.
  EXPECT_EQ(ui().HScroll5->value(), 2);
  EXPECT_EQ(ui().Label12->text(), "Slot: 2");
  EXPECT_TRUE(messages_.isEmpty());
  EXPECT_TRUE(ui().MenuFileOpen->isEnabled());
}

TEST_F(WindowTest, UnreadFilesOfABatchAreNamedInTheStatusLine) {
  // An unreadable first file does not stop the batch: the good file is still decoded, the status
  // line starts with "done ..." and names only the unread file, and the tooltip repeats the full
  // text in case it is long.
  w().OpenFiles({Q(dir_ / "missing.kss"), Log("good.kss", KissLogBuilder().Frame(EpsFrame()))});
  EXPECT_TRUE(ui().Label3->text().startsWith("done ...")) << ui().Label3->text().toStdString();
  EXPECT_TRUE(ui().Label3->text().contains("missing.kss")) << ui().Label3->text().toStdString();
  EXPECT_FALSE(ui().Label3->text().contains("good.kss"));
  EXPECT_EQ(ui().Label3->toolTip(), ui().Label3->text());
}

TEST_F(WindowTest, AnExportIsDecodedAndNamedInTheStatusLineWithItsBadLines) {
  ExportedPass pass;
  pass.Add("2024-03-14 09:41:07", EpsWithRaw(100).bytes()).Add("2024-03-14 09:41:09", EpsWithRaw(200).bytes());
  WriteFile(dir_ / "pass.txt", "2024-03-14 09:41:10|0\n" + pass.Export());
  w().OpenFiles({Log("station.kss", KissLogBuilder().Frame(TlmFrame())), Q(dir_ / "pass.txt")});
  EXPECT_EQ(ui().Label3->text(), "done ... pass.txt: SatNOGS export, 1 bad line left out: line 1 (odd length)");
  EXPECT_EQ(core_->Records().EpsCount, 2);
  EXPECT_EQ(core_->TimeText(), "14-Mar-2024 09:41:09.00 UTC");

  // A clean one is named too: the status line says how the file was read.
  WriteFile(dir_ / "pass.txt", pass.Export());
  w().OpenFiles({Q(dir_ / "pass.txt")});
  EXPECT_EQ(ui().Label3->text(), "done ... pass.txt: SatNOGS export");
}

TEST_F(WindowTest, CancelStopsTheBatchAndKeepsWhatWasDecoded) {
  KissLogBuilder first;
  for (int i = 0; i < 30; ++i) first.Frame(EpsWithRaw(static_cast<std::int16_t>(i)));
  const QString a = Log("a.kss", first);
  const QString b = Log("b.kss", KissLogBuilder().Frame(CdhsFrame()));
  bool cancelShown = false;
  // After the first file the user presses Cancel.
  QObject::connect(&w(), &Form1::FileSummaryShown, &w(), [this, &cancelShown] {
    if (!w().BatchRunning() || cancelShown) return;
    cancelShown = ui().CancelBatch->isVisible() && ui().CancelBatch->isEnabled();
    QTest::mouseClick(ui().CancelBatch, Qt::LeftButton);
  });
  OpenPicked({a, b});
  EXPECT_TRUE(cancelShown);
  EXPECT_FALSE(w().BatchRunning());
  EXPECT_EQ(ui().Label3->text(), "cancelled after 30 frames");
  EXPECT_EQ(core_->Records().EpsCount, 30) << "what was decoded stays";
  EXPECT_EQ(core_->Records().CdhsCount, 0);
  EXPECT_FALSE(ui().CancelBatch->isVisible());
  // Export CSV and the report read again only the file that was decoded.
  const ShownData shown = w().WhatIsShown();
  ASSERT_EQ(shown.sources.size(), 1u);
  EXPECT_EQ(shown.sources[0].path, PathBytes(a));
}

TEST_F(WindowTest, CancelDecodesTheLastSelectionAgain) {
  const QString a = Log("a.kss", KissLogBuilder().Utc("15-Nov-2014 10:23:45.67").Frame(EpsWithRaw(1000)).Frame(TlmFrame()));
  OpenPicked({a});
  const QString box3 = Box(3);
  ASSERT_FALSE(box3.isEmpty());
  EXPECT_EQ(ui().Label8->text(), "1");

  // With the scripted dialog set to cancel, the next File > Open returns no selection and the
  // window decodes its previous selection again: the file list and box 3 are unchanged, EPS
  // records are not doubled, but the Outputs list gains a second row.
  dialog_->Cancel();
  w().MenuFileOpen_Click();
  EXPECT_EQ(dialog_->asked, 2);
  EXPECT_EQ(w().List3(), QStringList({a}));
  EXPECT_EQ(Box(3), box3);
  EXPECT_EQ(core_->Records().EpsCount, 1);
  EXPECT_EQ(ui().Label8->text(), "2");  // the TLM line a second time
  EXPECT_EQ(ui().List2Model->rowCount(), 2);
  EXPECT_EQ(ui().Label3->text(), "done ...");
}

TEST_F(WindowTest, CancelAtTheFirstOpenDecodesNothing) {
  // The spy counts file summaries; zero means no file was decoded.
  QSignalSpy summaries(&w(), &Form1::FileSummaryShown);
  dialog_->Cancel();
  w().MenuFileOpen_Click();
  EXPECT_EQ(summaries.count(), 0);
  EXPECT_TRUE(w().List3().isEmpty());
  EXPECT_EQ(ui().Label3->text(), "done ...");
  // Slot 2 drawn from the cleared store: black.
  ASSERT_FALSE(ui().Picture1->Image().isNull());
  EXPECT_EQ(ui().Picture1->Image().pixelColor(100, 100), QColor(0, 0, 0));
}

TEST_F(WindowTest, TooLongSelectionShowsTheMessageAndDecodesNothing) {
  const QString a = Log("a.kss", KissLogBuilder().Frame(EpsWithRaw(1000)).Frame(TlmFrame()));
  OpenPicked({a});
  ASSERT_FALSE(Box(3).isEmpty());
  ASSERT_EQ(ui().List6Model->rowCount(), 2);

  // 40 names of 60 characters: far more than 2048 characters.
  QStringList many;
  // Each name is 56 characters plus a four-digit number, 60 in all; 40 of them make 2400
  // characters before the folder is counted.
  for (int i = 0; i < 40; ++i) many << Q(dir_ / (std::string(56, 'x') + std::to_string(1000 + i)));
  QSignalSpy summaries(&w(), &Form1::FileSummaryShown);
  OpenPicked(many);
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_EQ(messages_[0], QString::fromUtf8("Es wurden zu viele Dateien ausgewählt!"));
  EXPECT_EQ(summaries.count(), 0);
  // The file list keeps the previous selection, while the stores were already emptied before the
  // refusal.
  EXPECT_EQ(w().List3(), QStringList({a}));
  // The stores stay cleared: empty boxes, no records, an empty HexDump list.
  EXPECT_TRUE(Box(3).isEmpty());
  EXPECT_EQ(core_->Records().EpsCount, 0);
  EXPECT_EQ(ui().List6Model->rowCount(), 0);
}

TEST_F(WindowTest, SelectionThatJustFitsIsDecoded) {
  // Several files: the folder, then each name, each followed by one separator.
  const std::string folder = dir_.path().string();
  std::vector<std::string> names;
  // The folder counts with one separator. Example: a 20-character folder gives 21, ten
  // 201-character entries bring it to 2031, an eleventh would reach 2232, so the loop stops.
  std::size_t total = folder.size() + 1;
  while (total + 201 <= 2048) {
    // Each name is 196 characters plus a four-digit number, 200 in all, and 201 with its
    // separator.
    names.push_back(std::string(196, 'y') + std::to_string(1000 + names.size()));
    total += 201;
  }
  // The rest is filled by one more name whose length plus its separator reaches exactly 2048; in
  // the example above 17 remain, so the name has 16 characters.
  if (2048 - total >= 2) {
    names.push_back(std::string(2048 - total - 1, 'z'));
    total = 2048;
  }
  ASSERT_EQ(total, 2048u);
  QStringList fits;
  // Each file holds one EPS frame, so the EPS count must equal the number of names.
  for (const auto& n : names) fits << Q(KissLogBuilder().Frame(EpsWithRaw(5)).WriteTo(dir_ / n));
  OpenPicked(fits);
  EXPECT_TRUE(messages_.isEmpty());
  EXPECT_EQ(core_->Records().EpsCount, static_cast<std::int64_t>(names.size()));

  // One character more does not fit.
  QStringList over = fits;
  // One extra character brings the selection to 2049; the refusal also empties the stores, so the
  // EPS count drops to 0.
  over.back() += "z";
  OpenPicked(over);
  EXPECT_EQ(messages_.size(), 1);
  EXPECT_EQ(core_->Records().EpsCount, 0);
}

TEST_F(WindowTest, CommandLineAndDropsAreOneBatchWithoutTheDialog) {
  const QString a = Log("a.kss", KissLogBuilder().Frame(EpsWithRaw(1000)));
  const QString b = Log("b.kss", KissLogBuilder().Frame(EpsWithRaw(2000)).Frame(EpsWithRaw(3000)));
  // OpenFiles is the entry for command-line names and drops: it decodes the list as one batch
  // without asking the dialog.
  w().OpenFiles({a, b});
  EXPECT_EQ(dialog_->asked, 0);
  EXPECT_EQ(w().List3(), QStringList({a, b}));
  EXPECT_EQ(core_->Records().EpsCount, 3);
  EXPECT_EQ(ui().Label3->text(), "done ...");
  EXPECT_EQ(ui().Text2->text(), "2");
}

TEST_F(WindowTest, FileDialogsStartInTheFolderLastUsed) {
  const auto sub = dir_ / "logs";
  std::filesystem::create_directories(sub);
  // Given a file path, the folder of the file is remembered; given a folder path, that folder
  // itself is kept.
  RememberFolderOf(Q(sub / "x.kss"));
  EXPECT_EQ(LastFolder(), Q(sub));
  RememberFolderOf(Q(dir_.path()));
  EXPECT_EQ(LastFolder(), Q(dir_.path()));

  // The chart's own save dialogs too, and a chart saved elsewhere moves the folder.
  for (const auto format : {ChartControl::ImageFormat::Png, ChartControl::ImageFormat::Svg}) {
    // Each chart save format starts its dialog in the remembered folder.
    const QString start = ChartControl::SaveStartPath(format);
    EXPECT_EQ(QFileInfo(start).absolutePath(), Q(dir_.path())) << start.toStdString();
  }
  OpenPicked({Log("eps.kss", KissLogBuilder().Frame(EpsWithRaw(321)))});
  ChartControl& chart = *ui().MSChart1;
  // The asker replaces the save dialog; saving into sub is expected to move the remembered folder
  // there.
  chart.SetSavePathAsker([&sub](QWidget*, ChartControl::ImageFormat) { return Q(sub / "chart.png"); });
  chart.SaveImageAs(ChartControl::ImageFormat::Png);
  EXPECT_TRUE(std::filesystem::exists(sub / "chart.png"));
  EXPECT_EQ(LastFolder(), Q(sub));
}

}  // namespace
}  // namespace norvala::test
