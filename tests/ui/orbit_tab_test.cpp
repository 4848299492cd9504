// The Orbit tab and Telemetry > "Orbit elements…": a file of element sets
// checked, kept and loaded again at the next start, a bad one said; the
// map's track, footprint and records in their colours, a record's tooltip,
// a click that shows its time in the other tabs, the keys; the next passes
// and the countdown on a clock the test moves; a live session followed;
// the picture of the Earth read at run time; the dark palette and scale 2.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLineF>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QToolTip>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "core/decode/time_text.h"
#include "core/view/orbit_map.h"
#include "decoders/box_format.h"
#include "orbit/element_set.h"
#include "orbit/utc_time.h"
#include "support/orbit_sets.h"
#include "ui/colours.h"
#include "ui/live_session.h"
#include "ui/tabs/orbit_tab.h"
#include "window_test_support.h"

namespace norvala::test {
namespace {

constexpr int kOrbitTab = 7;
constexpr double kLat = 49.87, kLon = 8.65;

// The first pass of the made-up satellite over the station after the day's start.
orbit::Pass FirstPass() {
  const auto set = orbit::OnlyElementSet(kNorvalaSet);
  const auto tracker = orbit::Tracker::Create(set.value(), orbit::StationPlace{{kLat, kLon, 0.1}, 0.0});
  return tracker.value().Passes(kOrbitDay, kOrbitDay + 86400).front();
}

QColor Colour(RampRgb c) { return QColor(c.r, c.g, c.b); }

// Whether a pixel within `reach` of a place has (nearly) this colour.
bool ColourNear(const QImage& image, QPointF at, const QColor& colour, int reach = 2, int tolerance = 8) {
  for (int dy = -reach; dy <= reach; ++dy) {
    for (int dx = -reach; dx <= reach; ++dx) {
      const QPoint p(static_cast<int>(std::floor(at.x())) + dx, static_cast<int>(std::floor(at.y())) + dy);
      if (!image.rect().contains(p)) continue;
      const QColor c = image.pixelColor(p);
      if (std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance &&
          std::abs(c.blue() - colour.blue()) <= tolerance) {
        return true;
      }
    }
  }
  return false;
}

class OrbitTabTest : public WindowTest {
 protected:
  OrbitTabTest() {
    // Data of this test's own, and a station the tab reads at start.
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((dir_ / "data").string()));
    WriteStation("norad_id = 99901\n");
    Start();
  }
  ~OrbitTabTest() override {
    window_.reset();
    std::filesystem::remove(StationPath());
    ApplyColourChoice(ColourChoice::System);
  }

  static std::filesystem::path StationPath() {
    return std::filesystem::path(qEnvironmentVariable("XDG_CONFIG_HOME").toStdString()) / "norvala-decoder" / "station.ini";
  }
  static void WriteStation(const std::string& more, bool place = true) {
    std::filesystem::create_directories(StationPath().parent_path());
    WriteFile(StationPath(), "[station]\ncallsign = N0CALL\n" +
                                 (place ? "latitude = 49.87\nlongitude = 8.65\naltitude = 100\n" : std::string()) + more);
  }

  // A new window, as at the program's next start, on the test's clock, with
  // no picture of the Earth (the plain map) unless a test gives one.
  void Start() {
    window_.reset();
    auto dialog = std::make_unique<ScriptedDialog>();
    dialog_ = dialog.get();
    window_ = std::make_unique<Form1>(*core_, ConfSettings{dir_.path().string() + "/", true}, std::move(dialog),
                                      [this](QWidget*, const QString& text) { messages_.push_back(text); });
    window_->show();
    asked_ = 0;
    orbit().SetClock([this] { return now_; });
    orbit().SetEarthImagePath(Q(dir_ / "no-earth.jpg"));
    orbit().askElementsPath = [this](QWidget*) {
      ++asked_;
      return answer_;
    };
  }

  OrbitTab& orbit() { return *w().Orbit(); }
  QString Status() { return ui().Label3->toolTip(); }

