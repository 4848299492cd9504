// File > "Export CSV..." and "Save picture...", Telemetry > "Log report...",
// on the offscreen window with the prompts answered by the test, and the
// suffix a save dialog's chosen filter adds to a name without one.

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QProgressDialog>
#include <QTimer>
#include <QPlainTextEdit>
#include <QScrollBar>

#include "images/png_file.h"
#include "support/run_command.h"
#include "ui/data_export_actions.h"
#include "window_test_support.h"

namespace norvala::test {
namespace {

// Tests the window's File and Telemetry export actions, and the dialogs they open, on an offscreen
// window. The fixture installs folder and file prompts that return whatever the test last stored
// in folderAnswer or fileAnswer, so a test sets the answer first and triggers the action after.
// The file prompt also reports "PNG (*.png)" as the chosen filter, which decides the suffix added
// to a name given without one. Some tests call ExportBatchCsv and ShowLogReport directly, and the
// last test checks WithFilterSuffix on its own. The destructor clears the prompts, because the
// installed lambdas hold this and must not outlive the fixture.
class DataExportWindowTest : public WindowTest {
 protected:
  DataExportWindowTest() {
    SetDataExportPrompts({[this](const QString&) { return folderAnswer; },
                          [this](const QString&, const QString&, QString* chosen) {
                            if (chosen) *chosen = QStringLiteral("PNG (*.png)");
                            return fileAnswer;
                          }});
  }
  ~DataExportWindowTest() override { SetDataExportPrompts({}); }

  // Looks the action up by object name and returns null if there is none, which is why each test
  // asserts on it before triggering.
  QAction* Action(const char* name) { return w().findChild<QAction*>(QString::fromLatin1(name)); }

  QString folderAnswer;
  QString fileAnswer;
};

TEST_F(DataExportWindowTest, ExportCsvReadsTheBatchAgainIntoEveryRow) {
  KissLogBuilder log;
  log.Utc("14-Mar-2024 09:41:07.00");
  // 520 EPS frames is more than a round 500, so the file must really hold every row.
  for (int i = 0; i < 520; ++i) log.Frame(EpsWithRaw(static_cast<std::int16_t>(i)));
  OpenPicked({Log("a.kss", log), Log("b.kss", KissLogBuilder().Frame(CdhsFrame()))});
  ASSERT_EQ(w().Core().Records().EpsCount, 520);

  ASSERT_NE(Action("MnuExportCsv"), nullptr);
  EXPECT_EQ(Action("MnuExportCsv")->text().remove('&'), "Export CSV...");
  folderAnswer = Q(dir_ / "csv");
  Action("MnuExportCsv")->trigger();
  const std::string eps = ReadFile(dir_ / "csv" / "eps.csv");
  // 520 frames give 521 lines, one per frame and one more; the single CDHS frame of b.kss gives 2
  // in the same way.
  EXPECT_EQ(std::count(eps.begin(), eps.end(), '\n'), 521);
  const std::string cdhs = ReadFile(dir_ / "csv" / "cdhs.csv");
  EXPECT_EQ(std::count(cdhs.begin(), cdhs.end(), '\n'), 2);
  EXPECT_NE(cdhs.find((dir_ / "b.kss").string()), std::string::npos);
  EXPECT_TRUE(w().Ui().Label3->text().startsWith("CSV written")) << w().Ui().Label3->text().toStdString();
  EXPECT_EQ(w().Core().Records().EpsCount, 520) << "the window's own state is left alone";
}

TEST_F(DataExportWindowTest, SavePictureWritesTheShownSlotAsFitsOrPng) {
  OpenPicked({Log("cam.kss", KissLogBuilder().Frame(CamFrameOfPixels(3, 0, {}))
                                 .Frame(CamFrame(3, 400)))});
  // Shows slot 3, the slot both camera frames belong to; the saved header names that slot and
  // counts its 2 chunks.
  w().Ui().HScroll5->setValue(3);
  ASSERT_NE(Action("MnuSavePicture"), nullptr);
  EXPECT_TRUE(w().Ui().Picture1->actions().contains(Action("MnuSavePicture"))) << "in the picture's context menu";

  fileAnswer = Q(dir_ / "shown.fits");
  Action("MnuSavePicture")->trigger();
  const std::string fits = ReadFile(dir_ / "shown.fits");
  // 640 x 480 x 2 = 614400 bytes fill 214 blocks of 2880, the last one padded, and the header adds
  // one more: 215.
  ASSERT_EQ(fits.size(), 2880u * 215);  // one header block, then 640 x 480 x 2 bytes in 2880-byte blocks
  EXPECT_EQ(fits.substr(0, 30), "SIMPLE  =                    T");
  EXPECT_NE(fits.find("SLOT    =                    3"), std::string::npos);
  EXPECT_NE(fits.find("CHUNKS  =                    2"), std::string::npos);

  // With no suffix, the "PNG (*.png)" the prompt reports as chosen adds .png, so the file is read
  // back as shown.png.
  fileAnswer = Q(dir_ / "shown");  // no extension: the chosen filter's
  Action("MnuSavePicture")->trigger();
  const Result<RgbRaster> png = ReadPng(dir_ / "shown.png");
  ASSERT_TRUE(png.ok()) << png.error();
  EXPECT_EQ(png->width, 640);
  EXPECT_EQ(png->height, 480);
  EXPECT_TRUE(w().Ui().Label3->text().endsWith("shown.png saved")) << w().Ui().Label3->text().toStdString();
}

TEST_F(DataExportWindowTest, LogReportShowsTheBatchAsText) {
  OpenPicked({Log("a.kss", KissLogBuilder().Utc("14-Mar-2024 09:41:07.00").Frame(EpsFrame()).Frame(EpsFrame()))});
  ASSERT_NE(Action("MnuLogReport"), nullptr);
  Action("MnuLogReport")->trigger();
  auto* report = w().findChild<QDialog*>(QStringLiteral("LogReport"));
  ASSERT_NE(report, nullptr);
  auto* text = report->findChild<QPlainTextEdit*>();
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->isReadOnly());
  // The two EpsFrame() frames carry the same payload, so the second one counts as a repeat.
  EXPECT_TRUE(text->toPlainText().contains("frames repeating an earlier payload: 1"))
      << text->toPlainText().toStdString();
  EXPECT_TRUE(text->toPlainText().contains("first time: 14-Mar-2024 09:41:07.00 UTC"));
}

TEST_F(DataExportWindowTest, ExportAndReportReadALogWhoseNameIsNoUtf8) {
  // A Latin-1 name: Qt shows its byte E9 as U+FFFD, so the text alone names another file.
  const std::string name = "caf\xE9.kss";
  KissLogBuilder log;
  log.Utc("14-Mar-2024 09:41:07.00").Frame(EpsFrame()).Frame(EpsFrame()).Frame(CdhsFrame());
  log.WriteTo(dir_ / name);
  // Decodes the path's bytes the way Qt shows them, so the string the window gets holds U+FFFD and
  // no longer names the file on disk byte for byte.
  const QString shown = QFile::decodeName(QByteArray::fromStdString((dir_ / name).string()));
  ASSERT_TRUE(shown.contains(QChar(0xFFFD))) << "the case tests nothing";
  w().OpenFiles({shown});
  ASSERT_EQ(w().Core().Records().EpsCount, 2);

  ASSERT_TRUE(ExportBatchCsv(w(), Q(dir_ / "csv")));
  const std::string eps = ReadFile(dir_ / "csv" / "eps.csv");
  EXPECT_EQ(std::count(eps.begin(), eps.end(), '\n'), 3) << eps;
  ShowLogReport(w());
  auto* report = w().findChild<QDialog*>(QStringLiteral("LogReport"));
  ASSERT_NE(report, nullptr);
  const QString text = report->findChild<QPlainTextEdit*>()->toPlainText();
  // Two EPS frames and one CDHS frame make the 3 the report should count.
  EXPECT_TRUE(text.contains("(data 3,")) << text.toStdString();
}

TEST_F(DataExportWindowTest, ExportProgressHasATitleAndOneSizeThroughout) {
  KissLogBuilder log;
  log.Utc("14-Mar-2024 09:41:07.00");
  // 2000 frames make the export run long enough for its progress dialog to show.
  for (int i = 0; i < 2000; ++i) log.Frame(EpsFrame());
  OpenPicked({Log("a.kss", log)});
  QSize first;
  bool sameSize = true;
  QString title;
  QTimer poll;
  // ExportBatchCsv turns the event loop while it runs, so this timer fires during the export: it
  // keeps the title, the first size seen, and whether the size stayed the same with a fixed
  // minimum and maximum.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = w().findChild<QDialog*>(QStringLiteral("ExportProgress"));
    if (dialog == nullptr || !dialog->isVisible()) return;
    title = dialog->windowTitle();
    if (first.isEmpty()) first = dialog->size();
    sameSize = sameSize && dialog->size() == first && dialog->minimumSize() == dialog->maximumSize();
  });
  poll.start(1);
  ASSERT_TRUE(ExportBatchCsv(w(), Q(dir_ / "csv")));
  poll.stop();
  ASSERT_FALSE(first.isEmpty()) << "the progress never showed";
  EXPECT_EQ(title, "Export CSV");
  EXPECT_GE(first.width(), 400);
  EXPECT_TRUE(sameSize);
  auto* dialog = w().findChild<QDialog*>(QStringLiteral("ExportProgress"));
  EXPECT_EQ(dialog, nullptr) << "gone after the export";
}

