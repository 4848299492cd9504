#pragma once
// The Orbit tab and Telemetry > "Orbit elements…": where the satellite was
// when the records were sent, and when it passes over the station next.
//
// The element sets the user opens are checked (the station file's norad_id
// chooses the satellite, else the file's only one) and kept whole in
// $XDG_DATA_HOME/norvala-decoder/elements.tle for the next start. The tab
// draws a world map (Debian's xplanet-images picture when installed, else a
// plain map with a graticule) with the station, the ground track from one
// orbit before the time shown to one after, the footprint and day and
// night at that time, and the records of the charted channel at their
// places in the colours of a value scale; a sky plot of the pass around the
// time shown with the frames heard in it; and the next passes, counted down
// to in the status line. The geometry is core/view/orbit_map.h's; this only
// paints it and handles the pointer and the keys.

#include <QAbstractTableModel>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/decode/record_orbit.h"
#include "core/decode/records_on_track.h"
#include "core/view/orbit_map.h"
#include "orbit/station.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;

namespace norvala {

class OrbitTab;
class OrbitTabHost;

// What the map, the colour bar and the sky plot draw, worked out again when
// the time shown, the records, the station or the elements change.
struct OrbitScene {
  double time = 0;  // seconds since 1970 UTC
  bool elements = false;
  std::optional<GroundPoint> station;
  QString stationName;
  std::vector<std::vector<GroundPoint>> pastTrack;
  std::vector<std::vector<GroundPoint>> futureTrack;
  std::optional<orbit::Place> satellite;
  Footprint footprint;
  Terminator terminator;
  // The records of the charted channel with a place, and the colour bar's
  // range (nice numbers around their values).
  int channel = 0;
  std::vector<RecordOnTrack> records;
  double scaleFrom = 0;
  double scaleTo = 1;
  std::optional<std::size_t> selected;
  // The sky plot: the pass under way at the time shown, else the next.
  bool hasStation = false;
  std::optional<orbit::Pass> pass;
  std::vector<LookSample> path;
  std::vector<LookSample> heard;  // one per time frames were heard at in the pass
  std::uint64_t heardFrames = 0;
};

class OrbitMapView : public QWidget {
  Q_OBJECT

 public:
  OrbitMapView(OrbitTab& tab, QWidget* parent);
  // Where the map lies in the widget (2:1, centred).
  MapFrame Frame() const;
  // The record drawn under a place of the widget (within 6 pixels), by its
  // index in the scene's records.
  std::optional<std::size_t> RecordAt(QPoint at) const;
  // The record's time and value under the pointer, as its tooltip says them.
  QString HoverText(QPoint at) const;
  // The background picture (null: the plain map with its graticule).
  void SetEarthImage(QImage image);
  bool HasEarthImage() const { return !earth_.isNull(); }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  OrbitTab& tab_;
  QImage earth_;
  QPixmap scaled_;  // the picture at the map's size in device pixels
};

class SkyPlotView : public QWidget {
  Q_OBJECT

 public:
  SkyPlotView(OrbitTab& tab, QWidget* parent);
  SkyFrame Frame() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  OrbitTab& tab_;
};

class ColourBar : public QWidget {
  Q_OBJECT

 public:
  ColourBar(OrbitTab& tab, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  OrbitTab& tab_;
};

// The next passes: AOS in local time and in UTC, the highest elevation and
// the duration; the tooltip gives the dates, AOS and LOS azimuths.
class PassListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { AosLocal, AosUtc, MaxElevation, Duration, ColumnCount };
  explicit PassListModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void SetPasses(std::vector<orbit::Pass> passes, double now);
  // The clock moved on: the pass under way is marked.
  void SetNow(double now);
  const std::vector<orbit::Pass>& Passes() const { return passes_; }

 private:
  std::vector<orbit::Pass> passes_;
  double now_ = 0;
};

class OrbitTab : public QObject {
  Q_OBJECT

 public:
  // Seconds since 1970 UTC; tests set their own.
  using WallClock = std::function<double()>;
  static constexpr char kEarthImage[] = "/usr/share/xplanet/images/earth.jpg";
  // The passes listed: those with AOS in the next two days, at most this many.
  static constexpr int kListedPasses = 12;
  static constexpr double kPassDays = 2;

  // Adds "Orbit elements…" to telemetry, the tab's widgets to page and the
  // countdown to statusLine (a part the window places); reads the station
  // file and the kept elements.
  OrbitTab(OrbitTabHost& window, QMenu* telemetry, QWidget* page, QWidget* statusLine);

  // $XDG_DATA_HOME/norvala-decoder/elements.tle (~/.local/share when unset).
  static QString KeptElementsPath();

  // --- Elements --------------------------------------------------------------
  // Telemetry > "Orbit elements…": asks for a file and loads it.
  void AskForElements();
  // Reads, checks and uses a file of element sets, keeping a copy of it; a
  // file that cannot be used changes nothing and is said in the status line
  // and a message box, with the file, line and column. False then.
  bool LoadElements(const QString& path);
  // The copy kept by the last load; one that cannot be used is said in the
  // status line (nothing when there is none).
  void LoadKeptElements();
  bool HasElements() const { return orbit_.has_value(); }
  const orbit::Tracker* Tracker() const { return orbit_ ? &orbit_->Tracker() : nullptr; }
  // The station file read again: its place, minimum elevation and norad_id
  // (which may choose another satellite of the elements).
  void ReloadStation();
  const Station& StationRead() const { return station_; }