  // Telemetry > "Orbit elements…" answered with a file of these bytes.
  bool Load(const std::string& name, const std::string& bytes) {
    WriteFile(dir_ / name, bytes);
    answer_ = Q(dir_ / name);
    orbit().ElementsAction()->trigger();
    return orbit().HasElements();
  }

  // A log around the first pass: a stamp every 2 minutes from half an hour
  // before AOS to ten minutes after LOS (their places some 10 pixels apart
  // on the map), each with an EPS record whose channel 3 reads a value of
  // its own, and an ADCS record at every third.
  std::vector<double> OpenPassLog() {
    const orbit::Pass pass = FirstPass();
    KissLogBuilder log;
    std::vector<double> times;
    int n = 0;
    for (double t = std::round(pass.aos) - 1800; t <= pass.los + 600; t += 120, ++n) {
      log.Utc(StampText(t)).Frame(EpsWithRaw(static_cast<std::int16_t>(1000 + 37 * n)));
      if (n % 3 == 0) log.Frame(AdcsAFrame());
      times.push_back(t);
    }
    OpenPicked({Log("pass.kss", log)});
    return times;
  }

  void ShowTab() {
    ui().SSTab1->SetCurrentIndex(kOrbitTab);
    QApplication::processEvents();
  }

  QPointF PlaceOf(const RecordOnTrack& r) {
    const PlotPoint p =
        orbit().Map()->Frame().ToPlot({r.place.ground.latitude_deg, r.place.ground.longitude_deg});
    return {p.x, p.y};
  }

  double now_ = kOrbitDay;
  QString answer_;
  int asked_ = 0;
};

// --- Elements ------------------------------------------------------------------

TEST_F(OrbitTabTest, MenuItemLoadsElementsKeepsACopyAndTheNextStartLoadsIt) {
  QMenu* telemetry = w().menuBar()->actions()[1]->menu();
  ASSERT_TRUE(telemetry->actions().contains(orbit().ElementsAction()));
  EXPECT_EQ(orbit().ElementsAction()->text(), QStringLiteral("Orbit &elements\u2026"));
  ASSERT_FALSE(orbit().HasElements());

  // Two satellites: the station file's norad_id chooses.
  ASSERT_TRUE(Load("sets.tle", kOrbitSets));
  EXPECT_EQ(asked_, 1);
  EXPECT_EQ(orbit().Tracker()->Elements().norad, 99901u);
  EXPECT_TRUE(Status().contains("NORVALA-1 (99901)")) << Status().toStdString();
  EXPECT_TRUE(messages_.isEmpty());
  const std::filesystem::path kept = dir_ / "data" / "norvala-decoder" / "elements.tle";
  EXPECT_EQ(OrbitTab::KeptElementsPath(), Q(kept));
  EXPECT_EQ(ReadFile(kept), kOrbitSets) << "the whole file is kept";
  // Nothing of the writing is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(kept.parent_path()), std::filesystem::directory_iterator()), 1);

  // The file may go; the next start reads the kept copy without asking.
  std::filesystem::remove(dir_ / "sets.tle");
  Start();
  ASSERT_TRUE(orbit().HasElements());
  EXPECT_EQ(orbit().Tracker()->Elements().norad, 99901u);
  EXPECT_EQ(asked_, 0);
  EXPECT_TRUE(ui().Label3->text().isEmpty()) << "a good copy is used without a word";

  // The copy is the whole file: another norad_id chooses the other satellite.
  WriteStation("norad_id = 25544\n");
  Start();
  ASSERT_TRUE(orbit().HasElements());
  EXPECT_EQ(orbit().Tracker()->Elements().norad, 25544u);
  // And the station dialog's changes are taken at once.
  WriteStation("norad_id = 99901\n");
  orbit().ReloadStation();
  EXPECT_EQ(orbit().Tracker()->Elements().norad, 99901u);

  // Without a norad_id, a file of one satellite is enough.
  WriteStation("");
  Start();
  EXPECT_FALSE(orbit().HasElements()) << "two satellites and no norad_id";
  EXPECT_TRUE(Status().contains("norad_id")) << Status().toStdString();
  ASSERT_TRUE(Load("one.tle", kNorvalaSet));
  EXPECT_EQ(orbit().Tracker()->Elements().norad, 99901u);
}

TEST_F(OrbitTabTest, ABadFileIsSaidWithItsLineAndColumnAndChangesNothing) {
  ASSERT_TRUE(Load("good.tle", kOrbitSets));
  const std::string kept = ReadFile(OrbitTab::KeptElementsPath().toStdString());
  std::string damaged = kOrbitSets;
  // Line 3 is 99901's second line: its checksum, column 69, no longer adds up.
  const std::size_t line3 = damaged.find("\n2 99901") + 1;
  damaged[line3 + 68] = damaged[line3 + 68] == '9' ? '0' : static_cast<char>(damaged[line3 + 68] + 1);
  std::string issOnly = kOrbitSets;
  issOnly.erase(0, issOnly.find("0 ISS"));
  struct Case {
    const char* name;
    std::string bytes;  // none: the file is not there
    bool write;
    const char* said;
  };
  for (const Case& c : {Case{"damaged.tle", damaged, true, "damaged.tle: line 3, column 69"},
                        Case{"iss.tle", issOnly, true, "99901"}, Case{"empty.tle", "", true, "empty.tle"},
                        Case{"missing.tle", "", false, "missing.tle: No such file or directory"}}) {
    SCOPED_TRACE(c.name);
    messages_.clear();
    if (c.write) WriteFile(dir_ / c.name, c.bytes);
    answer_ = Q(dir_ / c.name);
    orbit().ElementsAction()->trigger();
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_[0].contains(c.said)) << messages_[0].toStdString();
    EXPECT_TRUE(messages_[0].startsWith("Orbit elements not loaded: ")) << messages_[0].toStdString();
    EXPECT_EQ(Status(), messages_[0]);
    ASSERT_TRUE(orbit().HasElements()) << "the elements in use stay";
    EXPECT_EQ(orbit().Tracker()->Elements().norad, 99901u);
    EXPECT_EQ(ReadFile(OrbitTab::KeptElementsPath().toStdString()), kept);
  }
  // Special files are refused, never waited on.
  int made = 0;
  for (const SpecialFile& special : SpecialFiles()) {
    SCOPED_TRACE(special.name);
    messages_.clear();
    const std::filesystem::path path = dir_ / ("special-" + std::to_string(made++));
    special.make(path);
    EXPECT_FALSE(orbit().LoadElements(Q(path)));
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_[0].contains(special.reason)) << messages_[0].toStdString();
    EXPECT_EQ(ReadFile(OrbitTab::KeptElementsPath().toStdString()), kept);
  }
}

