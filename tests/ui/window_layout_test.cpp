// The main window's layout and start-up state, the room a larger window
// gives, its menus and their letters, the read-only value boxes, the paths
// through it by keyboard, reach and contrast on light and dark desktops, the
// Info window and File > Exit.

#include <QAction>
#include <QApplication>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QTest>
#include <QCoreApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <cmath>

#include "decoders/channel_table.h"
#include "ui/dialogs/picture_window.h"
#include "ui/user_settings.h"
#include "window_test_support.h"

namespace norvala::test {
namespace {

// Client is the area below the menu bar, 760 by 805 pixels.
TEST_F(WindowTest, WindowCaptionSizeAndTabs) {
  EXPECT_EQ(w().windowTitle(), "Norvala-1 Telemetry Decoder (Tamsk)");
  EXPECT_EQ(ui().Client->size(), QSize(760, 805));
  // minimumSize equals size, so the window can never be made smaller than the size it opens at.
  EXPECT_EQ(w().minimumSize(), w().size()) << "the specified size is the default and the least";
  // The old window's six tabs, then the Alarms list and the Orbit beyond it.
  const QStringList tabs{"EPS", "COM / CDHS", "Outputs", "CAM", "ADCS", "HexDump", "Alarms", "Orbit"};
  ASSERT_EQ(ui().SSTab1->Count(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ui().SSTab1->Caption(i), tabs[i]);
  EXPECT_EQ(ui().SSTab1->CurrentIndex(), 0);
  // Each rectangle is in pixels, in its own parent's coordinates.
  EXPECT_EQ(ui().SSTab1->geometry(), QRect(8, 16, 745, 401));
  EXPECT_EQ(ui().Frame[5]->geometry(), QRect(8, 424, 745, 345));
  EXPECT_EQ(ui().MSChart1->geometry(), QRect(16, 16, 721, 321));
  EXPECT_EQ(ui().MSChart1->toolTip(), "graphical value");
  EXPECT_EQ(ui().MSChart2->toolTip(), "graphical value");
  // StatusLine and Text2 share the bottom row of the client; Text2 is a frameless, read-only box
  // with its text aligned right.
  EXPECT_EQ(ui().StatusLine->geometry(), QRect(48, 776, 649, 17));
  EXPECT_EQ(ui().Text2->geometry(), QRect(712, 776, 41, 19));
  EXPECT_TRUE(ui().Text2->isReadOnly());
  EXPECT_FALSE(ui().Text2->hasFrame());
  EXPECT_EQ(ui().Text2->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

// The window grows by 240 by 200. The charts and lists take all of the extra width but only 100 of
// the extra height, while the value panel keeps its rectangle.
TEST_F(WindowTest, ALargerWindowGivesItsRoomToChartsAndLists) {
  const QRect panel = ui().Frame[1]->geometry();
  const QSize chart = ui().MSChart1->size();
  const QSize list = ui().List2->size();
  const QSize sun = ui().MSChart2->size();
  w().resize(w().width() + 240, w().height() + 200);
  // processEvents lets the resize and the layout it sets off take effect before any size is read.
  QCoreApplication::processEvents();
  EXPECT_EQ(ui().Frame[1]->geometry(), panel) << "the value panels keep their layout";
  EXPECT_EQ(ui().MSChart1->size(), chart + QSize(240, 100));
  EXPECT_EQ(ui().List2->size(), list + QSize(240, 100));
  EXPECT_EQ(ui().MSChart2->size(), sun + QSize(240, 100));
  // The status line keeps its distance from the client's bottom: the bottom of its starting
  // rectangle moves down by however much the client grew beyond 805.
  EXPECT_EQ(ui().StatusLine->geometry().bottom(), ui().Client->height() - 805 + Twips(720, 11640, 9735, 255).bottom());
  const QRect check = CheckInChart(ui());
  EXPECT_TRUE(ui().MSChart1->rect().contains(check)) << "B stays in the chart's corner";

  // Its size and place come back at the next start.
  const QRect geometry = w().geometry();
  // After the close, a fresh Form1 over the same settings directory opens at the default size plus
  // the menu bar's height, and only RestoreGeometry brings back the size the first window had.
  w().close();
  Form1 again(*core_, ConfSettings{dir_.path().string() + "/", true}, std::make_unique<ScriptedDialog>(),
              [](QWidget*, const QString&) {});
  EXPECT_EQ(again.size(), QSize(760, 805 + again.menuBar()->sizeHint().height())) << "the default stays the specified one";
  again.RestoreGeometry();
  EXPECT_EQ(again.size(), geometry.size());
  // The stored geometry is removed so that later cases open at the default size.
  UserSettings().remove(QStringLiteral("window/geometry"));
}

TEST_F(WindowTest, OutputsCountLiesBesideTheListNotOverIt) {
  // Label8 must not overlap List2, and it must show whenever the list's parent shows.
  EXPECT_FALSE(ui().Label8->geometry().intersects(ui().List2->geometry()));
  EXPECT_TRUE(ui().Label8->isVisibleTo(ui().List2->parentWidget()));
}

// Each case names a panel by its Frame index, gives its caption and lists the channel in each
// 16-pixel row from y = 24. A -1 row is left empty but still takes its 16 pixels: in "Power",
// channel 4 is at row 9, so y = 24 + 16 * 9 = 168.
TEST_F(WindowTest, PanelsHoldTheirChannelsInOrder) {
  struct PanelCase {
    int frame;
    const char* caption;
    std::vector<int> rows;  // -1: empty row
  };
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
    Panel* panel = ui().Frame[c.frame];
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Caption(), c.caption);
    for (std::size_t row = 0; row < c.rows.size(); ++row) {
      const int ch = c.rows[row];
      // Empty rows are skipped, but they still count in row, and that is what moves the later rows
      // down.
      if (ch < 0) continue;
      SCOPED_TRACE(ch);
      EXPECT_EQ(ui().Option1[ch]->parentWidget(), panel);
      EXPECT_EQ(ui().Option1[ch]->y(), 24 + 16 * static_cast<int>(row));
      EXPECT_EQ(ui().Text1[ch]->y(), 24 + 16 * static_cast<int>(row));
      // The radio button's caption, as Latin-1 bytes, must equal the channel's caption in
      // ChannelTable exactly.
      EXPECT_EQ(ui().Option1[ch]->text().toLatin1().toStdString(),
                std::string(ChannelTable[static_cast<std::size_t>(ch)].caption));
    }
  }
  EXPECT_EQ(ui().Frame[1]->geometry(), QRect(8, 32, 177, 337));
  EXPECT_EQ(ui().Frame[6]->geometry(), QRect(8, 32, 361, 337));
  // Row widths: 1335/615/255 twips, 855 for the boxes of 49 and 50, and the
  // CDHS panel's own widths.
  EXPECT_EQ(ui().Option1[1]->geometry(), QRect(8, 24, 89, 16));
  EXPECT_EQ(ui().Text1[1]->geometry(), QRect(104, 24, 41, 16));
  EXPECT_EQ(ui().Unit[1]->geometry(), QRect(152, 24, 17, 16));
  EXPECT_EQ(ui().Text1[49]->width(), 57);
  EXPECT_EQ(ui().Option1[59]->width(), 105);
  // In the CDHS panel, channel 59's box is much wider than the other panels' boxes. Channel 60's
  // row is at y = 40, and its unit follows its box at x = 336.
  EXPECT_EQ(ui().Text1[59]->geometry(), QRect(120, 24, 209, 16));
  EXPECT_EQ(ui().Option1[60]->width(), 233);
  EXPECT_EQ(ui().Text1[60]->geometry(), QRect(248, 40, 81, 16));
  EXPECT_EQ(ui().Unit[60]->x(), 336);
  EXPECT_EQ(ui().Label4->geometry(), QRect(8, 296, 153, 17));
  EXPECT_EQ(ui().Unit[5]->text(), "mA");
  EXPECT_EQ(ui().Unit[80]->text(), QString::fromLatin1("\xB0/s"));
}

// Channels 0, 66 and 67 are hidden and also placed at or beyond the client's right edge, so they
// can be neither seen nor clicked.
TEST_F(WindowTest, HiddenWidgetsStayOutOfReach) {
  for (int ch : {0, 66, 67}) {
    SCOPED_TRACE(ch);
    EXPECT_FALSE(ui().Option1[ch]->isVisible());
    EXPECT_FALSE(ui().Text1[ch]->isVisible());
    EXPECT_FALSE(ui().Unit[ch]->isVisible());
    EXPECT_GE(ui().Option1[ch]->x(), Form1::kClientWidth);
  }
  // Channels 49 and 50 show their boxes but no unit, and channel 98 has no unit widget at all.
  EXPECT_FALSE(ui().Unit[49]->isVisible());
  EXPECT_FALSE(ui().Unit[50]->isVisible());
  // isVisibleTo(&w()) keeps the check from depending on which tab is in front.
  EXPECT_TRUE(ui().Text1[49]->isVisibleTo(&w()));
  EXPECT_EQ(ui().Unit[98], nullptr);
  EXPECT_FALSE(ui().Picture2->isVisible());
  // Picture2 covers the whole client but is hidden at start.
  EXPECT_EQ(ui().Picture2->geometry(), ui().Client->rect());
  // The three gain sliders are hidden, yet they keep their starting values of 19, 23 and 20.
  // Label6, Label9 and Label10 still hold their own names as text.
  for (QScrollBar* gain : {ui().HScroll1, ui().HScroll2, ui().HScroll3}) EXPECT_FALSE(gain->isVisible());
  EXPECT_EQ(ui().HScroll1->value(), 19);
  EXPECT_EQ(ui().HScroll2->value(), 23);
  EXPECT_EQ(ui().HScroll3->value(), 20);
  EXPECT_EQ(ui().Label6->text(), "Label6");
  EXPECT_EQ(ui().Label9->text(), "Label9");
  EXPECT_EQ(ui().Label10->text(), "Label10");
}

// The state before any log is opened: only B (Check1) is ticked, the labels are empty, the slot
// slider runs from 1 to 3 and starts at 1, no channel is selected, the chart has no rows, and the
// image path is the settings directory with its trailing slash.
TEST_F(WindowTest, InitialStates) {
  EXPECT_TRUE(ui().Check1->isChecked());
  EXPECT_FALSE(ui().Check2->isChecked());
  EXPECT_TRUE(ui().Text6->text().isEmpty());
  EXPECT_TRUE(ui().Frame[5]->Caption().isEmpty());
  for (QLabel* l : {ui().Label3, ui().Label4, ui().Label8, ui().Label11, ui().Label13, ui().Label12,
                    ui().Label15, ui().Label16}) {
    EXPECT_TRUE(l->text().isEmpty()) << l->objectName().toStdString();
  }
  EXPECT_TRUE(ui().Text2->text().isEmpty());
  EXPECT_EQ(ui().HScroll4->minimum(), 1);
  EXPECT_EQ(ui().HScroll4->value(), 1);
  EXPECT_EQ(ui().HScroll5->minimum(), 1);
  EXPECT_EQ(ui().HScroll5->maximum(), 3);
  EXPECT_EQ(ui().HScroll5->value(), 1);
  EXPECT_EQ(w().SelectedChannel(), 0);
  EXPECT_EQ(ui().MSChart1->RowCount(), 0);
  EXPECT_FALSE(ui().ProgressBar1->isVisible());
  EXPECT_TRUE(ui().Command2->isVisible());
  EXPECT_EQ(w().ImagePath(), dir_.path().string() + "/");
  EXPECT_TRUE(ui().Picture1->Image().isNull());
}

TEST_F(WindowTest, ValueBoxesAreReadOnlyAndNoTabStops) {
  // A log is opened first so that the boxes hold values. Every channel from 1 up to kChannelCount
  // - 1 is then checked; channel 0 is left out.
  OpenPicked({Log("a.kss", KissLogBuilder().Frame(EpsWithRaw(321)))});
  for (int ch = 1; ch < kChannelCount; ++ch) {
    QLineEdit& box = *ui().Text1[static_cast<std::size_t>(ch)];
    EXPECT_TRUE(box.isReadOnly()) << ch;
    EXPECT_FALSE(box.focusPolicy() & Qt::TabFocus) << ch;
  }
  QLineEdit& box = *ui().Text1[3];
  const QString before = box.text();
  box.setFocus();
  // Typing a digit and then Backspace must leave the text as it was, while selecting all still
  // selects the whole value.
  QTest::keyClicks(&box, "2");
  QTest::keyClick(&box, Qt::Key_Backspace);
  EXPECT_EQ(box.text(), before);
  box.selectAll();
  EXPECT_EQ(box.selectedText(), before) << "still selectable for copying";
}

TEST_F(WindowTest, MenusAndTheirCaptions) {
  const QList<QAction*> top = w().menuBar()->actions();
  ASSERT_EQ(top.size(), 4);
  // The old captions, each with the letter Alt reaches, and View beyond them.
  EXPECT_EQ(top[0]->text(), "&File");
  EXPECT_EQ(top[1]->text(), "&Telemetry");
  EXPECT_EQ(top[2]->text(), "&View");
  EXPECT_EQ(top[3]->text(), "&Info");
  EXPECT_EQ(top[3]->menu(), nullptr);  // acts itself
  EXPECT_EQ(ui().MenuFileOpen->text(), "&Open");
  EXPECT_EQ(ui().MenuFileExit->text(), "E&xit");
  // The ampersands are removed so that only the wording is compared, wherever the mnemonic letter
  // sits.
  EXPECT_EQ(ui().WriteTLMFile->text().remove('&'), "Write TLM File");
  EXPECT_FALSE(ui().WriteTLMFile->isEnabled());
  EXPECT_EQ(ui().MnuWritePayloadFile->text().remove('&'), "Write Payload File (hex)");
  EXPECT_EQ(ui().MnuWritePayloadFileTime->text().remove('&'), "Write Payload File (hex) with timestamp");
}

// In each dropdown, every item that is not a separator needs an '&', and the letter after it must
// be unique within that menu. Info is skipped because it has no menu. Letters may repeat across
// different menus.
TEST_F(WindowTest, EveryMenuItemHasItsOwnMnemonic) {
  for (QAction* top : w().menuBar()->actions()) {
    if (top->menu() == nullptr) continue;
    QSet<QChar> letters;
    for (QAction* item : top->menu()->actions()) {
      if (item->isSeparator()) continue;
      const QString text = item->text();
      const qsizetype amp = text.indexOf('&');
      ASSERT_GE(amp, 0) << text.toStdString();
      // Lower-casing makes "&O" and "&o" count as the same letter.
      const QChar letter = text.at(amp + 1).toLower();
      EXPECT_FALSE(letters.contains(letter)) << text.toStdString() << " shares its letter";
      letters.insert(letter);
    }
  }
}

// false as the second setting hides Command2. The image path is taken from the settings as given;
// nothing is saved to "/x/" here.
TEST_F(WindowTest, ScreenshotSettingHidesTheButton) {
  auto core = std::make_unique<DecoderCore>();
  Form1 hidden(*core, ConfSettings{"/x/", false}, std::make_unique<ScriptedDialog>(), [](QWidget*, const QString&) {});
  hidden.show();
  EXPECT_FALSE(hidden.Ui().Command2->isVisible());
  EXPECT_EQ(hidden.ImagePath(), "/x/");
}

// MnuInfo builds an InfoWindow that does not block the main window. Closing it deletes it, which
// leaves Info() null, and the next trigger builds a new one. So the edited offset "42" is not
// kept, and the default offset comes back.
TEST_F(WindowTest, InfoWindowIsModelessAndBuiltAnew) {
  ui().MnuInfo->trigger();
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
  info->TimeOffset()->setText("42");
  info->close();
  // The window is deleted only when the deferred deletes are processed, so they are run here
  // before Info() is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(w().Info(), nullptr);
  ui().MnuInfo->trigger();
  ASSERT_NE(w().Info(), nullptr);
  EXPECT_EQ(w().Info()->TimeOffset()->text(), "1362299070");
}

// Exit hides the main window, and the open Info window is gone once the deferred deletes run.
TEST_F(WindowTest, ExitClosesTheWindow) {
  ui().MnuInfo->trigger();
  ASSERT_TRUE(w().Info()->isVisible());
  ui().MenuFileExit->trigger();
  EXPECT_FALSE(w().isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(w().Info(), nullptr);
}

// --- Keyboard ------------------------------------------------------------------

class KeyboardTest : public WindowTest {
 protected:
  // The window must be active before any keys are sent, or they would go elsewhere. The assert in
  // SetUp stops the case if the window never becomes active.
  void SetUp() override {
    w().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
  }
  // A menu left open by a failed case would take the next case's keys.
  void TearDown() override {
    // There are at most 10 closes, so a popup that keeps reopening cannot hang the teardown.
    for (int i = 0; i < 10 && QApplication::activePopupWidget() != nullptr; ++i) {
      QApplication::activePopupWidget()->close();
    }
  }
  // The menu the keys opened, once it is up; null when none came within 5 s.
  static QMenu* OpenedMenu() {
    // qobject_cast gives null for an active popup that is not a QMenu, so only a real menu counts.
    const auto menu = [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); };
    return QTest::qWaitFor([&] { return menu() != nullptr; }, 5000) ? menu() : nullptr;
  }
  // Whether File > Open asked for files, within 5 s.
  bool DialogAsked() {
    // dialog_->asked counts how many times the scripted dialog was asked for files.
    return QTest::qWaitFor([this] { return dialog_->asked > 0; }, 5000);
  }
};

// Alt+F opens File, and O picks &Open. asked being exactly 1 shows that the one key press asked
// for files once.
TEST_F(KeyboardTest, AltFThenOOpensTheDialog) {
  QTest::keyClick(&w(), Qt::Key_F, Qt::AltModifier);
  QMenu* menu = OpenedMenu();
  ASSERT_NE(menu, nullptr) << "Alt+F opened no menu";
  QTest::keyClick(menu, Qt::Key_O);
  ASSERT_TRUE(DialogAsked()) << "O in the File menu did not open the dialog";
  EXPECT_EQ(dialog_->asked, 1);
}

// F10 opens the menu bar's first menu, and Enter picks the item that is current in it, which must
// be Open.
TEST_F(KeyboardTest, F10ThenEnterOpensTheDialog) {
  QTest::keyClick(&w(), Qt::Key_F10);
  QMenu* menu = OpenedMenu();
  ASSERT_NE(menu, nullptr) << "F10 opened no menu";
  QTest::keyClick(menu, Qt::Key_Return);
  ASSERT_TRUE(DialogAsked()) << "Enter in the menu F10 opened did not open the dialog";
  EXPECT_EQ(dialog_->asked, 1);
}

// Ctrl+O asks for files, F1 shows Info and Ctrl+Q closes the window. The main window is made
// active again after F1 so that Ctrl+Q goes to it and not to the Info window.
TEST_F(KeyboardTest, ShortcutsOpenShowInfoAndExit) {
  QTest::keyClick(&w(), Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(dialog_->asked, 1);
  QTest::keyClick(&w(), Qt::Key_F1);
  ASSERT_NE(w().Info(), nullptr);
  EXPECT_TRUE(w().Info()->isVisible());
  w().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
  QTest::keyClick(&w(), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(w().isVisible());
}

TEST_F(KeyboardTest, SlidersTakeFocusAndMoveOneStepPerKey) {
  // Tab 3 is CAM. Clicking the right arrow moves the slot from 1 to 2 and gives the slider focus.
  // Right then steps to 3, Label12 follows, and PageUp steps back by one.
  ui().SSTab1->SetCurrentIndex(3);
  QScrollBar& slot = *ui().HScroll5;
  QTest::mouseClick(&slot, Qt::LeftButton, {}, QPoint(slot.width() - 4, slot.height() / 2));  // the right arrow
  ASSERT_TRUE(slot.hasFocus());
  ASSERT_EQ(slot.value(), 2);
  QTest::keyClick(&slot, Qt::Key_Right);
  EXPECT_EQ(slot.value(), 3);
  EXPECT_EQ(ui().Label12->text(), "Slot: 3");
  QTest::keyClick(&slot, Qt::Key_PageUp);
  EXPECT_EQ(slot.value(), 2);
  EXPECT_EQ(ui().SSTab1->CurrentIndex(), 3);  // the keys moved the slider, not the tabs

  // Tab 4 is ADCS, which holds the record slider HScroll4; PageDown moves it from 1 to 2.
  ui().SSTab1->SetCurrentIndex(4);
  QScrollBar& record = *ui().HScroll4;
  record.setFocus();
  QTest::keyClick(&record, Qt::Key_PageDown);
  EXPECT_EQ(record.value(), 2);
}

// Starting at the tab strip, Tab is pressed up to 400 times, and each focus is recorded until
// focus comes back to the strip. The three stops just before the strip must be the chart, B
// (Check1) and S (Command2).
TEST_F(KeyboardTest, TabGoesFromTheTabStripThroughThePanelsToTheChartBAndS) {
  ui().SSTab1->Bar()->setFocus();
  std::vector<QWidget*> visited;
  // The limit of 400 keeps a focus cycle that never returns to the strip from looping forever.
  for (int i = 0; i < 400 && visited.size() < 400; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited.push_back(QApplication::focusWidget());
    if (visited.back() == ui().SSTab1->Bar()) break;
  }
  ASSERT_FALSE(visited.empty());
  EXPECT_EQ(visited.front(), ui().Option1[27]);  // the first row of the first panel
  ASSERT_EQ(visited.back(), ui().SSTab1->Bar()) << "Tab never came back to the tab strip";
  ASSERT_GE(visited.size(), 4u);
  EXPECT_EQ(visited[visited.size() - 4], ui().MSChart1);
  EXPECT_EQ(visited[visited.size() - 3], ui().Check1);
  EXPECT_EQ(visited[visited.size() - 2], ui().Command2);
  // Panel by panel: every stop of a panel before any of the next.
  std::vector<QWidget*> panels;
  // Stops in a row inside the same Panel collapse to one entry. So if a panel appeared twice in
  // panels, Tab would have left it and come back.
  for (QWidget* stop : visited) {
    QWidget* panel = stop->parentWidget();
    if (qobject_cast<Panel*>(panel) == nullptr) continue;
    if (panels.empty() || panels.back() != panel) panels.push_back(panel);
  }
  // Tab reaches only the EPS tab's panels, which is the tab in front, and then Frame[5] below the
  // tabs, in that order.
  EXPECT_EQ(panels, (std::vector<QWidget*>{ui().Frame[1], ui().Frame[2], ui().Frame[3], ui().Frame[4], ui().Frame[5]}));
}

class KeyboardPathsTest : public WindowTest {
 protected:
  // This uses the same activation as KeyboardTest, without its popup cleanup.
  void SetUp() override {
    w().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
  }
};

// From tab 0, Ctrl+Tab and Ctrl+PageDown each step forward one tab, and Ctrl+PageUp steps back
// one.
TEST_F(KeyboardPathsTest, CtrlTabAndCtrlPageKeysSwitchTabs) {
  QTest::keyClick(&w(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(ui().SSTab1->CurrentIndex(), 1);
  QTest::keyClick(&w(), Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(ui().SSTab1->CurrentIndex(), 2);
  QTest::keyClick(&w(), Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(ui().SSTab1->CurrentIndex(), 1);
}

TEST_F(KeyboardPathsTest, ThePictureTakesFocusAndEnterOpensItAtFullSize) {
  // A CAM frame is opened. Enter on the focused Picture1 opens the full-size picture, which shows
  // slot 2.
  OpenPicked({Log("cam.kss", KissLogBuilder().Frame(CamFrameOfPixels(2, 0, {})))});
  ui().SSTab1->SetCurrentIndex(3);
  ASSERT_TRUE(ui().Picture1->focusPolicy() & Qt::TabFocus);
  ui().Picture1->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(ui().Picture1->hasFocus());
  QTest::keyClick(ui().Picture1, Qt::Key_Return);
  ASSERT_NE(w().FullPicture(), nullptr);
  EXPECT_EQ(w().FullPicture()->Slot(), 2);
  w().FullPicture()->close();
}

// --- Reach and contrast ------------------------------------------------------

TEST_F(WindowTest, CountLabelLeavesTheScrollBarArrowInReach) {
  // Forty frames of 300 data bytes make the HexDump list (tab 5) wide enough to need a horizontal
  // scroll bar.
  KissLogBuilder log;
  for (int i = 0; i < 40; ++i) log.Frame(FrameBytes::Data(300));
  OpenPicked({Log("wide.kss", log)});
  ui().SSTab1->SetCurrentIndex(5);
  QCoreApplication::processEvents();
  QScrollBar* bar = ui().List6->horizontalScrollBar();
  ASSERT_TRUE(bar->isVisible());
  // The right arrow of the list's horizontal scroll bar, in the page's terms.
  QWidget* page = ui().List6->parentWidget();
  const QPoint arrow = bar->mapTo(page, QPoint(bar->width() - 5, bar->height() / 2));
  // The arrow lies inside Label13's rectangle, so the case tests only an overlapping label.
  // childAt must still find the bar there, so the label does not swallow the click.
  ASSERT_TRUE(ui().Label13->geometry().contains(arrow)) << "the case tests nothing";
  EXPECT_EQ(page->childAt(arrow), bar);
  const int before = bar->value();
  // mapFrom turns the page point back into the bar's own coordinates for the click.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->mapFrom(page, arrow));
  EXPECT_GT(bar->value(), before);
  // The count's digits show whole in the strip below the list: their ink
  // there is as tall as a digit.
  const QImage shot = page->grab().toImage();
  const QRect label = ui().Label13->geometry();
  int top = -1;
  int bottom = -1;
  // The scan runs from the first row below the list down to the label's bottom. It records the
  // first and last rows that hold any pixel darker than lightness 100.
  for (int y = ui().List6->geometry().bottom() + 1; y <= label.bottom(); ++y) {
    for (int x = label.left(); x <= label.right(); ++x) {
      if (shot.pixelColor(x, y).lightness() < 100) {
        if (top < 0) top = y;
        bottom = y;
      }
    }
  }
  ASSERT_GE(top, 0) << "no digit shows below the list";
  // Ink at least a cap height tall means the list has not cut off the tops of the digits.
  EXPECT_GE(bottom - top + 1, QFontMetrics(ui().Label13->font()).capHeight());
  EXPECT_GT(top, ui().List6->geometry().bottom() + 1);  // a blank row above the digits
  EXPECT_EQ(ui().Label13->text(), "40");
}

TEST_F(WindowTest, SliderThumbsStandOutFromTheirGrooves) {
  for (QScrollBar* slider : {ui().HScroll4, ui().HScroll5}) {
    SCOPED_TRACE(slider->objectName().toStdString());
    // Each slider is set to its minimum, and the style computes its thumb and the add-page groove
    // to the thumb's right. The colours at their centres must differ in lightness by at least 80
    // of 255.
    slider->setValue(slider->minimum());
    const QImage shot = slider->grab().toImage();
    // The option is filled in by hand from the slider, so that subControlRect gives the rectangles
    // the slider was painted with.
    QStyleOptionSlider opt;
    opt.initFrom(slider);
    opt.orientation = Qt::Horizontal;
    opt.minimum = slider->minimum();
    opt.maximum = slider->maximum();
    opt.sliderPosition = slider->value();
    opt.sliderValue = slider->value();
    opt.pageStep = slider->pageStep();
    opt.singleStep = slider->singleStep();
    const QRect thumb = slider->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, slider);
    const QRect groove = slider->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarAddPage, slider);
    ASSERT_FALSE(thumb.isEmpty());
    ASSERT_FALSE(groove.isEmpty());
    const QColor a = shot.pixelColor(thumb.center());
    const QColor b = shot.pixelColor(groove.center());
    const int contrast = std::abs(a.lightness() - b.lightness());
    EXPECT_GE(contrast, 80) << a.name().toStdString() << " on " << b.name().toStdString();
  }
}

TEST_F(WindowTest, InfoWindowSaysWhereToReportAProblem) {
  // ShowInfo opens the window directly, without the menu. Both lines must fit their widths, the
  // address text must fit its label, and openExternalLinks lets the link be opened from the label.
  w().ShowInfo();
  InfoWindow& info = *w().Info();
  EXPECT_TRUE(info.AddressLine()->text().contains(QString::fromLatin1(kProjectAddress)));
  EXPECT_TRUE(info.AddressLine()->openExternalLinks());
  EXPECT_TRUE(info.ReportLine()->text().contains("Report a problem"));
  for (QLabel* line : {info.MakerLine(), info.ReportLine()}) {
    EXPECT_LE(line->sizeHint().width(), line->width()) << line->text().toStdString();
  }
  EXPECT_LE(QFontMetrics(info.AddressLine()->font()).horizontalAdvance(QString::fromLatin1(kProjectAddress)),
            info.AddressLine()->width());
}

TEST_F(WindowTest, InfosReportLineIsInTheMakersFaceAndClosesWithEscape) {
  w().ShowInfo();
  InfoWindow* info = w().Info();
  ASSERT_NE(info, nullptr);
  QLabel* report = info->ReportLine();
  // Each font is measured in pixels when its pixel size is set, and in points otherwise.
  EXPECT_GE(report->font().pixelSize() > 0 ? report->font().pixelSize() : report->font().pointSizeF(),
            info->MakerLine()->font().pixelSize() > 0 ? info->MakerLine()->font().pixelSize()
                                                      : info->MakerLine()->font().pointSizeF());
  // The label's height for its own width is no taller than the label, so the wrapped text shows
  // whole.
  EXPECT_LE(report->heightForWidth(report->width()), report->height()) << "shown whole";
  info->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(info));
  // Once Info is active, Escape alone hides it.
  QTest::keyClick(info, Qt::Key_Escape);
  EXPECT_FALSE(info->isVisible());
}

// A dark application palette is set before this case builds its own Form1, so the window opens
// with it. The inner block destroys the window before the saved palette is put back.
TEST(DarkDesktopTest, OptionCirclesAndBReadOnADarkPalette) {
  const QPalette saved = QApplication::palette();
  QPalette dark = saved;
  dark.setColor(QPalette::Window, QColor(45, 45, 48));
  dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
  dark.setColor(QPalette::Base, QColor(30, 30, 32));
  dark.setColor(QPalette::Text, QColor(230, 230, 230));
  QApplication::setPalette(dark);
  {
    TempDir dir;
    DecoderCore core;
    Form1 window(core, ConfSettings{dir.path().string() + "/", true}, std::make_unique<ScriptedDialog>(),
                 [](QWidget*, const QString&) {});
    window.show();
    const Form1Widgets& ui = window.Ui();
    // The unticked circle's middle stands out from the dark panel behind it.
    QRadioButton* option = ui.Option1[20];
    QStyleOptionButton opt;
    opt.initFrom(option);
    const QRect circle = option->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &opt, option);
    const QImage shot = option->grab().toImage();
    const QColor inside = shot.pixelColor(circle.center());
    // The middle of an unticked radio circle must be at least 120 lighter than the dark Window
    // colour.
    EXPECT_GE(inside.lightness() - dark.color(QPalette::Window).lightness(), 120) << inside.name().toStdString();
    // "B" is written dark, on the chart's white.
    const QImage chart = ui.MSChart1->grab().toImage();
    // A pixel near the chart's bottom-right corner is taken as the chart's back. B's text colour
    // must differ from it by at least 150 in lightness.
    const QColor chartBack = chart.pixelColor(chart.width() - 3, chart.height() - 3);
    const QColor b = ui.Check1->palette().color(QPalette::WindowText);
    EXPECT_GE(std::abs(chartBack.lightness() - b.lightness()), 150) << b.name().toStdString();
  }
  QApplication::setPalette(saved);
}

TEST_F(WindowTest, DarkDesktopCaptionsReadAndBLiesOnTheChart) {
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
  dark.setColor(QPalette::WindowText, Qt::white);
  dark.setColor(QPalette::Button, QColor(60, 60, 64));
  dark.setColor(QPalette::ButtonText, Qt::white);
  // WCAG contrast of bold captions: at least 3 to 1.
  const auto luminance = [](const QColor& c) {
    const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
  };
  // CaptionColour is checked against the dark palette and against a light one built from grey
  // 0xf0.
  for (const QPalette& palette : {dark, QPalette(QColor(0xf0, 0xf0, 0xf0))}) {
    const double a = luminance(Panel::CaptionColour(palette));
    const double b = luminance(palette.color(QPalette::Window));
    EXPECT_GE((std::max(a, b) + 0.05) / (std::min(a, b) + 0.05), 3.0) << palette.color(QPalette::Window).name().toStdString();
  }
  // "B" lies wholly on the chart, and its back is the chart's white.
  const QRect check = CheckInChart(ui());
  EXPECT_TRUE(ui().MSChart1->rect().contains(check));
  // With the dark palette set on the window, both right-hand corners of B's grab must stay light,
  // with a grey above 200. That shows the chart's white behind B rather than the window's colour.
  w().setPalette(dark);
  QImage shot = ui().Check1->grab().toImage();
  int lightCorners = 0;
  for (const QPoint p : {QPoint(shot.width() - 1, 0), QPoint(shot.width() - 1, shot.height() - 1)}) {
    lightCorners += qGray(shot.pixel(p)) > 200 ? 1 : 0;
  }
  EXPECT_EQ(lightCorners, 2);
}

}  // namespace
}  // namespace norvala::test
