// The main window on the offscreen platform: layout, File > Open, the
// summary after a file, channel selection and charts, and the CAM tab.

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

#include "decoders/channel_table.h"
#include "ui/list_models.h"
#include "core/window_rules.h"
#include "window_test_support.h"

namespace norvala::test {
namespace {

// --- Layout and start-up -----------------------------------------------------

TEST_F(WindowTest, WindowCaptionSizeAndTabs) {
  EXPECT_EQ(w().windowTitle(), "Norvala-1 Telemetry Decoder (Tamsk)");
  // The client area, not the framed window, has the stated size.
  EXPECT_EQ(w().Client()->size(), QSize(760, 805));
  EXPECT_EQ(w().minimumSize(), w().maximumSize());  // fixed size
  EXPECT_FALSE(w().windowFlags() & Qt::WindowMaximizeButtonHint);
  const QStringList tabs{"EPS", "COM / CDHS", "Outputs", "CAM", "ADCS", "HexDump"};
  ASSERT_EQ(w().SSTab1()->Count(), 6);
  // The six captions are compared in tab order.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(w().SSTab1()->Caption(i), tabs[i]);
  EXPECT_EQ(w().SSTab1()->CurrentIndex(), 0);
  EXPECT_EQ(w().SSTab1()->geometry(), QRect(8, 16, 745, 401));
  EXPECT_EQ(w().Frame5()->geometry(), QRect(8, 424, 745, 345));
  EXPECT_EQ(w().MSChart1()->geometry(), QRect(16, 16, 721, 321));
  EXPECT_EQ(w().MSChart1()->toolTip(), "graphical value");
  EXPECT_EQ(w().MSChart2()->toolTip(), "graphical value");
  EXPECT_EQ(w().Label3()->geometry(), QRect(48, 776, 649, 17));
  EXPECT_EQ(w().Text2()->geometry(), QRect(712, 776, 41, 19));
  EXPECT_TRUE(w().Text2()->isReadOnly());
  EXPECT_FALSE(w().Text2()->hasFrame());
  // The vertical bits are masked out, so only the horizontal alignment is compared.
  EXPECT_EQ(w().Text2()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

TEST_F(WindowTest, PanelsHoldTheirChannelsInOrder) {
  struct PanelCase {
    int frame;
    const char* caption;
    std::vector<int> rows;  // -1: empty row
  };
  // Each case names a panel by its frame number. Captions are compared exactly, with the trailing
  // space of "EPS " included.
  const PanelCase cases[] = {
      {1, "EPS ", {27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45}},
      {2, "Power", {16, 17, 18, 19, 20, 21, 22, 23, -1, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {3, "SPB / MPPT", {1, 2, 3, -1, 13, 14, 15, -1, 24, 25, 26, -1, 46, 47, 48, -1, 50, 49}},
      {4, "COM HK", {51, 54, 56, 57, 58, -1, 52, 53, 55}},
      {6, "CDHS HK", {59, 60, 61, 62, 63, 64, 65, -1, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77}},
      {7, "Gyro 0", {80, 81, 82}},
      {10, "Gyro 3", {89, 90, 91}},
      {12, "Magn 1", {95, 96, 97}},
      {13, "ADCS Temps", {78, 79, 98}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    Panel* panel = w().Frame(c.frame);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Caption(), c.caption);
    for (std::size_t row = 0; row < c.rows.size(); ++row) {
      const int ch = c.rows[row];
      // An empty row is skipped but still advances `row`, so the rows after it keep their spacing.
      if (ch < 0) continue;
      SCOPED_TRACE(ch);
      EXPECT_EQ(w().Option1(ch)->parentWidget(), panel);
      // Rows lie 16 pixels apart from y = 24. Channel 4 in the tenth row of "Power" (index 9) sits
      // at 24 + 16 × 9 = 168.
      EXPECT_EQ(w().Option1(ch)->y(), 24 + 16 * static_cast<int>(row));
      EXPECT_EQ(w().Text1(ch)->y(), 24 + 16 * static_cast<int>(row));
      // The caption is compared as Latin-1 bytes against the channel table entry.
      EXPECT_EQ(w().Option1(ch)->text().toLatin1().toStdString(),
                std::string(ChannelTable[static_cast<std::size_t>(ch)].caption));
    }
  }
  EXPECT_EQ(w().Frame(1)->geometry(), QRect(8, 32, 177, 337));
  EXPECT_EQ(w().Frame(6)->geometry(), QRect(8, 32, 361, 337));
  // Row widths: 1335/615/255 twips, 855 for the boxes of 49 and 50, and the
  // CDHS panel's own widths.
  EXPECT_EQ(w().Option1(1)->geometry(), QRect(8, 24, 89, 16));
  // At 15 twips per pixel, 1335 → 89, 615 → 41, 255 → 17 and 855 → 57. Each widget starts 7 pixels
  // after the previous one: 8 + 89 + 7 = 104 and 104 + 41 + 7 = 152.
  EXPECT_EQ(w().Text1(1)->geometry(), QRect(104, 24, 41, 16));
  EXPECT_EQ(w().Unit(1)->geometry(), QRect(152, 24, 17, 16));
  EXPECT_EQ(w().Text1(49)->width(), 57);
  EXPECT_EQ(w().Option1(59)->width(), 105);
  EXPECT_EQ(w().Text1(59)->geometry(), QRect(120, 24, 209, 16));
  EXPECT_EQ(w().Option1(60)->width(), 233);
  EXPECT_EQ(w().Text1(60)->geometry(), QRect(248, 40, 81, 16));
  EXPECT_EQ(w().Unit(60)->x(), 336);
  EXPECT_EQ(w().Label4()->geometry(), QRect(8, 296, 153, 17));
  EXPECT_EQ(w().Unit(5)->text(), "mA");
  EXPECT_EQ(w().Unit(80)->text(), QString::fromLatin1("\xB0/s"));
}

TEST_F(WindowTest, HiddenWidgetsStayOutOfReach) {
  // Channels 0, 66 and 67 exist as widgets but are hidden and placed at or past the client's right
  // edge.
  for (int ch : {0, 66, 67}) {
    SCOPED_TRACE(ch);
    EXPECT_FALSE(w().Option1(ch)->isVisible());
    EXPECT_FALSE(w().Text1(ch)->isVisible());
    EXPECT_FALSE(w().Unit(ch)->isVisible());
    EXPECT_GE(w().Option1(ch)->x(), Form1::kClientWidth);
  }
  EXPECT_FALSE(w().Unit(49)->isVisible());
  EXPECT_FALSE(w().Unit(50)->isVisible());
  // `isVisibleTo` checks against the window, so the box counts as shown even though it is not on
  // the tab that is current.
  EXPECT_TRUE(w().Text1(49)->isVisibleTo(&w()));
  // Channel 98 has no unit widget at all.
  EXPECT_EQ(w().Unit(98), nullptr);
  EXPECT_FALSE(w().Picture2()->isVisible());
  EXPECT_EQ(w().Picture2()->geometry(), w().Client()->rect());
  for (QScrollBar* gain : {w().HScroll1(), w().HScroll2(), w().HScroll3()}) EXPECT_FALSE(gain->isVisible());
  EXPECT_EQ(w().HScroll1()->value(), 19);
  EXPECT_EQ(w().HScroll2()->value(), 23);
  EXPECT_EQ(w().HScroll3()->value(), 20);
  // These labels keep their placeholder captions until something writes to them.
  EXPECT_EQ(w().Label6()->text(), "Label6");
  EXPECT_EQ(w().Label9()->text(), "Label9");
  EXPECT_EQ(w().Label10()->text(), "Label10");
}

TEST_F(WindowTest, InitialStates) {
  EXPECT_TRUE(w().Check1()->isChecked());
  EXPECT_FALSE(w().Check2()->isChecked());
  EXPECT_TRUE(w().Text6()->text().isEmpty());
  EXPECT_TRUE(w().Frame5()->Caption().isEmpty());
  for (QLabel* l : {w().Label3(), w().Label4(), w().Label8(), w().Label11(), w().Label13(), w().Label12(),
                    w().Label15(), w().Label16()}) {
    EXPECT_TRUE(l->text().isEmpty()) << l->objectName().toStdString();
  }
  EXPECT_TRUE(w().Text2()->text().isEmpty());
  // The record slider and the slot slider both start at 1. The slot slider runs to 3.
  EXPECT_EQ(w().HScroll4()->minimum(), 1);
  EXPECT_EQ(w().HScroll4()->value(), 1);
  EXPECT_EQ(w().HScroll5()->minimum(), 1);
  EXPECT_EQ(w().HScroll5()->maximum(), 3);
  EXPECT_EQ(w().HScroll5()->value(), 1);
  // No channel is selected at start, so the chart starts empty.
  EXPECT_EQ(w().SelectedChannel(), 0);
  EXPECT_EQ(w().MSChart1()->RowCount(), 0);
  EXPECT_FALSE(w().ProgressBar1()->isVisible());
  EXPECT_TRUE(w().Command2()->isVisible());
  // The image path is the test folder with a trailing separator added.
  EXPECT_EQ(w().ImagePath(), dir_.path().string() + "/");
  EXPECT_TRUE(w().Picture1()->Image().isNull());
}

TEST_F(WindowTest, MenusAndTheirCaptions) {
  const QList<QAction*> top = w().menuBar()->actions();
  ASSERT_EQ(top.size(), 3);
  EXPECT_EQ(top[0]->text(), "File");
  EXPECT_EQ(top[1]->text(), "Telemetry");
  EXPECT_EQ(top[2]->text(), "Info");
  // The Info entry is a top-level action with no submenu.
  EXPECT_EQ(top[2]->menu(), nullptr);  // acts itself
  EXPECT_EQ(w().MenuFileOpen()->text(), "Open");
  EXPECT_EQ(w().MenuFileExit()->text(), "Exit");
  EXPECT_EQ(w().WriteTLMFile()->text(), "Write TLM File");
  // Writing a TLM file is disabled until something enables it.
  EXPECT_FALSE(w().WriteTLMFile()->isEnabled());
  EXPECT_EQ(w().MnuWritePayloadFile()->text(), "Write Payload File (hex)");
  EXPECT_EQ(w().MnuWritePayloadFileTime()->text(), "Write Payload File (hex) with timestamp");
}

TEST_F(WindowTest, ScreenshotSettingHidesTheButton) {
  // The core is declared before the window, so it is destroyed after the window that refers to it.
  auto core = std::make_unique<DecoderCore>();
  // The second setting set to false hides the screenshot button. The path is kept as given, and
  // the message callback discards messages.
  Form1 hidden(*core, ConfSettings{"/x/", false}, std::make_unique<ScriptedDialog>(), [](QWidget*, const QString&) {});
  hidden.show();
  EXPECT_FALSE(hidden.Command2()->isVisible());
  EXPECT_EQ(hidden.ImagePath(), "/x/");
}

TEST_F(WindowTest, InfoWindowIsModelessAndBuiltAnew) {
  w().MnuInfo()->trigger();
  InfoWindow* info = w().Info();
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->isVisible());
  EXPECT_FALSE(info->isModal());
  EXPECT_EQ(info->windowTitle(), "Info");
  EXPECT_EQ(info->size(), QSize(473, 250));
  EXPECT_EQ(info->Title()->text(), "Norvala-1   Digital Telemetry Decoder");
  EXPECT_EQ(info->VersionLine()->text(), "Version 1.6.4    (11 November 2014)");
  EXPECT_EQ(info->TimeOffset()->text(), "1362299070");
  EXPECT_FALSE(info->Picture()->pixmap().isNull());
  // Changing the text and closing shows that nothing carries over to the next Info window.
  info->TimeOffset()->setText("42");
  info->close();
  // Runs the deferred deletion, after which the window no longer reports an Info window.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(w().Info(), nullptr);
  w().MnuInfo()->trigger();
  ASSERT_NE(w().Info(), nullptr);
  // A fresh window built on the next trigger shows the default offset again.
  EXPECT_EQ(w().Info()->TimeOffset()->text(), "1362299070");
}

// --- Opening log files -------------------------------------------------------

TEST_F(WindowTest, BatchOfTwoFilesCountsInTheStatusLine) {
  const QString a = Log("a.kss", KissLogBuilder().Frame(EpsWithRaw(1000)).Frame(TlmFrame()));
  const QString b = Log("b.kss", KissLogBuilder().Frame(EpsWithRaw(2000)));
  QStringList statuses;
  QStringList paths;
  // Runs at each file's summary, while the batch is still running, to record the status line and
  // the current path.
  QObject::connect(&w(), &Form1::FileSummaryShown, [&] {
    statuses << w().Label3()->text();
    paths << QString::fromStdString(w().CurrentLogPath());
  });
  OpenPicked({a, b});
  // During the batch, each file's status names the file with its place in the batch as (k/n).
  EXPECT_EQ(statuses, QStringList({"File: " + a + " (1/2)", "File: " + b + " (2/2)"}));
  EXPECT_EQ(paths, QStringList({a, b}));
  // After the last file, the status line changes to "done ...".
  EXPECT_EQ(w().Label3()->text(), "done ...");
  EXPECT_EQ(w().List3(), QStringList({a, b}));
  EXPECT_EQ(w().CurrentLogPath(), b.toStdString());
  // One EPS record per file, so the two files add up to 2.
  EXPECT_EQ(core_->Records().EpsCount, 2);
  EXPECT_EQ(w().HScroll5()->value(), 2);
  EXPECT_EQ(w().Label12()->text(), "Slot: 2");
  // A batch that fits raises no message.
  EXPECT_TRUE(messages_.isEmpty());
  EXPECT_TRUE(w().MenuFileOpen()->isEnabled());
}

TEST_F(WindowTest, CancelDecodesTheLastSelectionAgain) {
  const QString a = Log("a.kss", KissLogBuilder().Utc("15-Nov-2014 10:23:45.67").Frame(EpsWithRaw(1000)).Frame(TlmFrame()));
  OpenPicked({a});
  const QString box3 = Box(3);
  ASSERT_FALSE(box3.isEmpty());
  EXPECT_EQ(w().Label8()->text(), "1");

  dialog_->Cancel();
  // The dialog has now been asked twice: once by `OpenPicked` and once here.
  w().MenuFileOpen_Click();
  EXPECT_EQ(dialog_->asked, 2);
  EXPECT_EQ(w().List3(), QStringList({a}));
  EXPECT_EQ(Box(3), box3);
  // Cancelling decodes the last selection again. The EPS store starts over and holds 1 record,
  // while the TLM count in Label8 and the Outputs list grow to 2.
  EXPECT_EQ(core_->Records().EpsCount, 1);
  EXPECT_EQ(w().Label8()->text(), "2");  // the TLM line a second time
  EXPECT_EQ(w().List2Model()->rowCount(), 2);
  EXPECT_EQ(w().Label3()->text(), "done ...");
}

TEST_F(WindowTest, CancelAtTheFirstOpenDecodesNothing) {
  QSignalSpy summaries(&w(), &Form1::FileSummaryShown);
  dialog_->Cancel();
  w().MenuFileOpen_Click();
  // With nothing picked before, a cancel decodes nothing, yet the status still reads "done ...".
  EXPECT_EQ(summaries.count(), 0);
  EXPECT_TRUE(w().List3().isEmpty());
  EXPECT_EQ(w().Label3()->text(), "done ...");
  // Slot 2 drawn from the cleared store: black.
  ASSERT_FALSE(w().Picture1()->Image().isNull());
  EXPECT_EQ(w().Picture1()->Image().pixelColor(100, 100), QColor(0, 0, 0));
}

TEST_F(WindowTest, TooLongSelectionShowsTheMessageAndDecodesNothing) {
  const QString a = Log("a.kss", KissLogBuilder().Frame(EpsWithRaw(1000)).Frame(TlmFrame()));
  OpenPicked({a});
  ASSERT_FALSE(Box(3).isEmpty());
  ASSERT_EQ(w().List6Model()->rowCount(), 2);

  // 40 names of 60 characters: far more than 2048 characters.
  QStringList many;
  // Each name is 56 x's plus four digits, 60 characters in all. Forty of them give 2400 characters
  // before the folder is counted.
  for (int i = 0; i < 40; ++i) many << Q(dir_ / (std::string(56, 'x') + std::to_string(1000 + i)));
  QSignalSpy summaries(&w(), &Form1::FileSummaryShown);
  OpenPicked(many);
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_EQ(messages_[0], QString::fromUtf8("Es wurden zu viele Dateien ausgewählt!"));
  EXPECT_EQ(summaries.count(), 0);
  // The rejected selection does not replace the previous one.
  EXPECT_EQ(w().List3(), QStringList({a}));
  // The stores stay cleared: empty boxes, no records, an empty HexDump list.
  EXPECT_TRUE(Box(3).isEmpty());
  EXPECT_EQ(core_->Records().EpsCount, 0);
  EXPECT_EQ(w().List6Model()->rowCount(), 0);
}

TEST_F(WindowTest, SelectionThatJustFitsIsDecoded) {
  // Several files: the folder, then each name, each followed by one separator.
  const std::string folder = dir_.path().string();
  std::vector<std::string> names;
  // The folder counts once with its separator, and each name below counts 201: 196 y's, four
  // digits and a separator.
  std::size_t total = folder.size() + 1;
  // Adds names while a whole one still fits. With a 40-character folder, total starts at 41, and
  // nine names bring it to 1850 because a tenth would reach 2051.
  while (total + 201 <= 2048) {
    names.push_back(std::string(196, 'y') + std::to_string(1000 + names.size()));
    total += 201;
  }
  // Fills the rest with one name plus its separator. In the example, 198 characters remain, so the
  // name is 197 z's and the total becomes exactly 2048.
  if (2048 - total >= 2) {
    names.push_back(std::string(2048 - total - 1, 'z'));
    total = 2048;
  }
  ASSERT_EQ(total, 2048u);
  QStringList fits;
  for (const auto& n : names) fits << Q(KissLogBuilder().Frame(EpsWithRaw(5)).WriteTo(dir_ / n));
  OpenPicked(fits);
  EXPECT_TRUE(messages_.isEmpty());
  // Every file holds one EPS frame, so the store holds one record per name.
  EXPECT_EQ(core_->Records().EpsCount, static_cast<std::int64_t>(names.size()));

  // One character more does not fit.
  QStringList over = fits;
  // One extra character makes 2049, one past the limit.
  over.back() += "z";
  OpenPicked(over);
  EXPECT_EQ(messages_.size(), 1);
  // The rejected selection still empties the stores.
  EXPECT_EQ(core_->Records().EpsCount, 0);
}

TEST_F(WindowTest, CommandLineAndDropsAreOneBatchWithoutTheDialog) {
  const QString a = Log("a.kss", KissLogBuilder().Frame(EpsWithRaw(1000)));
  const QString b = Log("b.kss", KissLogBuilder().Frame(EpsWithRaw(2000)).Frame(EpsWithRaw(3000)));
  // Files handed in directly make one batch and never ask the dialog.
  w().OpenFiles({a, b});
  EXPECT_EQ(dialog_->asked, 0);
  EXPECT_EQ(w().List3(), QStringList({a, b}));
  // 1 + 2 EPS frames across the two files.
  EXPECT_EQ(core_->Records().EpsCount, 3);
  EXPECT_EQ(w().Label3()->text(), "done ...");
  // Text2 shows the frame count of the last file.
  EXPECT_EQ(w().Text2()->text(), "2");
}

// --- Summary after a file ----------------------------------------------------

TEST_F(WindowTest, BoxesAndLabel4AfterABatch) {
  FrameBytes eps = EpsWithRaw(1234);
  // The CDHS frame gets the value 77 as a little-endian 32-bit number at offset 26.
  const QString a = Log("a.kss", KissLogBuilder().Frame(EpsWithRaw(1000)).Frame(eps).Frame(CdhsFrame().U32LE(26, 77)));
  OpenPicked({a});
  for (int ch = 1; ch <= 98; ++ch) {
    SCOPED_TRACE(ch);
    // Every box shows the core's text for its channel, compared as Latin-1 bytes.
    EXPECT_EQ(Box(ch).toLatin1().toStdString(), core_->BoxText(ch));
  }
  EXPECT_FALSE(Box(1).isEmpty());
  // Label4 shows the OBC time of the second EPS record, the last one decoded.
  EXPECT_EQ(w().Label4()->text().toLatin1().toStdString(), core_->Records().Eps(2)->ObcTime);
  EXPECT_FALSE(w().ProgressBar1()->isVisible());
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
  // Text2 is read at each file's summary, so it holds that file's own count.
  QObject::connect(&w(), &Form1::FileSummaryShown, [&] { counts << w().Text2()->text(); });
  OpenPicked({a, b});
  EXPECT_EQ(counts, QStringList({"10", "4"}));
  // Label13 counts the frames of both files together: 10 + 4.
  EXPECT_EQ(w().Label13()->text(), "14");
}

TEST_F(WindowTest, ChannelThreeIsSelectedAfterEveryFile) {
  const QString a = Log("a.kss", KissLogBuilder().Frame(EpsWithRaw(1000)));
  const QString b = Log("b.kss", KissLogBuilder().Frame(EpsWithRaw(2000)));
  // The click lands inside the option button, so it selects channel 20 the way a user would.
  QTest::mouseClick(w().Option1(20), Qt::LeftButton, {}, QPoint(5, 8));
  ASSERT_EQ(w().SelectedChannel(), 20);
  std::vector<int> selected;
  // Records the selection at each summary and then picks 20 again. If channel 3 is recorded for
  // both files, each summary selected it anew.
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
  QTest::mouseClick(w().Option1(20), Qt::LeftButton, {}, QPoint(5, 8));
  OpenPicked({a});
  EXPECT_EQ(w().SelectedChannel(), 3);
  EXPECT_TRUE(w().Option1(3)->isChecked());
  EXPECT_FALSE(w().Option1(20)->isChecked());
  // The frame caption follows channel 3 once the summary selects it.
  EXPECT_EQ(w().Frame5()->Caption(), "MPB >1230 [V]");
  EXPECT_EQ(w().Text1(3)->palette().color(QPalette::Base), Form1::kHighlight);
  EXPECT_EQ(w().Text1(20)->palette().color(QPalette::Base), Form1::kBoxWhite);
  // Two EPS records give two chart rows.
  EXPECT_EQ(w().MSChart1()->RowCount(), 2);
}

// --- Channel selection and charts --------------------------------------------

TEST_F(WindowTest, CaptionRules) {
  // Each channel's caption is checked on its own selection.
  const std::pair<int, const char*> cases[] = {
      {5, "3V3 A Curr [mA]"},   {19, "Batt A Temperature (C)"}, {51, "Bootcount"},
      {55, "COM Temperature (C)"}, {78, "Temperature (C) #1"},  {98, "Time"},
      {80, "x axis [\xB0/s]"},  {60, "Firmware Version"},
  };
  for (const auto& [channel, caption] : cases) {
    SCOPED_TRACE(channel);
    w().SelectChannel(channel);
    EXPECT_EQ(w().Frame5()->Caption(), QString::fromLatin1(caption));
  }
  w().SelectChannel(20);
  // Selecting 98 right after 20 shows that the caption does not carry over from the previous
  // channel.
  w().SelectChannel(98);
  EXPECT_EQ(w().Frame5()->Caption(), "Time");
}

TEST_F(WindowTest, ClickingAnOptionButtonSelectsItsChannel) {
  // Switches to the tab that holds channel 60, so its button can be clicked.
  w().SSTab1()->SetCurrentIndex(1);
  QTest::mouseClick(w().Option1(60), Qt::LeftButton, {}, QPoint(5, 8));
  EXPECT_EQ(w().SelectedChannel(), 60);
  // A second click keeps the button selected.
  QTest::mouseClick(w().Option1(60), Qt::LeftButton, {}, QPoint(5, 8));
  EXPECT_TRUE(w().Option1(60)->isChecked());
}

TEST_F(WindowTest, SelectionIsExclusiveAcrossPanels) {
  w().SelectChannel(60);  // tab COM / CDHS
  EXPECT_TRUE(w().Option1(60)->isChecked());
  EXPECT_EQ(w().Text1(60)->palette().color(QPalette::Base), Form1::kHighlight);
  w().SelectChannel(30);  // tab EPS
  EXPECT_FALSE(w().Option1(60)->isChecked());
  EXPECT_EQ(w().Text1(60)->palette().color(QPalette::Base), Form1::kBoxWhite);
  EXPECT_EQ(w().Text1(30)->palette().color(QPalette::Base), QColor(255, 255, 192));
  int checked = 0;
  // Across all channels, exactly one button is checked.
  for (int ch = 0; ch < kChannelCount; ++ch) checked += w().Option1(ch)->isChecked() ? 1 : 0;
  EXPECT_EQ(checked, 1);
}

TEST_F(WindowTest, ChartRowsAndLabels) {
  KissLogBuilder log;
  log.Frame(EpsWithRaw(100)).Frame(EpsWithRaw(200));  // before any timestamp: empty UtcText
  log.Utc("15-Nov-2014 10:23:45.67").Frame(EpsWithRaw(300));
  log.Timestamp("short").Frame(EpsWithRaw(400));  // fewer than 13 characters
  OpenPicked({Log("a.kss", log)});
  ChartControl& chart = *w().MSChart1();
  ASSERT_EQ(chart.RowCount(), 4);
  // Records before any time line are labelled with their record number, starting at 1.
  EXPECT_EQ(chart.RowAt(0).label, "1");
  EXPECT_EQ(chart.RowAt(1).label, "2");
  // A full time line gives the hours and minutes.
  EXPECT_EQ(chart.RowAt(2).label, "10:23");
  // A timestamp too short to hold a time gives an empty label.
  EXPECT_EQ(chart.RowAt(3).label, "");
  // Row r shows the value of record r + 1; the record numbers start at 1.
  for (int r = 0; r < 4; ++r) EXPECT_EQ(chart.RowAt(r).value, *core_->Records().ChannelValue(3, r + 1));
  EXPECT_EQ(chart.ChartType(), ChartControl::Type::Bars);
  EXPECT_EQ(chart.PenWidth(), kBarPenWidth);
  EXPECT_EQ(chart.chart()->series().size(), 1);

  // A CDHS channel charts whole numbers; a kind without records an empty chart.
  w().SelectChannel(60);
  // The log holds no CDHS records, so channel 60's chart has no rows.
  EXPECT_EQ(chart.RowCount(), 0);
  w().SelectChannel(80);
  EXPECT_EQ(chart.RowCount(), 0);
  // A kind without records leaves the chart with no series at all.
  EXPECT_TRUE(chart.chart()->series().isEmpty());
}

TEST_F(WindowTest, ChartHoldsAtMost500RowsWithThinnedLabels) {
  KissLogBuilder log;
  log.Utc("15-Nov-2014 10:23:45.67");
  for (int i = 0; i < 600; ++i) log.Frame(EpsWithRaw(static_cast<std::int16_t>(i)));
  OpenPicked({Log("many.kss", log)});
  ChartControl& chart = *w().MSChart1();
  EXPECT_EQ(core_->Records().EpsCount, 600);
  ASSERT_EQ(chart.RowCount(), 500);
  // The last row is record 500, so the chart keeps the first 500 records and drops the rest.
  EXPECT_EQ(chart.RowAt(499).value, *core_->Records().ChannelValue(3, 500));
  // An evenly thinned subset of the labels, starting with the first row.
  const auto& labelled = chart.LabelledRows();
  ASSERT_GE(labelled.size(), 5u);
  ASSERT_LE(static_cast<int>(labelled.size()), chart.MaxAxisLabels());
  EXPECT_EQ(labelled[0], 0);
  // The labels must be evenly spaced, so every gap equals the first one.
  const int step = labelled[1] - labelled[0];
  for (std::size_t i = 1; i < labelled.size(); ++i) EXPECT_EQ(labelled[i] - labelled[i - 1], step);
}

TEST_F(WindowTest, BarsAndLine) {
  OpenPicked({Log("a.kss", KissLogBuilder().Frame(EpsWithRaw(100)).Frame(EpsWithRaw(200)))});
  w().SelectChannel(20);
  // Unchecking Check1 redraws the same channel as a line with the line pen.
  QTest::mouseClick(w().Check1(), Qt::LeftButton, {}, QPoint(5, 6));
  ASSERT_FALSE(w().Check1()->isChecked());
  EXPECT_EQ(w().MSChart1()->ChartType(), ChartControl::Type::Line);
  EXPECT_EQ(w().MSChart1()->PenWidth(), kLinePenWidth);
  EXPECT_EQ(w().MSChart1()->RowCount(), 2);
  EXPECT_EQ(w().SelectedChannel(), 20);
  QTest::mouseClick(w().Check1(), Qt::LeftButton, {}, QPoint(5, 6));
  EXPECT_EQ(w().MSChart1()->ChartType(), ChartControl::Type::Bars);
  EXPECT_EQ(w().MSChart1()->PenWidth(), kBarPenWidth);
  // The pen widths map to 1 and 2 in Qt.
  EXPECT_EQ(QtPenWidth(kBarPenWidth), 1.0);
  EXPECT_EQ(QtPenWidth(kLinePenWidth), 2.0);
}

TEST_F(WindowTest, Check1BeforeAnySelectionEmptiesTheChartAsALine) {
  // Toggling with no channel selected switches to a line but charts nothing.
  QTest::mouseClick(w().Check1(), Qt::LeftButton, {}, QPoint(5, 6));
  EXPECT_EQ(w().SelectedChannel(), 0);
  EXPECT_EQ(w().MSChart1()->RowCount(), 0);
  EXPECT_EQ(w().MSChart1()->ChartType(), ChartControl::Type::Line);
  EXPECT_EQ(w().MSChart1()->PenWidth(), kLinePenWidth);
}

TEST_F(WindowTest, SunChartAndLabel11) {
  FrameBytes a = AdcsAFrame();
  // Frame A carries 24 signed 16-bit values from offset 32: -700, -600 and so on up to 1600.
  for (int i = 0; i < 24; ++i) a.S16LE(32 + 2 * i, static_cast<std::int16_t>(100 * i - 700));
  FrameBytes b = AdcsBFrame();
  // Frame B carries its 24 values from offset 30: 0, 5 and so on up to 115.
  for (int i = 0; i < 24; ++i) b.S16LE(30 + 2 * i, static_cast<std::int16_t>(5 * i));
  OpenPicked({Log("adcs.kss", KissLogBuilder().Utc("15-Nov-2014 10:23:45.67").Frame(a).Frame(b))});
  // Two ADCS records set the slider's maximum to 2.
  EXPECT_EQ(w().HScroll4()->maximum(), 2);
  ChartControl& sun = *w().MSChart2();
  ASSERT_EQ(sun.RowCount(), 24);  // record 1 (the slider's value)
  for (int r = 0; r < 24; ++r) {
    EXPECT_EQ(sun.RowAt(r).label, QString::number(r));
    EXPECT_EQ(sun.RowAt(r).value, 100 * r - 700);
  }
  // Label11 shows the time part of the record's UTC text, after a leading space and followed by "
  // UTC".
  EXPECT_EQ(w().Label11()->text(), " 10:23:45.67 UTC");
  w().HScroll4()->setValue(2);
  // Position 2 shows frame B's values, ending with 5 × 23 = 115.
  EXPECT_EQ(sun.RowAt(23).value, 115);
  EXPECT_EQ(static_cast<int>(sun.LabelledRows().size()), 24);  // every label fits
}

TEST_F(WindowTest, SunChartPositionsWithoutARecordReadNothing) {
  // Before the first ADCS record the slider runs to its default maximum.
  EXPECT_GT(w().HScroll4()->maximum(), 500);
  w().Label11()->setText("old");
  // A position past every record empties the chart and clears the old label text.
  w().HScroll4()->setValue(501);
  EXPECT_EQ(w().MSChart2()->RowCount(), 0);
  EXPECT_TRUE(w().Label11()->text().isEmpty());
  // A record the store holds (zeros since start-up): 24 rows of zeros.
  w().HScroll4()->setValue(3);
  ASSERT_EQ(w().MSChart2()->RowCount(), 24);
  EXPECT_EQ(w().MSChart2()->RowAt(5).value, 0.0);
  EXPECT_TRUE(w().Label11()->text().isEmpty());
}

// --- The CAM tab -------------------------------------------------------------

TEST_F(WindowTest, SlotSliderCaptionsAndThumbnails) {
  // Columns 0 to 159 of rows 0 to 3 of slots 1 and 3 at 1023 (row r starts
  // at address 800r); a thumbnail point takes the last of its 4 x 4 pixels.
  std::array<std::uint16_t, 160> bright{};
  // 1023 is used for every bright pixel.
  bright.fill(1023);
  KissLogBuilder log;
  for (std::uint8_t slot : {1, 3}) {
    // Four rows of 160 pixels each for slots 1 and 3; slot 2 gets no pixels.
    for (std::uint32_t row = 0; row < 4; ++row) log.Frame(CamFrameOfPixels(slot, 800 * row, bright));
  }
  OpenPicked({Log("cam.kss", log)});
  // With slot 2 in the main view, the thumbnails name the other two slots in ascending order.
  EXPECT_EQ(w().Label12()->text(), "Slot: 2");
  EXPECT_EQ(w().Label15()->text(), "slot 1");
  EXPECT_EQ(w().Label16()->text(), "slot 3");
  EXPECT_EQ(w().Picture1()->Image().size(), QSize(kMainViewWidth, kMainViewHeight));
  EXPECT_EQ(w().Picture4()->Image().size(), QSize(160, 120));
  // Slot 1's first pixels are bright (194, 205, 235 with the start-up gains).
  EXPECT_EQ(w().Picture4()->Image().pixelColor(0, 0), QColor(194, 205, 235));
  EXPECT_EQ(w().Picture5()->Image().pixelColor(0, 0), QColor(194, 205, 235));
  // Slot 2 received no pixels, so the main view's first pixel is black.
  EXPECT_EQ(w().Picture1()->Image().pixelColor(0, 0), QColor(0, 0, 0));

  // Slot 3 moves into the main view, and the second thumbnail now shows slot 2, which is black.
  w().HScroll5()->setValue(3);
  EXPECT_EQ(w().Label12()->text(), "Slot: 3");
  EXPECT_EQ(w().Label15()->text(), "slot 1");
  EXPECT_EQ(w().Label16()->text(), "slot 2");
  EXPECT_EQ(w().Picture1()->Image().pixelColor(0, 0), QColor(194, 205, 235));
  EXPECT_EQ(w().Picture5()->Image().pixelColor(0, 0), QColor(0, 0, 0));

  w().HScroll5()->setValue(1);
  EXPECT_EQ(w().Label15()->text(), "slot 2");
  EXPECT_EQ(w().Label16()->text(), "slot 3");

  // Mended: the thumbnails keep their picture when the tab is shown again.
  w().SSTab1()->SetCurrentIndex(3);
  // The tab is shown and events are processed before the widget is grabbed, so the grab shows what
  // is actually on screen.
  QCoreApplication::processEvents();
  const QImage shown = w().Picture5()->grab().toImage();
  // The pixel is read at the contents rect's corner, so a frame around the image does not shift
  // the reading.
  EXPECT_EQ(shown.pixelColor(w().Picture5()->contentsRect().topLeft()), QColor(194, 205, 235));
}

TEST_F(WindowTest, EveryRenderWritesTheExport) {
  // The export is removed first, so its existence afterwards shows that this one render wrote it.
  std::filesystem::remove("new_image.fits");
  w().HScroll5()->setValue(3);
  EXPECT_TRUE(std::filesystem::exists("new_image.fits"));
  // The export, written to the current directory, is the header file's size plus one cell's bytes.
  EXPECT_EQ(std::filesystem::file_size("new_image.fits"), std::filesystem::file_size("header.txt") + kExportCellBytes);
  EXPECT_TRUE(w().Views().exportOutcome.written);
}

TEST_F(WindowTest, GainSliderChangeSetsItsLabelAndRenders) {
  w().HScroll1()->setValue(100);
  // The label shows the slider value over 100: 100 gives "1" and 50 gives "0.5".
  EXPECT_EQ(w().Label6()->text(), "1");
  EXPECT_FALSE(w().Picture1()->Image().isNull());
  w().HScroll3()->setValue(50);
  EXPECT_EQ(w().Label10()->text(), "0.5");
}

// --- Lists as models ---------------------------------------------------------

TEST_F(WindowTest, ListModelsFollowTheCore) {
  // In Warning mode the testers report model violations as warnings during every change that
  // follows; they do not fail the test.
  QAbstractItemModelTester outputsTester(w().List2Model(), QAbstractItemModelTester::FailureReportingMode::Warning);
  QAbstractItemModelTester hexTester(w().List6Model(), QAbstractItemModelTester::FailureReportingMode::Warning);
  KissLogBuilder log;
  // One TLM frame, one EPS frame and one 17-byte data frame, all under one time.
  log.Utc("15-Nov-2014 10:23:45.67").Frame(TlmFrame()).Frame(EpsWithRaw(5)).Frame(FrameBytes::Data(17));
  const QString a = Log("a.kss", log);
  OpenPicked({a});
  // Only the TLM frame becomes an Outputs row.
  EXPECT_EQ(w().List2Model()->rowCount(), 1);
  EXPECT_EQ(w().List2Model()->index(0).data().toString(),
            "15-Nov-2014 10:23:45.67 UTC | tlm on request | frame: 02 06 00 00 | cmd: 02 21 00 00");
  ASSERT_EQ(w().List6Model()->rowCount(), 3);
  // The third frame gets a row with its kind and number but no hex bytes.
  EXPECT_EQ(w().List6Model()->index(2).data().toString(), "UNK|003: ");
  EXPECT_TRUE(w().List6Model()->index(1).data().toString().startsWith("COM|002: 00 06 00 7A 02 03 00 76 "));
  // Label13 equals the HexDump row count, and Label8 the count of TLM lines.
  EXPECT_EQ(w().Label13()->text(), "3");
  EXPECT_EQ(w().Label8()->text(), "1");
  EXPECT_TRUE(w().List2()->uniformItemSizes());
  EXPECT_TRUE(w().List6()->uniformItemSizes());
  // A fixed-pitch font: every character as wide as any other.
  const QFontMetrics fm(w().List6()->font());
  // Equal advances for narrow and wide characters show that the font is fixed-pitch.
  EXPECT_EQ(fm.horizontalAdvance(QLatin1Char('i')), fm.horizontalAdvance(QLatin1Char('W')));
  EXPECT_EQ(fm.horizontalAdvance(QLatin1Char('0')), fm.horizontalAdvance(QLatin1Char('|')));

  // A second batch: List2 grows, List6 starts again.
  OpenPicked({a});
  // Decoding the same file again adds a second Outputs row, while the HexDump list holds only this
  // batch's three frames.
  EXPECT_EQ(w().List2Model()->rowCount(), 2);
  EXPECT_EQ(w().List6Model()->rowCount(), 3);
  // The HexDump filter narrows List6 in the core; the window re-reads it.
  core_->FilterHexDump("TLM");
  // The window picks up the core's filtered list only when told it has changed.
  w().HexDumpChanged();
  EXPECT_EQ(w().List6Model()->rowCount(), 1);
  EXPECT_EQ(w().Label13()->text(), "1");
}

TEST_F(WindowTest, ListTextsAreSingleByte) {
  // A time text without "UTC" is the frame's whole text, bytes above 127 included.
  KissLogBuilder log;
  // A timestamp with no "UTC" in it, made of bytes above 127.
  log.Timestamp(std::string("\xE4\xF6\xFC")).Frame(TlmFrame());
  OpenPicked({Log("a.kss", log)});
  // The row starts with the frame's whole text, here a tab and then the three bytes read as
  // Latin-1, one character per byte.
  EXPECT_TRUE(w().List2Model()->index(0).data().toString().startsWith(QString::fromLatin1("\t\xE4\xF6\xFC | tlm")));
}

TEST_F(WindowTest, ExitClosesTheWindow) {
  w().MnuInfo()->trigger();
  ASSERT_TRUE(w().Info()->isVisible());
  // Exit hides the main window. After the deferred deletion, the Info window is also gone.
  w().MenuFileExit()->trigger();
  EXPECT_FALSE(w().isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(w().Info(), nullptr);
}

}  // namespace
}  // namespace norvala::test