TEST_F(OrbitTabTest, AKeptCopyThatCannotBeUsedIsSaidAtStart) {
  std::filesystem::create_directories(dir_ / "data" / "norvala-decoder");
  std::string damaged = kNorvalaSet;
  damaged[damaged.find("97.5000")] = '8';  // the checksum no longer adds up
  WriteFile(dir_ / "data" / "norvala-decoder" / "elements.tle", damaged);
  Start();
  EXPECT_FALSE(orbit().HasElements());
  EXPECT_TRUE(ui().Label3->text().startsWith("Orbit elements not used: ")) << ui().Label3->text().toStdString();
  EXPECT_TRUE(Status().contains("elements.tle: line 3, column 69")) << Status().toStdString();
  EXPECT_TRUE(messages_.isEmpty()) << "no box in the way of the start";
}

// --- The map -----------------------------------------------------------------

TEST_F(OrbitTabTest, TheMapDrawsTheTrackFootprintStationAndRecordsInTheirColours) {
  ASSERT_TRUE(Load("sets.tle", kOrbitSets));
  const std::vector<double> times = OpenPassLog();
  ShowTab();
  EXPECT_EQ(w().SelectedChannel(), 3);
  const OrbitScene& s = orbit().Scene();
  ASSERT_EQ(s.records.size(), times.size()) << "every EPS record has its place";
  EXPECT_EQ(s.channel, 3);
  EXPECT_EQ(orbit().Chooser()->currentData().toInt(), 3);
  // The batch's last time is shown; the track spans an orbit either side.
  EXPECT_DOUBLE_EQ(s.time, times.back());
  ASSERT_FALSE(s.futureTrack.empty());
  ASSERT_FALSE(s.pastTrack.empty());
  ASSERT_TRUE(s.satellite.has_value());
  EXPECT_FALSE(s.footprint.ring.empty());
  // The sky plot: the pass the log covers (its last frames come after the
  // LOS), with the frames heard in it.
  const orbit::Pass pass = FirstPass();
  ASSERT_TRUE(s.pass.has_value());
  EXPECT_NEAR(s.pass->aos, pass.aos, 0.02);
  std::uint64_t inPass = 0;
  for (std::size_t n = 0; n < times.size(); ++n) {
    if (pass.aos <= times[n] && times[n] <= pass.los) inPass += n % 3 == 0 ? 2 : 1;
  }
  EXPECT_EQ(s.heardFrames, inPass);
  EXPECT_LT(inPass, core_->FrameCount());
  EXPECT_TRUE(orbit().SkyTitle()->text().endsWith(QString::number(inPass) + " frames heard"))
      << orbit().SkyTitle()->text().toStdString();
  EXPECT_LT(s.scaleFrom, s.records.front().value);
  EXPECT_GT(s.scaleTo, s.records.back().value);

  const QImage shot = orbit().Map()->grab().toImage();
  if (qEnvironmentVariableIsSet("ORBIT_SHOT")) shot.save(qEnvironmentVariable("ORBIT_SHOT"));
  // Each record's dot in its value's colour, where the station, the
  // satellite and the time in the corner do not lie over it.
  const MapFrame f = orbit().Map()->Frame();
  const PlotPoint station = f.ToPlot({kLat, kLon});
  const PlotPoint satellite = f.ToPlot({s.satellite->ground.latitude_deg, s.satellite->ground.longitude_deg});
  int checked = 0;
  for (const RecordOnTrack& r : s.records) {
    const QPointF at = PlaceOf(r);
    if (QLineF(at, {station.x, station.y}).length() < 12 || QLineF(at, {satellite.x, satellite.y}).length() < 12 ||
        at.y() < f.top + 16) {
      continue;
    }
    const QColor expected = Colour(RampColour((r.value - s.scaleFrom) / (s.scaleTo - s.scaleFrom)));
    EXPECT_TRUE(ColourNear(shot, at, expected, 0, 2)) << "record " << r.record;
    ++checked;
  }
  EXPECT_GT(checked, 15);
  EXPECT_NE(Colour(RampColour(0.1)), Colour(RampColour(0.9)));
  // The track half an orbit on, and the station, in their colours.
  const auto& future = s.futureTrack.front();
  const GroundPoint half = future[future.size() / 2];
  const PlotPoint p = f.ToPlot({half.latitude, std::fmod(half.longitude + 540.0, 360.0) - 180.0});
  const ChartColours chart = ChartColoursFor(QApplication::palette());
  EXPECT_TRUE(ColourNear(shot, {p.x, p.y}, chart.series)) << "the track";
  EXPECT_TRUE(ColourNear(shot, {station.x, station.y + 1}, QColor(200, 0, 0), 1)) << "the station";
  // The colour bar's ends are the ramp's.
  EXPECT_FALSE(orbit().Bar()->grab().toImage().isNull());
  EXPECT_TRUE(orbit().RecordLine()->text().startsWith(QString::number(times.size()) + " records of "));

  // Another channel from the tab's chooser charts it too.
  const int index = orbit().Chooser()->findData(19);
  orbit().Chooser()->setCurrentIndex(index);
  emit orbit().Chooser()->activated(index);
  EXPECT_EQ(w().SelectedChannel(), 19);
  EXPECT_EQ(orbit().Scene().channel, 19);
  // And a channel chosen in the panels colours the map.
  w().SelectChannel(55);
  EXPECT_EQ(orbit().Chooser()->currentData().toInt(), 55);
  EXPECT_EQ(orbit().Scene().records.size(), times.size()) << "the EPS packets' COM readings";
}