TEST_F(DataExportWindowTest, CancelledExportLeavesNoFile) {
  KissLogBuilder log;
  log.Utc("14-Mar-2024 09:41:07.00");
  for (int i = 0; i < 2000; ++i) log.Frame(EpsFrame());
  OpenPicked({Log("a.kss", log)});
  // Cancel as soon as the progress shows.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // Cancels on the first tick that finds the dialog, so the export stops part way and must
    // return false and leave no eps.csv.
    if (auto* dialog = w().findChild<QProgressDialog*>(QStringLiteral("ExportProgress"))) dialog->cancel();
  });
  poll.start(0);
  EXPECT_FALSE(ExportBatchCsv(w(), Q(dir_ / "csv")));
  poll.stop();
  EXPECT_EQ(w().Ui().Label3->text(), "CSV export cancelled");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "csv" / "eps.csv"));
}

TEST(SaveSuffixTest, TheChosenFiltersSuffixIsAddedWhenTheNameHasNone) {
  struct Case {
    const char* path;
    const char* filter;
    const char* wanted;
  };
  // A name that already has a suffix keeps it, a dot in a folder name does not count as one, and
  // an empty path stays empty.
  for (const Case& c : {Case{"/tmp/shown", "PNG (*.png)", "/tmp/shown.png"},
                        Case{"/tmp/shown", "FITS (*.fits)", "/tmp/shown.fits"},
                        Case{"/tmp/report", "Text (*.txt)", "/tmp/report.txt"},
                        Case{"/tmp/shown.fits", "PNG (*.png)", "/tmp/shown.fits"},
                        Case{"/tmp/a.b/shown", "PNG (*.png)", "/tmp/a.b/shown.png"}, Case{"", "PNG (*.png)", ""}}) {
    EXPECT_EQ(WithFilterSuffix(c.path, c.filter), c.wanted) << c.path;
  }
}

}  // namespace
}  // namespace norvala::test
