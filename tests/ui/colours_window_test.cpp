// View > Colours: System, Light and Dark, applied to the whole application,
// kept in the user's settings and chosen again by a new window; in each of
// Light and Dark every level reads (the value boxes, the Alarms list, the
// status count, the chart's limit lines) and the charts, lists and pictures
// follow the palette.

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTableView>
#include <cmath>

#include "ui/tabs/alarm_panel.h"
#include "ui/colours.h"
#include "ui/user_settings.h"
#include "window_test_support.h"

namespace norvala::test {
namespace {

const char* NameOf(ColourChoice choice) {
  return choice == ColourChoice::Dark ? "dark" : choice == ColourChoice::Light ? "light" : "system";
}

class ColoursTest : public WindowTest {
 protected:
  ColoursTest() : systemWindow_(QApplication::palette().color(QPalette::Window)) {}
  // The next tests start from the tests' own palette and setting.
  ~ColoursTest() override { Choose(ColourChoice::System); }

  // View > Colours > the choice, as a click on it; the window hears of the
  // new palette at the next turn of the event loop.
  void Choose(ColourChoice choice) {
    ColourAction(w(), choice)->trigger();
    QApplication::processEvents();
  }
  static QAction* ColourAction(const Form1& window, ColourChoice choice) {
    return window.Ui().MnuColours[static_cast<std::size_t>(choice)];
  }

  const QColor systemWindow_;
};

TEST_F(ColoursTest, ViewMenuHoldsColoursWithSystemChosenFirst) {
  QMenu* view = nullptr;
  for (QAction* top : w().menuBar()->actions()) {
    if (top->text() == "&View") view = top->menu();
  }
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->actions().size(), 1);
  QMenu* colours = view->actions().front()->menu();
  ASSERT_NE(colours, nullptr);
  EXPECT_EQ(view->actions().front()->text(), "&Colours");
  QStringList captions;
  for (QAction* item : colours->actions()) {
    captions << item->text();
    EXPECT_TRUE(item->isCheckable());
    ASSERT_NE(item->actionGroup(), nullptr);
    EXPECT_TRUE(item->actionGroup()->isExclusive());
  }
  EXPECT_EQ(captions, QStringList({"&System", "&Light", "&Dark"}));
  EXPECT_TRUE(ColourAction(w(), ColourChoice::System)->isChecked());
  EXPECT_EQ(Colours(), ColourChoice::System);

  // One choice at a time.
  Choose(ColourChoice::Dark);
  EXPECT_FALSE(ColourAction(w(), ColourChoice::System)->isChecked());
  EXPECT_TRUE(ColourAction(w(), ColourChoice::Dark)->isChecked());
}

TEST_F(ColoursTest, DarkIsAppliedSavedAndChosenAgainByANewWindow) {
  ASSERT_GT(systemWindow_.lightness(), 128) << "the tests' own palette is a light one";
  Choose(ColourChoice::Dark);
  EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 80);
  EXPECT_LT(w().palette().color(QPalette::Window).lightness(), 80);
  EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
  EXPECT_EQ(Colours(), ColourChoice::Dark);
  // In the settings file.
  const QString file = UserSettings().fileName();
  QFile settings(file);
  ASSERT_TRUE(settings.open(QIODevice::ReadOnly)) << file.toStdString();
  EXPECT_TRUE(settings.readAll().contains("colours=dark"));

  // The application back in the system's colours without the setting, then
  // a new window: it applies the saved choice and shows it ticked.
  ApplyColourChoice(ColourChoice::System);
  ASSERT_EQ(QApplication::palette().color(QPalette::Window), systemWindow_);
  {
    DecoderCore core;
    Form1 again(core, ConfSettings{dir_.path().string() + "/", true}, std::make_unique<ScriptedDialog>(),
                [](QWidget*, const QString&) {});
    EXPECT_TRUE(ColourAction(again, ColourChoice::Dark)->isChecked());
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 80);
    EXPECT_LT(again.Ui().Text1[20]->palette().color(QPalette::Base).lightness(), 80) << "no white boxes";
    // Light, then System: Fusion's light palette, then the colours from before.
    ColourAction(again, ColourChoice::Light)->trigger();
    EXPECT_GT(QApplication::palette().color(QPalette::Window).lightness(), 200);
    EXPECT_EQ(QApplication::palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(Colours(), ColourChoice::Light);
    ColourAction(again, ColourChoice::System)->trigger();
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), systemWindow_);
    EXPECT_EQ(Colours(), ColourChoice::System);
  }
}