TEST_F(OrbitTabTest, HoverNamesARecordAndAClickShowsItsTimeInTheOtherTabs) {
  ASSERT_TRUE(Load("sets.tle", kOrbitSets));
  const std::vector<double> times = OpenPassLog();
  ShowTab();
  const OrbitScene& s = orbit().Scene();
  ASSERT_GT(s.records.size(), 10u);
  const RecordOnTrack r = s.records[10];
  const std::string time = *core_->Records().UtcText(RecordKind::Eps, r.record);
  const QPoint at = PlaceOf(r).toPoint();
  OrbitMapView& map = *orbit().Map();
  const QString hover = map.HoverText(at);
  EXPECT_EQ(hover, QStringLiteral("Record %1 at %2\nSPB / MPPT MPB >1230 [V]: %3")
                       .arg(r.record)
                       .arg(Latin1(time), QString::fromStdString(*FormatBox(BoxFormat::Fixed2, r.value))));
  EXPECT_TRUE(map.HoverText(QPoint(2, map.height() - 2)).isEmpty());
  QHelpEvent help(QEvent::ToolTip, at, map.mapToGlobal(at));
  QApplication::sendEvent(&map, &help);
  EXPECT_EQ(QToolTip::text(), hover);

  QTest::mouseClick(&map, Qt::LeftButton, {}, at);
  ASSERT_EQ(orbit().Scene().selected, std::optional<std::size_t>(10));
  EXPECT_DOUBLE_EQ(orbit().ShownTime(), r.seconds);
  EXPECT_EQ(orbit().RecordLine()->text(), hover);
  // The value chart marks it, also when drawn again.
  EXPECT_EQ(ui().MSChart1->MarkedRecord(), std::optional<std::int64_t>(r.record));
  w().Draw_Chart(3);
  ASSERT_GE(ui().MSChart1->MarkedRow(), 0);
  EXPECT_EQ(ui().MSChart1->RowAt(ui().MSChart1->MarkedRow()).time, Latin1(time));
  // The sun chart's slider at the ADCS record nearest in time (every third stamp has one).
  const std::string* adcsTime = core_->Records().UtcText(RecordKind::Adcs, ui().HScroll4->value());
  ASSERT_NE(adcsTime, nullptr);
  EXPECT_LE(std::fabs(ParseTimeText(*adcsTime)->seconds - r.seconds), 120.0);
  // The HexDump list at the first frame of that time.
  const QModelIndex current = ui().List6->currentIndex();
  ASSERT_TRUE(current.isValid());
  EXPECT_EQ(core_->TimeOf(core_->HexDumpFrame(static_cast<std::size_t>(current.row()))), time);
  EXPECT_TRUE(current.row() == 0 ||
              core_->TimeOf(core_->HexDumpFrame(static_cast<std::size_t>(current.row() - 1))) != time);
  // The sky plot shows the pass the record lies in.
  ASSERT_TRUE(orbit().Scene().pass.has_value());
  EXPECT_LE(orbit().Scene().pass->aos, r.seconds);

  // The keys walk the records; Home follows the clock again.
  map.setFocus();
  QTest::keyClick(&map, Qt::Key_Right);
  EXPECT_EQ(orbit().Scene().selected, std::optional<std::size_t>(11));
  EXPECT_EQ(ui().MSChart1->MarkedRecord(), std::optional<std::int64_t>(s.records[11].record));
  QTest::keyClick(&map, Qt::Key_Left);
  QTest::keyClick(&map, Qt::Key_Left);
  EXPECT_EQ(orbit().Scene().selected, std::optional<std::size_t>(9));
  QTest::keyClick(&map, Qt::Key_Home);
  EXPECT_DOUBLE_EQ(orbit().ShownTime(), now_);
  EXPECT_FALSE(orbit().Scene().selected.has_value());
  // A new batch forgets the mark.
  OpenPassLog();
  EXPECT_FALSE(ui().MSChart1->MarkedRecord().has_value());
  EXPECT_DOUBLE_EQ(orbit().ShownTime(), times.back());
}