  // --- What the window tells -------------------------------------------------
  // A batch or live session begins: its frames are counted from here, the
  // chosen record and time are forgotten.
  void BatchBegins();
  // The core's state changed (a file read, a live tick): the tab in front
  // shows it at once, another later.
  void CoreChanged();
  // The value chart shows another channel: the map colours by it too.
  void ChannelCharted(int channel);

  // --- The time shown ------------------------------------------------------
  // A record chosen, or the time set here; else the batch's last time, or
  // the clock (the newest frame's time in a replay) in a live session and
  // after "Now".
  double ShownTime() const;
  void ShowTime(double unixSeconds);
  // "Now" (Home on the map): the map follows the clock.
  void FollowNow();
  bool FollowsClock() const;
  void SetClock(WallClock clock) { clock_ = std::move(clock); }
  double Now() const { return clock_(); }
  // Once a second: the countdown, the passes, and a map that follows the clock.
  void Tick();

  // --- Records ---------------------------------------------------------------
  const OrbitScene& Scene();
  // A record of the scene chosen (a click, or the arrow keys on the map):
  // the time shown becomes its time and the window's other tabs show it.
  void SelectRecord(std::size_t index);
  // The record before (-1) or after (+1) the chosen one.
  void StepRecord(int by);
  // "Record 12, 14-Dec-2026 05:31:02.00 UTC: MPB >1230 3.41 V".
  QString RecordText(std::size_t index) const;

  // --- Passes ----------------------------------------------------------------
  // The passes listed, from the clock's now.
  const std::vector<orbit::Pass>& Passes() const { return passModel_->Passes(); }

  // --- Widgets ---------------------------------------------------------------
  QAction* ElementsAction() const { return elementsAction_; }
  OrbitMapView* Map() const { return map_; }
  SkyPlotView* Sky() const { return sky_; }
  ColourBar* Bar() const { return bar_; }
  QTableView* PassList() const { return passList_; }
  QComboBox* Chooser() const { return chooser_; }
  QPushButton* NowButton() const { return now_; }
  QLabel* Countdown() const { return countdown_; }
  QLabel* RecordLine() const { return recordLine_; }
  QLabel* ElementsLine() const { return elementsLine_; }
  QLabel* SkyTitle() const { return skyTitle_; }

  // Where the map's picture is read from (tests give their own); read
  // again at the next drawing.
  void SetEarthImagePath(const QString& path);
  // Asks for the element sets' file ("" when cancelled); tests answer it.
  std::function<QString(QWidget* parent)> askElementsPath;

 private:
  // Chooses the satellite of a text by the station's norad_id, else the
  // only one, and makes its tracker; the reason when it cannot.
  std::optional<RecordOrbit> ChooseSatellite(const std::string& text, QString& problem) const;
  void UseElements(RecordOrbit orbit, std::string text);
  void Refuse(const QString& text);
  // Works the scene out again when the tab is in front, else later.
  void Changed();
  void BuildScene();
  void Redraw();
  void UpdatePasses(double now);
  void ShowCountdown(double now);
  void ShowLines();
  void LayOut();
  void LoadEarthImage();
  // The pass the sky plot shows at t: following the clock, the pass under
  // way, else the next (kept while it holds); else the last begun by t
  // (one that ended up to an orbit before), else the next.
  std::optional<orbit::Pass> PassAround(double t, bool following);
  bool eventFilter(QObject* watched, QEvent* event) override;

  OrbitTabHost& window_;
  QWidget* page_;
  WallClock clock_;
  Station station_;
  QString stationProblem_;  // the station file could not be read
  std::optional<orbit::StationPlace> place_;
  std::optional<RecordOrbit> orbit_;
  std::string elementsText_;  // the file the elements came from, whole
  HeardFrames heard_;
  enum class TimeMode { Data, Chosen, Now };
  TimeMode mode_ = TimeMode::Data;
  double chosen_ = 0;
  // The chosen record, by kind and number, kept across redrawings.
  struct Chosen {
    RecordKind kind;
    std::int64_t record;
  };
  std::optional<Chosen> chosenRecord_;
  int channel_ = 3;
  OrbitScene scene_;
  bool stale_ = true;
  bool front_ = false;
  // The pass list's and the sky plot's passes, and from when they were found.
  std::optional<double> passesFrom_;
  std::optional<double> skyFrom_;
  bool skyFollowing_ = false;
  std::optional<orbit::Pass> skyPass_;
  QString earthPath_ = QString::fromLatin1(kEarthImage);
  bool earthRead_ = false;
  QTimer tick_;

  QAction* elementsAction_ = nullptr;
  QLabel* chooserLabel_ = nullptr;
  QComboBox* chooser_ = nullptr;
  QPushButton* now_ = nullptr;
  OrbitMapView* map_ = nullptr;
  ColourBar* bar_ = nullptr;
  QLabel* recordLine_ = nullptr;
  QLabel* elementsLine_ = nullptr;
  QLabel* skyTitle_ = nullptr;
  SkyPlotView* sky_ = nullptr;
  PassListModel* passModel_ = nullptr;
  QTableView* passList_ = nullptr;
  QLabel* countdown_ = nullptr;
};

}  // namespace norvala