// Every level's colours against the text drawn on them, in both palettes:
// the Alarms list's Level cells (ok without a tint of its own), the value
// boxes' tints, the status count; the limit lines against the chart.
TEST_F(ColoursTest, EveryLevelReadsInLightAndDark) {
  WindowAlarms& alarms = *w().Alarms();
  for (int l = 0; l < kAlarmLevelCount; ++l) {
    alarms.OnAlarm(RecordPlace{"pass.kss", 1, "t" + std::to_string(l)},
                   AlarmChange{3, 1.5, static_cast<AlarmLevel>(l), AlarmLevel::Ok});
  }
  alarms.Show();
  ui().SSTab1->SetCurrentIndex(6);
  QTableView& view = *alarms.View();
  const AlarmsModel& model = *alarms.Model();
  ASSERT_EQ(model.rowCount(), kAlarmLevelCount);
  for (const ColourChoice choice : {ColourChoice::Light, ColourChoice::Dark}) {
    Choose(choice);
    const QPalette palette = QApplication::palette();
    const bool dark = choice == ColourChoice::Dark;
    ASSERT_EQ(IsDark(palette), dark);
    const QImage shot = view.viewport()->grab().toImage();
    for (int row = 0; row < model.rowCount(); ++row) {
      const auto level = alarms.List().Row(static_cast<std::size_t>(row)).change.level;
      SCOPED_TRACE(testing::Message() << NameOf(choice) << " " << AlarmLevelName(level));
      const QModelIndex cell = model.index(row, AlarmsModel::Level);
      const QVariant tint = cell.data(Qt::BackgroundRole);
      const QVariant ink = cell.data(Qt::ForegroundRole);
      const QColor back = tint.isValid() ? tint.value<QColor>() : view.palette().color(QPalette::Base);
      const QColor text = ink.isValid() ? ink.value<QColor>() : view.palette().color(QPalette::Text);
      EXPECT_GE(Contrast(text, back), 4.5) << text.name().toStdString() << " on " << back.name().toStdString();
      // As drawn: the cell's right end, past its text, is its back colour.
      const QRect place = view.visualRect(cell);
      EXPECT_EQ(shot.pixelColor(place.right() - 3, place.center().y()), back);
      if (level == AlarmLevel::Ok) {
        EXPECT_FALSE(tint.isValid()) << "ok keeps the list's own colours";
        EXPECT_EQ(dark, back.lightness() < 100);
        continue;
      }
      // A box at that level: its tint behind the palette's text.
      const LevelLook look = LookOf(level, dark);
      EXPECT_EQ(back, look.tint);
      EXPECT_GE(Contrast(palette.color(QPalette::Text), look.tint), 4.5);
      // The limit line on the chart's back.
      EXPECT_GE(Contrast(look.strong, ChartColoursFor(palette).background), 3.0) << look.strong.name().toStdString();
    }
    // The status count: the worst level's tint behind its text.
    const QLabel& count = *alarms.StatusCount();
    EXPECT_GE(Contrast(count.palette().color(QPalette::WindowText), count.palette().color(QPalette::Window)), 4.5);
    // The charted box's highlight.
    w().SelectChannel(5);
    const QPalette box = ui().Text1[3]->palette();
    w().SelectChannel(3);
    EXPECT_GE(Contrast(ui().Text1[3]->palette().color(QPalette::Text), ui().Text1[3]->palette().color(QPalette::Base)),
              4.5);
    EXPECT_NE(ui().Text1[3]->palette().color(QPalette::Base), box.color(QPalette::Base));
  }
}

// The charts' backs, labels and "B", the lists and the pictures' backs follow
// the palette: light in Light, dark in Dark.
TEST_F(ColoursTest, ChartsListsAndPicturesFollowThePalette) {
  OpenPicked({Log("pass.kss", MixedPass())});
  for (const ColourChoice choice : {ColourChoice::Light, ColourChoice::Dark, ColourChoice::System}) {
    SCOPED_TRACE(NameOf(choice));
    Choose(choice);
    const QPalette palette = QApplication::palette();
    const ChartColours colours = ChartColoursFor(palette);
    EXPECT_EQ(colours.background, palette.color(QPalette::Base));
    EXPECT_EQ(choice == ColourChoice::Dark, colours.background.lightness() < 80);
    for (ChartControl* chart : {ui().MSChart1, ui().MSChart2}) {
      EXPECT_EQ(chart->grab().toImage().pixelColor(2, 2), colours.background) << chart->objectName().toStdString();
    }
    // The value axis's labels are drawn in a colour that reads on it.
    const QImage shot = ui().MSChart1->grab().toImage();
    ASSERT_GT(ui().MSChart1->RowCount(), 0);
    int readable = 0;
    for (int y = 0; y < shot.height(); ++y) {
      for (int x = 0; x < 30; ++x) readable += Contrast(shot.pixelColor(x, y), colours.background) >= 4.5;
    }
    EXPECT_GT(readable, 20);
    // "B" on the chart's back, in the labels' colour.
    const QPalette b = ui().Check1->palette();
    EXPECT_EQ(b.color(QPalette::Window), colours.background);
    EXPECT_GE(Contrast(b.color(QPalette::WindowText), colours.background), 4.5);
    // The lists and the pictures lie on the palette's base, with its text.
    for (QWidget* widget : std::initializer_list<QWidget*>{ui().List2->viewport(), ui().List6->viewport(),
                                                           ui().Picture1, ui().Picture4}) {
      EXPECT_EQ(widget->palette().color(widget->backgroundRole()), palette.color(QPalette::Base));
      EXPECT_GE(Contrast(widget->palette().color(QPalette::Text), palette.color(QPalette::Base)), 4.5);
    }
  }
}

}  // namespace
}  // namespace norvala::test