// --- Passes --------------------------------------------------------------------

// The local time zone for one scope.
class TimeZoneFor {
 public:
  explicit TimeZoneFor(const char* zone) : old_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
    qputenv("TZ", zone);
    tzset();
  }
  ~TimeZoneFor() {
    if (had_) {
      qputenv("TZ", old_);
    } else {
      qunsetenv("TZ");
    }
    tzset();
  }

 private:
  QByteArray old_;
  bool had_;
};

TEST_F(OrbitTabTest, PassListAndCountdownFollowTheClock) {
  const TimeZoneFor india("Asia/Kolkata");  // 5 h 30 min ahead of UTC, all year
  ASSERT_TRUE(Load("sets.tle", kOrbitSets));
  const orbit::Pass first = FirstPass();
  now_ = first.aos - 605.4;
  orbit().Tick();
  QLabel& countdown = *orbit().Countdown();
  EXPECT_TRUE(countdown.isVisible());
  EXPECT_EQ(countdown.text(), "AOS in 10 min 06 s");
  const QAbstractItemModel& list = *orbit().PassList()->model();
  ASSERT_GE(list.rowCount(), 5) << "two days of passes";
  ASSERT_LE(list.rowCount(), OrbitTab::kListedPasses);
  const auto cell = [&](int row, int column) { return list.index(row, column).data().toString(); };
  const std::string aos = orbit::IsoUtcMillis(first.aos);  // 2026-12-14T05:31:02.123Z
  EXPECT_EQ(cell(0, PassListModel::AosUtc).toStdString(), aos.substr(11, 8));
  const std::time_t local = static_cast<std::time_t>(std::floor(first.aos)) + 5 * 3600 + 1800;
  std::tm tm{};
  gmtime_r(&local, &tm);
  char expected[16];
  std::strftime(expected, sizeof expected, "%H:%M:%S", &tm);
  EXPECT_TRUE(cell(0, PassListModel::AosLocal).endsWith(QString::fromLatin1(expected)))
      << cell(0, PassListModel::AosLocal).toStdString() << " for " << expected;
  EXPECT_EQ(cell(0, PassListModel::MaxElevation), QString::number(std::lround(first.max_elevation_deg)) + "\u00B0");
  EXPECT_EQ(cell(0, PassListModel::Duration).toStdString(), SpanText(std::llround(first.los - first.aos)));
  for (int row = 1; row < list.rowCount(); ++row) {
    EXPECT_GT(orbit().Passes()[static_cast<std::size_t>(row)].aos, orbit().Passes()[static_cast<std::size_t>(row) - 1].los);
  }
  // During the pass: its LOS, in bold.
  now_ = first.aos + 30;
  orbit().Tick();
  EXPECT_EQ(countdown.text().toStdString(), "LOS in " + SpanText(static_cast<std::int64_t>(std::ceil(first.los - now_))));
  EXPECT_TRUE(list.index(0, 0).data(Qt::FontRole).value<QFont>().bold());
  EXPECT_TRUE(countdown.toolTip().startsWith("This pass: ")) << countdown.toolTip().toStdString();
  // After it: the next one leads the list.
  now_ = first.los + 1;
  orbit().Tick();
  ASSERT_GE(list.rowCount(), 1);
  EXPECT_GT(orbit().Passes().front().aos, first.los);
  EXPECT_TRUE(countdown.text().startsWith("AOS in ")) << countdown.text().toStdString();
  EXPECT_FALSE(list.index(0, 0).data(Qt::FontRole).isValid());

  // Without the station's place there are no passes to count down to.
  WriteStation("norad_id = 99901\n", /*place=*/false);
  orbit().ReloadStation();
  orbit().Tick();
  EXPECT_FALSE(countdown.isVisible());
  EXPECT_EQ(list.rowCount(), 0);
  EXPECT_TRUE(orbit().HasElements()) << "the map still has its track";
}

TEST_F(OrbitTabTest, ALiveSessionIsFollowedOnTheClockAndTheSkyPlotShowsThePassUnderWay) {
  ASSERT_TRUE(Load("sets.tle", kOrbitSets));
  const orbit::Pass pass = FirstPass();
  now_ = pass.aos + 60;
  // Frames stamped as a TNC's would be during the pass.
  KissLogBuilder log;
  for (int i = 0; i < 6; ++i) log.Utc(StampText(pass.aos + 5 + 10 * i)).Frame(EpsWithRaw(static_cast<std::int16_t>(i)));
  const QString followed = Log("live.kss", log);
  ShowTab();
  w().Live()->Follow(followed);
  ASSERT_TRUE(QTest::qWaitFor([this] { return w().Live()->FramesDecoded() >= 6; }, 30000));
  EXPECT_TRUE(orbit().FollowsClock());
  EXPECT_DOUBLE_EQ(orbit().Scene().time, now_);
  ASSERT_TRUE(orbit().Scene().pass.has_value());
  EXPECT_DOUBLE_EQ(orbit().Scene().pass->aos, pass.aos) << "the pass under way";
  EXPECT_EQ(orbit().Scene().heardFrames, 6u);
  EXPECT_EQ(orbit().Scene().heard.size(), 6u);
  // A minute on: the map and the satellite on the sky plot have moved with it.
  const double lat = orbit().Scene().satellite->ground.latitude_deg;
  now_ += 60;
  orbit().Tick();
  EXPECT_DOUBLE_EQ(orbit().Scene().time, now_);
  EXPECT_NE(orbit().Scene().satellite->ground.latitude_deg, lat);
  EXPECT_TRUE(orbit().SkyTitle()->text().startsWith("Pass ")) << orbit().SkyTitle()->text().toStdString();
  // A record clicked stops the following; Now takes it up again.
  orbit().SelectRecord(0);
  EXPECT_FALSE(orbit().FollowsClock());
  orbit().NowButton()->click();
  EXPECT_TRUE(orbit().FollowsClock());
  w().Live()->Disconnect();
}

// --- Keyboard, colours, the picture -------------------------------------------------

TEST_F(OrbitTabTest, TheKeyboardReachesTheTabAndItsParts) {
  w().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
  for (int i = 0; i < kOrbitTab; ++i) QTest::keyClick(&w(), Qt::Key_Tab, Qt::ControlModifier);
  ASSERT_EQ(ui().SSTab1->CurrentIndex(), kOrbitTab);
  ui().SSTab1->Bar()->setFocus();
  std::vector<QWidget*> visited;
  for (int i = 0; i < 20; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited.push_back(QApplication::focusWidget());
    if (visited.back() == ui().SSTab1->Bar()) break;
  }
  for (QWidget* part : std::initializer_list<QWidget*>{orbit().Chooser(), orbit().NowButton(), orbit().Map(),
                                                       orbit().PassList()}) {
    EXPECT_NE(std::find(visited.begin(), visited.end(), part), visited.end()) << part->objectName().toStdString();
  }
  // Alt+C reaches the chooser by its label.
  QTest::keyClick(&w(), Qt::Key_C, Qt::AltModifier);
  EXPECT_TRUE(orbit().Chooser()->hasFocus());
}

TEST_F(OrbitTabTest, DarkPaletteAndScaleTwoDrawTheMapToBeRead) {
  ASSERT_TRUE(Load("sets.tle", kOrbitSets));
  OpenPassLog();
  ShowTab();
  const RecordOnTrack r = orbit().Scene().records.at(5);
  for (const ColourChoice choice : {ColourChoice::Light, ColourChoice::Dark}) {
    SCOPED_TRACE(choice == ColourChoice::Dark ? "dark" : "light");
    ApplyColourChoice(choice);
    QApplication::processEvents();
    const QPalette palette = QApplication::palette();
    const ChartColours chart = ChartColoursFor(palette);
    const QImage shot = orbit().Map()->grab().toImage();
    const MapFrame f = orbit().Map()->Frame();
    // The plain map lies on the palette's base: dark on Dark.
    long lightness = 0;
    int n = 0;
    for (int y = static_cast<int>(f.top) + 20; y < f.top + f.height; y += 7) {
      for (int x = static_cast<int>(f.left); x < f.left + f.width; x += 7, ++n) lightness += shot.pixelColor(x, y).lightness();
    }
    EXPECT_EQ(lightness / n < 100, choice == ColourChoice::Dark) << lightness / n;
    // The track and the records' rims read on it.
    EXPECT_GE(Contrast(chart.series, chart.background), 3.0);
    EXPECT_GE(Contrast(chart.text, chart.background), 4.5);
    const auto& future = orbit().Scene().futureTrack.front();
    const GroundPoint half = future[future.size() / 2];
    const PlotPoint p = f.ToPlot({half.latitude, std::fmod(half.longitude + 540.0, 360.0) - 180.0});
    EXPECT_TRUE(ColourNear(shot, {p.x, p.y}, chart.series));
  }
  // At scale 2 every mark lands at twice its place, drawn in device pixels.
  QImage twice(orbit().Map()->size() * 2, QImage::Format_ARGB32_Premultiplied);
  twice.setDevicePixelRatio(2);
  twice.fill(Qt::transparent);
  orbit().Map()->render(&twice);
  const QPointF at = PlaceOf(r) * 2;
  const OrbitScene& s = orbit().Scene();
  const QColor expected = Colour(RampColour((r.value - s.scaleFrom) / (s.scaleTo - s.scaleFrom)));
  EXPECT_TRUE(ColourNear(twice, at, expected, 1, 2));
  EXPECT_TRUE(ColourNear(twice, at + QPointF(4, 0), expected, 0, 2)) << "the dot is twice as wide in device pixels";
}

TEST_F(OrbitTabTest, ThePictureOfTheEarthIsReadAtRunTimeOrThePlainMapIsDrawn) {
  // Our own picture: the western hemisphere red, the eastern blue.
  QImage earth(512, 256, QImage::Format_RGB32);
  for (int x = 0; x < 512; ++x) {
    for (int y = 0; y < 256; ++y) earth.setPixelColor(x, y, x < 256 ? QColor(220, 30, 30) : QColor(30, 30, 220));
  }
  ASSERT_TRUE(earth.save(Q(dir_ / "earth.jpg"), "JPG", 100));
  ShowTab();
  EXPECT_FALSE(orbit().Map()->HasEarthImage());
  orbit().SetEarthImagePath(Q(dir_ / "earth.jpg"));
  ASSERT_TRUE(orbit().Map()->HasEarthImage());
  const QImage shot = orbit().Map()->grab().toImage();
  const MapFrame f = orbit().Map()->Frame();
  for (const double lat : {-40.0, 15.0, 50.0}) {
    // Night darkens but keeps the hue.
    const PlotPoint west = f.ToPlot({lat, -75});
    const PlotPoint east = f.ToPlot({lat, 75});
    const QColor w = shot.pixelColor(static_cast<int>(west.x), static_cast<int>(west.y));
    const QColor e = shot.pixelColor(static_cast<int>(east.x), static_cast<int>(east.y));
    EXPECT_GT(w.red(), 2 * w.blue()) << lat;
    EXPECT_GT(e.blue(), 2 * e.red()) << lat;
  }
  // A file that is no picture of the whole Earth leaves the plain map.
  QImage narrow(300, 200, QImage::Format_RGB32);
  narrow.fill(Qt::red);
  ASSERT_TRUE(narrow.save(Q(dir_ / "narrow.png"), "PNG"));
  WriteFile(dir_ / "text.jpg", std::string("not a picture"));
  for (const std::string name : {"narrow.png", "text.jpg", "none.jpg"}) {
    orbit().SetEarthImagePath(Q(dir_ / name));
    EXPECT_FALSE(orbit().Map()->HasEarthImage()) << name;
  }
  int made = 0;
  for (const SpecialFile& special : SpecialFiles()) {
    const std::filesystem::path path = dir_ / ("earth-" + std::to_string(made++));
    special.make(path);
    orbit().SetEarthImagePath(Q(path));
    EXPECT_FALSE(orbit().Map()->HasEarthImage()) << special.name;
  }
}

}  // namespace
}  // namespace norvala::test
