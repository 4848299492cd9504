/*
 * An Orbit tab that draws the loaded two-line elements' orbit, the station and the shown core's
 * records on a world map, with a sky plot of one pass, a colour bar and a list of coming passes.
 * The map, sky plot and colour bar paint from one OrbitScene that OrbitTab builds from the
 * elements, the station file and the core's records. Every change goes through Changed(), which
 * marks the scene stale and rebuilds it only while the page is shown; Scene() rebuilds on demand
 * when a view paints. A one-second timer refreshes the pass list and the status-line countdown,
 * and rebuilds the scene while the time shown follows the clock. Choosing a record on the map
 * fixes the time shown and hands the record to the window through ShowRecordTime.
 */
#include "ui/tabs/orbit_tab.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTimeZone>
#include <QToolTip>
#include <algorithm>
#include <cerrno>
#include <cmath>

#include "base/read_file.h"
#include "base/replacing_file.h"
#include "core/decode/decoder_core.h"
#include "core/decode/export_names.h"
#include "core/decode/time_text.h"
#include "core/view/chart_axes.h"
#include "decoders/box_format.h"
#include "orbit/utc_time.h"
#include "ui/colours.h"
#include "ui/local_path.h"
#include "ui/tabs/orbit_tab_host.h"
#include "ui/user_settings.h"
#include "ui/window_widgets.h"

namespace norvala {

namespace {

// Step passed to GroundTrack for both halves of the track; each half spans one orbital period, so
// a 5400 s period is walked in 180 steps of 30 s.
constexpr double kTrackStep = 30;   // seconds between the track's points
// Step passed to LookPath, which walks the sky plot's pass from its AOS to its LOS.
constexpr double kSkyStep = 5;      // and the sky plot's
// Number of points passed to FootprintOf for the ring drawn round the satellite's ground point.
constexpr int kFootprintPoints = 120;
// NearestWithin in RecordAt finds no record for a press or tooltip farther than this from every
// record, so clicks on empty map select nothing.
constexpr double kHitRadius = 6;    // pixels round a record that the pointer finds it in
// LayOut gives the sky plot, its title and the pass list this width and leaves the rest of the
// page to the map column.
constexpr int kRightColumn = 292;   // the sky plot and the pass list
// The map's picture: a whole Earth, twice as wide as high, of a sensible size.
constexpr std::uint64_t kEarthFileLimit = std::uint64_t{64} << 20;
// LoadEarthImage takes no picture wider than this; kEarthFileLimit (64 MiB) bounds the file's
// bytes before any decoding.
constexpr int kEarthMaxWidth = 16384;

// Rounds to the nearest millisecond: 12.3456 s becomes 12346 ms.
qint64 Millis(double unix) { return static_cast<qint64>(std::llround(unix * 1000.0)); }

// "2026-12-14 05:31:02 UTC", or in the format given.
QString UtcText(double unix, const QString& format = QStringLiteral("yyyy-MM-dd HH:mm:ss")) {
  // Built in the UTC zone so the text does not depend on the machine's zone; the default format
  // carries no zone, so callers append " UTC" where they show one.
  return QDateTime::fromMSecsSinceEpoch(Millis(unix), QTimeZone::utc()).toString(format);
}

// Same conversion in the machine's local zone; the pass list and countdown show AOS this way next
// to the UTC time.
QString LocalText(double unix, const QString& format) {
  return QDateTime::fromMSecsSinceEpoch(Millis(unix)).toLocalTime().toString(format);
}

// Whole degrees only: 44.6 shows as "45°", -0.4 as "0°".
QString Degrees(double v) { return QString::number(std::lround(v)) + QStringLiteral("\u00B0"); }

// A value as its channel's box shows it, else every digit that counts.
QString ValueText(int channel, double v) {
  // Channel 0 and numbers past the table skip FormatBox; so does a box that yields no text, and
  // both fall through to ChartNumber.
  if (channel >= 1 && channel < kChannelCount) {
    if (const auto text = FormatBox(ChannelTable[static_cast<std::size_t>(channel)].box, v)) {
      return QString::fromStdString(*text);
    }
  }
  return QString::fromStdString(ChartNumber(v));
}

// Empty text for a channel outside 1 to kChannelCount - 1, so captions built from it stay
// readable.
QString ChannelName(int channel) {
  return channel >= 1 && channel < kChannelCount ? QString::fromStdString(ChannelExportName(channel)) : QString();
}

QColor ToColour(RampRgb c) { return QColor(c.r, c.g, c.b); }

// The shift is added to the longitude before projecting, which lets the same points be drawn again
// at the shifts WrapShifts returns.
QPointF At(const MapFrame& f, GroundPoint g, double shift = 0) {
  const PlotPoint p = f.ToPlot({g.latitude, g.longitude + shift});
  return {p.x, p.y};
}

// Projects every ground point with one shift, in order, for a single polyline or polygon.
QPolygonF Polygon(const MapFrame& f, std::span<const GroundPoint> points, double shift) {
  QPolygonF poly;
  poly.reserve(static_cast<qsizetype>(points.size()));
  for (const GroundPoint& g : points) poly << At(f, g, shift);
  return poly;
}

// Lines of continuous longitudes, drawn wherever they lie on the map.
void DrawLines(QPainter& p, const MapFrame& f, const std::vector<std::vector<GroundPoint>>& pieces) {
  // Each piece is drawn once per shift WrapShifts returns for it, so a line crossing the map's
  // edge shows on both sides.
  for (const auto& piece : pieces) {
    for (const double shift : WrapShifts(piece)) p.drawPolyline(Polygon(f, piece, shift));
  }
}

// The filled counterpart of DrawLines, with the caller's brush and pen.
void DrawArea(QPainter& p, const MapFrame& f, const std::vector<GroundPoint>& area) {
  for (const double shift : WrapShifts(area)) p.drawPolygon(Polygon(f, area, shift));
}

// Text with a halo of the back colour, so that it reads over the picture.
void HaloText(QPainter& p, QPointF at, const QString& text, const QColor& ink, const QColor& halo) {
  // The glyphs become a path so one outline can be stroked 3 px wide in the halo colour and then
  // filled in ink over it; only the halo's outer part stays visible.
  QPainterPath path;
  path.addText(at, p.font(), text);
  // save/restore leaves the caller's pen and brush as they were.
  p.save();
  p.setPen(QPen(halo, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  p.drawPath(path);
  p.restore();
}

// The place of a value on the colour bar, 0 to 1.
double ScalePlace(const OrbitScene& s, double v) {
  // Linear place on the scale: from 10 to 20, a value of 15 gives 0.5; values outside the scale
  // fall outside 0..1. An empty scale (from equal to to) puts every value mid-bar.
  return s.scaleTo > s.scaleFrom ? (v - s.scaleFrom) / (s.scaleTo - s.scaleFrom) : 0.5;
}

// The colours the map draws in: over the Earth's picture, or on the plain map
// of the palette's base.
struct MapColours {
  // One set of colours per paint, chosen by whether the Earth's picture lies under the map.
  QColor back, grid, axis, night, terminator, track, footprint, station, text, halo, outline;
};

// Over the picture the colours are fixed light-on-dark ones that read over it; without it they
// come from ChartColoursFor so the map matches the value charts in either palette.
MapColours MapColoursFor(const QPalette& palette, bool picture) {
  const ChartColours chart = ChartColoursFor(palette);
  const bool dark = IsDark(palette);
  MapColours c;
  c.back = chart.background;
  c.text = picture ? QColor(Qt::white) : chart.text;
  c.halo = picture ? QColor(Qt::black) : chart.background;
  c.grid = picture ? QColor(255, 255, 255, 60) : chart.grid;
  c.axis = picture ? QColor(255, 255, 255, 110) : chart.axis;
  // Night's shade: alpha 140 over the picture, 120 on a dark plain map, 45 on a light one.
  c.night = QColor(0, 0, 0, picture ? 140 : (dark ? 120 : 45));
  c.terminator = picture ? QColor(255, 255, 255, 140) : chart.axis;
  // Yellow reads over the picture's blues and browns; on the plain map the
  // charts' own series colour.
  c.track = picture ? QColor(255, 214, 0) : chart.series;
  c.footprint = picture ? QColor(120, 220, 255) : chart.overlay;
  // A lighter red where the back is dark (dark palette or picture), a deeper one on a light plain
  // map.
  c.station = dark || picture ? QColor(255, 90, 90) : QColor(200, 0, 0);
  c.outline = picture ? QColor(Qt::black) : chart.text;
  return c;
}

}  // namespace

// --- The map ---------------------------------------------------------------------

OrbitMapView::OrbitMapView(OrbitTab& tab, QWidget* parent) : QWidget(parent), tab_(tab) {
  // The object name lets the map be found by name among the page's children.
  setObjectName(QStringLiteral("OrbitMap"));
  // Strong focus so the arrow keys and Home reach keyPressEvent after a click or Tab.
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAccessibleName(QStringLiteral("World map"));
}

// Worked out from the current size on every call, so RecordAt and paintEvent always project with
// the same frame.
MapFrame OrbitMapView::Frame() const { return FitMap(width(), height()); }

// Clearing scaled_ makes the next paint scale the new picture to the map's size.
void OrbitMapView::SetEarthImage(QImage image) {
  earth_ = std::move(image);
  scaled_ = QPixmap();
  update();
}

// Projects each record of the scene exactly as paintEvent does and asks NearestWithin for the one
// nearest the point within kHitRadius; the result indexes scene.records.
std::optional<std::size_t> OrbitMapView::RecordAt(QPoint at) const {
  const OrbitScene& s = tab_.Scene();
  const MapFrame f = Frame();
  std::vector<PlotPoint> points;
  points.reserve(s.records.size());
  for (const RecordOnTrack& r : s.records) {
    points.push_back(f.ToPlot({r.place.ground.latitude_deg, r.place.ground.longitude_deg}));
  }
  return NearestWithin(points, {static_cast<double>(at.x()), static_cast<double>(at.y())}, kHitRadius);
}

// Empty when no record lies within reach, which event() takes as "no tooltip".
QString OrbitMapView::HoverText(QPoint at) const {
  const std::optional<std::size_t> i = RecordAt(at);
  return i ? tab_.RecordText(*i) : QString();
}

// Tooltips are answered here rather than through setToolTip, because the text depends on which
// record lies under the pointer.
bool OrbitMapView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = HoverText(help->pos());
    // Nothing under the pointer: any tooltip still showing is hidden.
    if (text.isEmpty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      QToolTip::showText(help->globalPos(), text, this);
    }
    // Handled either way, so QWidget shows no tooltip of its own.
    return true;
  }
  return QWidget::event(event);
}

// A left press on a record selects it; the press still goes on to QWidget.
void OrbitMapView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    if (const auto i = RecordAt(event->position().toPoint())) tab_.SelectRecord(*i);
  }
  QWidget::mousePressEvent(event);
}

// Left/Up step to the previous record, Right/Down to the next, Home follows the clock; other keys
// go to QWidget so focus keys keep working.
void OrbitMapView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
      tab_.StepRecord(-1);
      return;
    case Qt::Key_Right:
    case Qt::Key_Down:
      tab_.StepRecord(1);
      return;
    case Qt::Key_Home:
      tab_.FollowNow();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

// Painted back to front: picture or back, graticule, night, footprint, track, records, selection
// ring, station, satellite, caption, focus frame.
void OrbitMapView::paintEvent(QPaintEvent*) {
  const OrbitScene& s = tab_.Scene();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const MapFrame f = Frame();
  const QRectF rect(f.left, f.top, f.width, f.height);
  const QPalette palette = CurrentPalette(this);
  const MapColours c = MapColoursFor(palette, HasEarthImage());

  // The picture at the map's size in device pixels, made again only when
  // the size or the screen's scale changes.
  if (HasEarthImage()) {
    // The picture is scaled to device pixels, so on a 2x screen a 584x292 map holds a 1168x584
    // pixmap.
    const qreal dpr = devicePixelRatioF();
    const QSize want = (rect.size() * dpr).toSize();
    // Rescaling a large picture is slow, so it happens only when the wanted size or the scale
    // changes.
    if (scaled_.size() != want || scaled_.devicePixelRatio() != dpr) {
      // The map's rectangle need not be exactly 2:1, so the picture is stretched to it;
      // LoadEarthImage took only pictures close to 2:1.
      scaled_ = QPixmap::fromImage(earth_.scaled(want, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
      scaled_.setDevicePixelRatio(dpr);
    }
    p.drawPixmap(rect.topLeft(), scaled_);
  } else {
    p.fillRect(rect, c.back);
  }
  // Everything after this stays inside the map, including the wrapped copies of tracks and areas.
  p.setClipRect(rect);

  // The graticule every 30 degrees, the equator and the prime meridian stronger.
  for (int lon = -150; lon <= 150; lon += 30) {
    p.setPen(QPen(lon == 0 ? c.axis : c.grid, 1));
    p.drawLine(At(f, {90, double(lon)}), At(f, {-90, double(lon)}));
  }
  // Parallels from -60 to 60 (5 lines); the poles are the map's top and bottom edges.
  for (int lat = -60; lat <= 60; lat += 30) {
    p.setPen(QPen(lat == 0 ? c.axis : c.grid, 1));
    p.drawLine(At(f, {double(lat), -180}), At(f, {double(lat), 180}));
  }

  // Night, and the line where the Sun is on the horizon.
  p.setPen(Qt::NoPen);
  // Night filled without an outline, then its edge drawn as a dotted line.
  p.setBrush(c.night);
  DrawArea(p, f, s.terminator.night);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(c.terminator, 1, Qt::DotLine));
  DrawLines(p, f, {s.terminator.line});

  // Footprint and track need a tracker; without elements the map shows only grid, night, records,
  // station and the caption.
  if (s.elements) {
    // The footprint at the time shown.
    if (!s.footprint.ring.empty()) {
      // The fill is a faint copy of the footprint's line colour.
      QColor fill = c.footprint;
      fill.setAlpha(45);
      p.setPen(Qt::NoPen);
      p.setBrush(fill);
      // FootprintArea turns the ring into a fillable area.
      DrawArea(p, f, FootprintArea(s.footprint));
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(c.footprint, 1.5));
      DrawLines(p, f, {s.footprint.ring});
    }
    // The orbit before the time shown dashed, after it solid.
    p.setPen(QPen(c.track, 1.2, Qt::DashLine));
    // pastTrack covers the period before the time shown, futureTrack the period after it.
    DrawLines(p, f, s.pastTrack);
    p.setPen(QPen(c.track, 2.0));
    DrawLines(p, f, s.futureTrack);
  }

  // The records at their places, in the colours of their values: the rims
  // first, so that where records crowd (every few seconds of a pass) the
  // colours show and the rim goes round them all.
  p.setPen(Qt::NoPen);
  // Every rim (radius 4.5) is drawn before any fill (radius 3.5), so crowded records keep their
  // colours and the 1 px rims go round the group.
  p.setBrush(c.outline);
  for (const RecordOnTrack& r : s.records) {
    p.drawEllipse(At(f, {r.place.ground.latitude_deg, r.place.ground.longitude_deg}), 4.5, 4.5);
  }
  for (const RecordOnTrack& r : s.records) {
    // Colour from the record's place on the colour bar's scale.
    p.setBrush(ToColour(RampColour(ScalePlace(s, r.value))));
    p.drawEllipse(At(f, {r.place.ground.latitude_deg, r.place.ground.longitude_deg}), 3.5, 3.5);
  }
  // The index is checked against the records it was found in, so a ring is never drawn past their
  // end.
  if (s.selected && *s.selected < s.records.size()) {
    const RecordOnTrack& r = s.records[*s.selected];
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(palette.color(QPalette::Highlight), 2.5));
    p.drawEllipse(At(f, {r.place.ground.latitude_deg, r.place.ground.longitude_deg}), 7.5, 7.5);
  }

  // The station.
  if (s.station) {
    const QPointF at = At(f, *s.station);
    // A small triangle pointing up, its base 4 px below the station's point.
    const QPolygonF triangle{at + QPointF(0, -6), at + QPointF(5, 4), at + QPointF(-5, 4)};
    p.setPen(QPen(c.outline, 1));
    p.setBrush(c.station);
    p.drawPolygon(triangle);
    // The callsign sits to the right of the triangle.
    if (!s.stationName.isEmpty()) HaloText(p, at + QPointF(7, 4), s.stationName, c.text, c.halo);
  }

  // The satellite: white in sunlight, grey in the Earth's shadow.
  if (s.satellite) {
    p.setPen(QPen(Qt::black, 1.5));
    // Same colours as on the sky plot, so both show the same sunlit state.
    p.setBrush(s.satellite->sunlit ? QColor(Qt::white) : QColor(128, 128, 128));
    p.drawEllipse(At(f, {s.satellite->ground.latitude_deg, s.satellite->ground.longitude_deg}), 5.5, 5.5);
  }

  // The time shown, or why there is no orbit.
  const QFontMetricsF fm(p.font());
  // Without elements the caption tells where to load them.
  const QString caption = s.elements ? UtcText(s.time) + QStringLiteral(" UTC")
                                     : QStringLiteral("No orbit elements: Telemetry > Orbit elements\u2026");
  HaloText(p, QPointF(rect.left() + 4, rect.top() + fm.ascent() + 3), caption, c.text, c.halo);
  // The focus frame is drawn outside the clip so it can lie on the map's edge; half-pixel insets
  // keep the 1 px dotted line inside the rectangle.
  if (hasFocus()) {
    p.setClipping(false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(palette.color(QPalette::Highlight), 1, Qt::DotLine));
    p.drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
  }
}

// --- The sky plot ------------------------------------------------------------------

SkyPlotView::SkyPlotView(OrbitTab& tab, QWidget* parent) : QWidget(parent), tab_(tab) {
  // Named so it can be found among the page's children.
  setObjectName(QStringLiteral("SkyPlot"));
}

// Room for a font height plus 2 px is kept round the horizon for the N, E, S, W labels; a 292x200
// plot with 16 px text gets a radius of 100 - 18 = 82, never below 10.
SkyFrame SkyPlotView::Frame() const {
  const double room = fontMetrics().height() + 2;
  return {width() / 2.0, height() / 2.0, std::max(10.0, std::min(width(), height()) / 2.0 - room)};
}

void SkyPlotView::paintEvent(QPaintEvent*) {
  const OrbitScene& s = tab_.Scene();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPalette palette = CurrentPalette(this);
  const ChartColours c = ChartColoursFor(palette);
  const SkyFrame sky = Frame();
  const QPointF centre(sky.centreX, sky.centreY);
  p.setPen(QPen(c.axis, 1));
  p.setBrush(c.background);
  // The outer circle is the horizon, the centre the zenith.
  p.drawEllipse(centre, sky.radius, sky.radius);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(c.grid, 1));
  for (const double el : {30.0, 60.0}) {
    // Rings at 30° and 60° elevation: at 2/3 and 1/3 of the radius.
    const double r = sky.radius * (90 - el) / 90;
    p.drawEllipse(centre, r, r);
  }
  p.drawLine(centre + QPointF(0, -sky.radius), centre + QPointF(0, sky.radius));
  p.drawLine(centre + QPointF(-sky.radius, 0), centre + QPointF(sky.radius, 0));
  p.setPen(c.text);
  const QFontMetricsF fm(p.font());
  const auto label = [&](double az, const QString& text) {
    // Labels sit half a font height plus 1 px outside the horizon circle, centred in a 40 px box
    // at their azimuth.
    const PlotPoint at = SkyFrame{sky.centreX, sky.centreY, sky.radius + fm.height() / 2 + 1}.ToPlot(az, 0);
    p.drawText(QRectF(at.x - 20, at.y - fm.height() / 2, 40, fm.height()), Qt::AlignCenter, text);
  };
  label(0, QStringLiteral("N"));
  label(90, QStringLiteral("E"));
  label(180, QStringLiteral("S"));
  label(270, QStringLiteral("W"));
  // Without a pass, or with an empty look path, only the grid and labels are drawn; path.front()
  // below needs at least one point.
  if (!s.pass || s.path.empty()) return;

  const auto point = [&](double az, double el) {
    const PlotPoint q = sky.ToPlot(az, el);
    return QPointF(q.x, q.y);
  };
  QPolygonF path;
  for (const LookSample& l : s.path) path << point(l.azimuth, l.elevation);
  p.setPen(QPen(c.series, 2));
  p.drawPolyline(path);
  // AOS hollow, LOS filled.
  p.setPen(QPen(c.series, 1.5));
  p.setBrush(c.background);
  p.drawEllipse(path.front(), 4, 4);
  p.setBrush(c.series);
  p.drawEllipse(path.back(), 4, 4);
  // The frames heard: rims first, as the map's records.
  p.setPen(Qt::NoPen);
  p.setBrush(c.text);
  for (const LookSample& h : s.heard) p.drawEllipse(point(h.azimuth, h.elevation), 4, 4);
  p.setBrush(c.overlay);
  for (const LookSample& h : s.heard) p.drawEllipse(point(h.azimuth, h.elevation), 3, 3);
  // The satellite at the time shown, while the pass is under way.
  if (s.satellite && s.satellite->look && s.pass->aos <= s.time && s.time <= s.pass->los) {
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(s.satellite->sunlit ? QColor(Qt::white) : QColor(128, 128, 128));
    p.drawEllipse(point(s.satellite->look->azimuth_deg, s.satellite->look->elevation_deg), 5, 5);
  }
}

// --- The colour bar ----------------------------------------------------------------

ColourBar::ColourBar(OrbitTab& tab, QWidget* parent) : QWidget(parent), tab_(tab) {
  // Named so it can be found among the page's children.
  setObjectName(QStringLiteral("OrbitColourBar"));
}

void ColourBar::paintEvent(QPaintEvent*) {
  const OrbitScene& s = tab_.Scene();
  // With no records there is no scale, so the bar stays blank.
  if (s.records.empty()) return;
  QPainter p(this);
  const ChartColours c = ChartColoursFor(CurrentPalette(this));
  const QFontMetricsF fm(p.font());
  // The unit of the coloured channel, empty for numbers outside the channel table.
  const QString unit = s.channel >= 1 && s.channel < kChannelCount
                           ? Latin1(ChannelTable[static_cast<std::size_t>(s.channel)].unit)
                           : QString();
  // Room at the right for the unit and an 8 px gap; the band shrinks by it.
  const double unitRoom = unit.isEmpty() ? 0 : fm.horizontalAdvance(unit) + 8;
  // A 9 px high band, at least 10 px wide however narrow the widget.
  const QRectF band(4, 1, std::max(10.0, width() - 8 - unitRoom), 9);
  QLinearGradient ramp(band.topLeft(), band.topRight());
  // Seventeen stops sampled from RampColour make the gradient follow the map's ramp between its
  // ends.
  for (int i = 0; i <= 16; ++i) ramp.setColorAt(i / 16.0, ToColour(RampColour(i / 16.0)));
  p.fillRect(band, ramp);
  p.setPen(QPen(c.axis, 1));
  p.drawRect(band);
  p.setPen(c.text);
  // Ticks from the same scale the records were coloured by, so a tick stands where its value's
  // colour is.
  const ValueAxisScale axis = ValueAxisFor(s.scaleFrom, s.scaleTo, false);
  double lastRight = -1e9;
  for (const AxisTick& t : axis.ticks) {
    const double x = band.left() + ScalePlace(s, t.value) * band.width();
    p.drawLine(QPointF(x, band.bottom()), QPointF(x, band.bottom() + 3));
    const QString text = QString::fromStdString(t.label);
    const double w = fm.horizontalAdvance(text);
    // Labels are pushed inward at either end so they neither leave the widget nor run under the
    // unit.
    const double left = std::clamp(x - w / 2, 0.0, width() - unitRoom - w);
    // A label closer than 6 px to the last one drawn is skipped, but its tick mark stays.
    if (left < lastRight + 6) continue;  // labels never overlap
    p.drawText(QPointF(left, band.bottom() + 3 + fm.ascent()), text);
    lastRight = left + w;
  }
  // The unit is drawn at about the band's height, right of the ticks.
  if (!unit.isEmpty()) p.drawText(QPointF(width() - unitRoom + 4, band.bottom() + fm.ascent() / 2), unit);
}

// --- The pass list -------------------------------------------------------------------

int PassListModel::rowCount(const QModelIndex& parent) const {
  // A flat table: one row per pass, no children.
  return parent.isValid() ? 0 : static_cast<int>(passes_.size());
}

int PassListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant PassListModel::data(const QModelIndex& index, int role) const {
  // Rows outside the list give nothing, for every role.
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
  const orbit::Pass& p = passes_[static_cast<std::size_t>(index.row())];
  if (role == Qt::DisplayRole) {
    switch (index.column()) {
      case AosLocal:
        // The weekday is shown with the local time since the list reaches days ahead.
        return LocalText(p.aos, QStringLiteral("ddd HH:mm:ss"));
      case AosUtc:
        return UtcText(p.aos, QStringLiteral("HH:mm:ss"));
      case MaxElevation:
        return Degrees(p.max_elevation_deg);
      case Duration:
        // Duration from AOS to LOS, rounded to whole seconds for SpanText.
        return QString::fromStdString(SpanText(std::llround(p.los - p.aos)));
      default:
        return {};
    }
  }
  // The tooltip gives the full local date and the azimuths the table leaves out.
  if (role == Qt::ToolTipRole) {
    return QStringLiteral("AOS %1 (%2 UTC), azimuth %3\nHighest %4 at %5 UTC\nLOS %6 UTC, azimuth %7")
        .arg(LocalText(p.aos, QStringLiteral("ddd d MMM yyyy HH:mm:ss")), UtcText(p.aos), Degrees(p.aos_azimuth_deg),
             Degrees(p.max_elevation_deg), UtcText(p.max, QStringLiteral("HH:mm:ss")),
             UtcText(p.los, QStringLiteral("HH:mm:ss")), Degrees(p.los_azimuth_deg));
  }
  // Numbers in the last two columns align right so their digits line up.
  if (role == Qt::TextAlignmentRole && (index.column() == MaxElevation || index.column() == Duration)) {
    return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  }
  // The pass under way stands out.
  if (role == Qt::FontRole && p.aos <= now_ && now_ < p.los) {
    // Bold while now_ lies between the pass's AOS (inclusive) and LOS (exclusive).
    QFont bold;
    bold.setBold(true);
    return bold;
  }
  return {};
}

QVariant PassListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  // Indexed by column number; the order must follow the column enum.
  static const char* const kNames[ColumnCount] = {"AOS (local)", "AOS (UTC)", "Max", "Duration"};
  return section >= 0 && section < ColumnCount ? QString::fromLatin1(kNames[section]) : QVariant();
}

// A full reset: the list may change length and every row's text may change.
void PassListModel::SetPasses(std::vector<orbit::Pass> passes, double now) {
  beginResetModel();
  passes_ = std::move(passes);
  now_ = now;
  // endResetModel makes the views read all rows again, including the bold face worked out from
  // now_.
  endResetModel();
}

// Only the first pass can be under way, so only row 0's font can change as time passes.
void PassListModel::SetNow(double now) {
  const auto under = [this](double at) {
    return !passes_.empty() && passes_.front().aos <= at && at < passes_.front().los;
  };
  // Row 0 is refreshed only when it starts or stops being under way: now_ before AOS and now after
  // it turns its face bold.
  const bool changed = under(now) != under(now_);
  now_ = now;
  if (changed) emit dataChanged(index(0, 0), index(0, ColumnCount - 1));
}

// --- The tab -------------------------------------------------------------------------

OrbitTab::OrbitTab(OrbitTabHost& window, QMenu* telemetry, QWidget* page, QWidget* statusLine)
    : QObject(window.Widget()), window_(window), page_(page) {
  // The clock as Unix seconds with millisecond precision; every time the tab reads goes through
  // clock_.
  clock_ = [] { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0; };
  // Asked by AskForElements; an empty path (dialog cancelled) loads nothing.
  askElementsPath = [](QWidget* parent) {
    const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("Orbit elements"), LastFolder(),
                                                      QStringLiteral("Two-line element sets (*.tle *.txt);;All files (*)"));
    RememberFolderOf(path);
    return path;
  };

  // The action is added to the Telemetry menu the window passes in.
  elementsAction_ = telemetry->addAction(QStringLiteral("Orbit &elements\u2026"));
  elementsAction_->setObjectName(QStringLiteral("MnuOrbitElements"));
  connect(elementsAction_, &QAction::triggered, this, &OrbitTab::AskForElements);

  chooserLabel_ = new QLabel(QStringLiteral("&Colour by:"), page);
  chooserLabel_->setObjectName(QStringLiteral("OrbitChooserLabel"));
  chooser_ = new QComboBox(page);
  chooser_->setObjectName(QStringLiteral("OrbitChannel"));
  // Hidden channels are left out; each item carries its channel number as data.
  for (int ch = 1; ch < kChannelCount; ++ch) {
    if (!ChannelTable[static_cast<std::size_t>(ch)].hidden) chooser_->addItem(ChannelName(ch), ch);
  }
  // Selects the entry of channel_; no entry is selected if channel_ has none.
  chooser_->setCurrentIndex(chooser_->findData(channel_));
  chooser_->setMaxVisibleItems(20);
  chooserLabel_->setBuddy(chooser_);
  // activated fires only on the user's choice. The tab's channel_ is not set here: the window is
  // asked to chart the channel, and ChannelCharted sets it.
  connect(chooser_, &QComboBox::activated, this, [this](int index) {
    const int channel = chooser_->itemData(index).toInt();
    if (channel >= 1) window_.ChartChannel(channel);
  });
  now_ = new QPushButton(QStringLiteral("&Now"), page);
  now_->setObjectName(QStringLiteral("OrbitNow"));
  now_->setToolTip(QStringLiteral("The satellite now: the map follows the clock (Home on the map)"));
  connect(now_, &QPushButton::clicked, this, &OrbitTab::FollowNow);

  map_ = new OrbitMapView(*this, page);
  bar_ = new ColourBar(*this, page);
  recordLine_ = new QLabel(page);
  recordLine_->setObjectName(QStringLiteral("OrbitRecordLine"));
  recordLine_->setWordWrap(true);
  recordLine_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  recordLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  elementsLine_ = new QLabel(page);
  elementsLine_->setObjectName(QStringLiteral("OrbitElementsLine"));
  elementsLine_->setWordWrap(true);
  elementsLine_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  skyTitle_ = new QLabel(page);
  skyTitle_->setObjectName(QStringLiteral("OrbitSkyTitle"));
  skyTitle_->setWordWrap(true);
  skyTitle_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  sky_ = new SkyPlotView(*this, page);
  // The model is owned by the tab, the view by the page.
  passModel_ = new PassListModel(this);
  passList_ = new QTableView(page);
  passList_->setObjectName(QStringLiteral("OrbitPasses"));
  passList_->setModel(passModel_);
  passList_->setSelectionBehavior(QAbstractItemView::SelectRows);
  passList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  passList_->verticalHeader()->hide();
  // Rows only as tall as the text and 4 px.
  passList_->verticalHeader()->setDefaultSectionSize(passList_->fontMetrics().height() + 4);
  // Every column in sight: the duration takes what the others leave.
  passList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  passList_->horizontalHeader()->setMinimumSectionSize(16);
  passList_->horizontalHeader()->setDefaultSectionSize(40);
  passList_->horizontalHeader()->setStretchLastSection(true);
  // Each column as wide as its header and the widest text it shows, in the
  // bold face of the pass under way.
  {
    // Widths are measured in bold, the face of the pass under way, so that row's text fits too.
    QFont bold = passList_->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // A column gets the wider of its header's hint and the sample text plus 10 px.
    const auto fit = [&](int column, const QString& widest) {
      passList_->setColumnWidth(column, std::max(passList_->horizontalHeader()->sectionSizeHint(column),
                                                 metrics.horizontalAdvance(widest) + 10));
    };
    // A fixed instant in the column's own local format, measured as the sample width of that
    // column's text.
    fit(PassListModel::AosLocal, LocalText(1797206400.0 + 3 * 86400 + 13 * 3600 + 3333, QStringLiteral("ddd HH:mm:ss")));
    fit(PassListModel::AosUtc, QStringLiteral("00:00:00"));
    fit(PassListModel::MaxElevation, QStringLiteral("90\u00B0"));
  }

  // The countdown lives in the status line; it stays hidden until ShowCountdown has text for it.
  countdown_ = new QLabel(statusLine);
  countdown_->setObjectName(QStringLiteral("OrbitCountdown"));
  countdown_->hide();

  // The page's resize, show and hide events drive LayOut and whether the scene is built at all.
  page_->installEventFilter(this);
  LayOut();

  // The station comes first: ChooseSatellite needs its norad_id and place_ when the kept elements
  // are read.
  ReloadStation();
  LoadKeptElements();
  // Tick runs once a second for the pass list, the countdown and the clock-following map.
  connect(&tick_, &QTimer::timeout, this, &OrbitTab::Tick);
  tick_.start(1000);
}

// The copy read at the next start, under the user's writable data folder.
QString OrbitTab::KeptElementsPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/norvala-decoder/elements.tle");
}

// Fixed 8 px margins and a 30 px top; e.g. a 900 x 500 page gives the left column 900 - 16 - 292 -
// 8 = 584 px and the right column x = 600.
void OrbitTab::LayOut() {
  const int w = page_->width();
  const int h = page_->height();
  const int top = 30;
  const int left = 8;
  // The left column keeps at least 200 px however narrow the page.
  const int leftWidth = std::max(200, w - 8 - 8 - kRightColumn - 8);
  chooserLabel_->setGeometry(left, top, 62, 22);
  now_->setGeometry(left + leftWidth - 56, top, 56, 22);
  chooser_->setGeometry(left + 64, top, leftWidth - 64 - 62, 22);
  const int mapTop = top + 26;
  // 96 px kept below the map for the colour bar and the two text lines with their gaps.
  const int below = 24 + 4 + 34 + 4 + 30;  // the colour bar, the record's line, the elements' line
  // The map is at most half as high as wide: on that 500 px page, min(584 / 2, 500 - 56 - 8 - 96)
  // gives 292.
  const int mapHeight = std::max(60, std::min(leftWidth / 2, h - mapTop - 8 - below));
  map_->setGeometry(left, mapTop, leftWidth, mapHeight);
  bar_->setGeometry(left, mapTop + mapHeight + 4, leftWidth, 24);
  recordLine_->setGeometry(left, bar_->geometry().bottom() + 5, leftWidth, 34);
  elementsLine_->setGeometry(left, recordLine_->geometry().bottom() + 3, leftWidth,
                             std::max(16, h - recordLine_->geometry().bottom() - 9));
  const int x = left + leftWidth + 8;
  skyTitle_->setGeometry(x, top, kRightColumn, 34);
  // The sky plot leaves 130 px for the pass list and stays between 120 and 292 px; on a 500 px
  // page, 500 - 30 - 36 - 130 = 304 is clamped to 292.
  const int skyHeight = std::clamp(h - top - 36 - 130, 120, kRightColumn);
  sky_->setGeometry(x, top + 36, kRightColumn, skyHeight);
  // The pass list fills the rest of the right column, at least 60 px.
  passList_->setGeometry(x, sky_->geometry().bottom() + 5, kRightColumn, std::max(60, h - sky_->geometry().bottom() - 13));
}

// Events are only observed; every one goes on to QObject's handling.
bool OrbitTab::eventFilter(QObject* watched, QEvent* event) {
  if (watched == page_) {
    switch (event->type()) {
      case QEvent::Resize:
        LayOut();
        break;
      case QEvent::Show:
        // Showing the page reads the Earth's picture the first time and builds a scene that went
        // stale while hidden.
        front_ = true;
        LoadEarthImage();
        if (stale_) Changed();
        break;
      case QEvent::Hide:
        front_ = false;
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

// --- Elements ------------------------------------------------------------------------

void OrbitTab::AskForElements() {
  // A missing askElementsPath acts as a cancelled dialog.
  const QString path = askElementsPath ? askElementsPath(window_.Widget()) : QString();
  if (!path.isEmpty()) LoadElements(path);
}

// With a norad_id in the station file the set of that number is taken from the text; without one
// the text must hold exactly the set OnlyElementSet accepts. Failure returns nothing and fills
// `problem`.
std::optional<RecordOrbit> OrbitTab::ChooseSatellite(const std::string& text, QString& problem) const {
  std::optional<std::uint32_t> norad;
  if (!station_.noradId.empty()) norad = orbit::ParseNoradNumber(station_.noradId);
  // The hint appended to the error depends on whether the number came from the station file.
  const Result<orbit::ElementSet> set = norad ? orbit::FindElementSet(text, *norad) : orbit::OnlyElementSet(text);
  if (!set.ok()) {
    problem = QString::fromStdString(set.error()) +
              (norad ? QStringLiteral(" (the station file's norad_id)")
                     : QStringLiteral(" (the station file's norad_id chooses one: Telemetry > Station and forwarding\u2026)"));
    return std::nullopt;
  }
  // The tracker needs the station's place as well as the elements, so a station change calls this
  // again.
  Result<orbit::Tracker> tracker = orbit::Tracker::Create(set.value(), place_);
  if (!tracker.ok()) {
    problem = QString::fromStdString(tracker.error());
    return std::nullopt;
  }
  return RecordOrbit(std::move(tracker).value());
}

// Used for the user's own loads: the reason goes to the status line and to a message box.
void OrbitTab::Refuse(const QString& text) {
  window_.SetStatus(text);
  window_.ShowMessage(text);
}

// Reads and checks the file before anything changes, so a refused file leaves the current orbit in
// use; returns true once the elements are in use, even when no copy could be kept.
bool OrbitTab::LoadElements(const QString& path) {
  const std::string bytes = PathBytes(path);
  const Result<std::string> text = ReadSmallFile(bytes);
  if (!text.ok()) {
    Refuse(QStringLiteral("Orbit elements not loaded: cannot read ") + path + QStringLiteral(": ") +
           QString::fromStdString(text.error()));
    return false;
  }
  QString problem;
  std::optional<RecordOrbit> chosen = ChooseSatellite(text.value(), problem);
  if (!chosen) {
    Refuse(QStringLiteral("Orbit elements not loaded: ") + path + QStringLiteral(": ") + problem);
    return false;
  }
  // A copy for the next start, written whole: the file may change or go.
  const QString kept = KeptElementsPath();
  // The data folder may not exist on a first start.
  QDir().mkpath(QFileInfo(kept).absolutePath());
  // Loading the kept copy itself writes nothing; otherwise the file is written whole and synced,
  // so a copy is either the old or the new one.
  const Status written =
      SameFile(bytes, PathBytes(kept)) ? Status() : WriteWholeFile(PathBytes(kept), text.value(), /*syncToDisk=*/true);
  // The text kept in elementsText_ lets a station change choose again from the same elements.
  UseElements(std::move(*chosen), text.value());
  const orbit::ElementSet& e = orbit_->Tracker().Elements();
  QString status = QStringLiteral("Orbit elements: %1 (%2) from %3")
                       .arg(QString::fromStdString(e.name.empty() ? std::string("satellite") : e.name),
                            QString::fromStdString(orbit::NoradText(e.norad)), path);
  // A failed copy is added to the status; the elements are still in use.
  if (!written.ok()) {
    status += QStringLiteral("; no copy kept for the next start: ") + kept + QStringLiteral(": ") +
              QString::fromStdString(written.error());
  }
  window_.SetStatus(status);
  return true;
}

// At start-up, without a message box: no kept file (ENOENT) is silent, and other read errors or
// unusable contents go to the status line only.
void OrbitTab::LoadKeptElements() {
  const QString kept = KeptElementsPath();
  const Result<std::string> text = ReadSmallFile(PathBytes(kept));
  if (!text.ok()) {
    if (text.errnum() != ENOENT) {
      window_.SetStatus(QStringLiteral("Orbit elements not used: cannot read ") + kept + QStringLiteral(": ") +
                        QString::fromStdString(text.error()));
    }
    return;
  }
  QString problem;
  std::optional<RecordOrbit> chosen = ChooseSatellite(text.value(), problem);
  if (!chosen) {
    window_.SetStatus(QStringLiteral("Orbit elements not used: ") + kept + QStringLiteral(": ") + problem);
    return;
  }
  UseElements(std::move(*chosen), text.value());
}

// Both caches are dropped so the next Tick lists the new orbit's passes and the next scene finds
// its sky pass afresh; Tick runs before Changed so the pass list and countdown are current when
// the scene is drawn.
void OrbitTab::UseElements(RecordOrbit orbit, std::string text) {
  orbit_.emplace(std::move(orbit));
  elementsText_ = std::move(text);
  passesFrom_.reset();
  skyFrom_.reset();
  Tick();
  Changed();
}

// A missing station file gives an empty Station and no problem; any other read error is kept for
// the elements line.
void OrbitTab::ReloadStation() {
  const std::string path = DefaultStationPath();
  const Result<std::string> file = ReadSmallFile(path, 1 << 20);
  const Station before = station_;
  station_ = file.ok() ? ParseStation(file.value()).station : Station{};
  stationProblem_ = !file.ok() && file.errnum() != ENOENT
                        ? QStringLiteral("cannot read the station file ") + PathText(path) + QStringLiteral(": ") +
                              QString::fromStdString(file.error())
                        : QString();
  place_ = StationPlaceOf(station_);
  // Only fields that change passes (place, horizon) or the satellite (norad_id) count as a move.
  const bool moved = before.latitude != station_.latitude || before.longitude != station_.longitude ||
                     before.altitude != station_.altitude || before.minElevation != station_.minElevation ||
                     before.noradId != station_.noradId;
  // With elements loaded, the satellite is chosen again from the kept text, so a new norad_id
  // picks another set from it.
  if (moved && !elementsText_.empty()) {
    // Another place gives other passes, another norad_id another satellite.
    QString problem;
    std::optional<RecordOrbit> chosen = ChooseSatellite(elementsText_, problem);
    if (chosen) {
      UseElements(std::move(*chosen), elementsText_);
    } else {
      // The elements no longer fit the station: the orbit is dropped and the pass list emptied.
      orbit_.reset();
      passModel_->SetPasses({}, Now());
      window_.SetStatus(QStringLiteral("Orbit elements not used: ") + KeptElementsPath() + QStringLiteral(": ") + problem);
    }
  }
  // Reset even without a move: place_ may have been worked out again.
  passesFrom_.reset();
  skyFrom_.reset();
  Changed();
}

// --- What the window tells --------------------------------------------------------

void OrbitTab::BatchBegins() {
  // A new batch: the heard frames restart from the shown core, the time follows the data again and
  // any chosen record is dropped.
  heard_.Restart(window_.ShownCore());
  mode_ = TimeMode::Data;
  chosenRecord_.reset();
  Changed();
}

void OrbitTab::CoreChanged() {
  // The frames are counted when the scene is next worked out: a batch
  // opened behind another tab costs nothing here.
  Changed();
}

void OrbitTab::ChannelCharted(int channel) {
  if (channel < 1 || channel >= kChannelCount) return;
  channel_ = channel;
  // The chooser follows quietly, emitting nothing while its index is set.
  const QSignalBlocker quiet(chooser_);
  chooser_->setCurrentIndex(chooser_->findData(channel));
  Changed();
}

// --- The time shown ------------------------------------------------------------------

double OrbitTab::ShownTime() const {
  // A chosen time wins; during a replay the newest frame's time; in Now mode or a live session the
  // clock; else the core's time; the clock whenever a time text does not parse.
  if (mode_ == TimeMode::Chosen) return chosen_;
  const DecoderCore& core = window_.ShownCore();
  // A replay's now is the time its newest frame carries.
  if (window_.ReplayActive()) {
    if (const auto t = ParseTimeText(core.TimeText())) return t->seconds;
    return clock_();
  }
  if (mode_ == TimeMode::Now || window_.LiveSessionActive()) return clock_();
  if (const auto t = ParseTimeText(core.TimeText())) return t->seconds;
  return clock_();
}

// True exactly when ShownTime reads the clock by choice, not as a fallback, so Tick rebuilds only
// then.
bool OrbitTab::FollowsClock() const {
  if (mode_ == TimeMode::Chosen || window_.ReplayActive()) return false;
  return mode_ == TimeMode::Now || window_.LiveSessionActive();
}

void OrbitTab::ShowTime(double unixSeconds) {
  mode_ = TimeMode::Chosen;
  chosen_ = unixSeconds;
  Changed();
}

// The chosen record's ring goes with the chosen time.
void OrbitTab::FollowNow() {
  mode_ = TimeMode::Now;
  chosenRecord_.reset();
  Changed();
}

// Passes first, so the countdown reads the list as it is now.
void OrbitTab::Tick() {
  const double now = clock_();
  UpdatePasses(now);
  ShowCountdown(now);
  if (FollowsClock()) Changed();
}

// Without an orbit or a station place there are no passes; an already empty list is not reset
// again.
void OrbitTab::UpdatePasses(double now) {
  if (!orbit_ || !place_) {
    if (!Passes().empty()) passModel_->SetPasses({}, now);
    passesFrom_.reset();
    return;
  }
  const std::vector<orbit::Pass>& listed = Passes();
  // The list holds while the clock has not gone back and its first pass
  // (or, with none, the hour it was looked for) has not ended.
  const bool holds = passesFrom_ && *passesFrom_ <= now &&
                     (listed.empty() ? now < *passesFrom_ + 3600 : now < listed.front().los);
  if (holds) {
    // Once the first pass has begun, SetNow keeps its bold face in step.
    if (!listed.empty() && listed.front().aos <= now) passModel_->SetNow(now);
    return;
  }
  std::vector<orbit::Pass> passes = orbit_->Tracker().Passes(now, now + kPassDays * 86400);
  // At most kListedPasses of the passes found in the next kPassDays days are listed.
  if (passes.size() > static_cast<std::size_t>(kListedPasses)) passes.resize(kListedPasses);
  passModel_->SetPasses(std::move(passes), now);
  // The lookup's time, for the next check of whether the list still holds.
  passesFrom_ = now;
}

void OrbitTab::ShowCountdown(double now) {
  const QString text = QString::fromStdString(PassCountdownText(Passes(), now));
  countdown_->setText(text);
  // The tooltip is set only when a pass is found and the countdown has text; when hidden, the old
  // tooltip is not seen.
  if (const auto i = CurrentOrNextPass(Passes(), now); i && !text.isEmpty()) {
    const orbit::Pass& p = Passes()[*i];
    countdown_->setToolTip(QStringLiteral("%1 pass: AOS %2 (%3 UTC), highest %4, %5")
                               .arg(p.aos <= now ? QStringLiteral("This") : QStringLiteral("Next"),
                                    LocalText(p.aos, QStringLiteral("ddd HH:mm:ss")),
                                    UtcText(p.aos, QStringLiteral("HH:mm:ss")), Degrees(p.max_elevation_deg),
                                    QString::fromStdString(SpanText(std::llround(p.los - p.aos)))));
  }
  countdown_->setVisible(!text.isEmpty());
}

// --- The scene -----------------------------------------------------------------------

void OrbitTab::Changed() {
  // Marked stale even when hidden, so the page's Show event or the next Scene() call rebuilds it.
  stale_ = true;
  if (!front_) return;
  BuildScene();
  Redraw();
}

// Only schedules paints; each view reads the scene again in paintEvent.
void OrbitTab::Redraw() {
  map_->update();
  sky_->update();
  bar_->update();
}

// Views call this while painting, so a stale scene is built before they read it.
const OrbitScene& OrbitTab::Scene() {
  if (stale_) BuildScene();
  return scene_;
}

// One sky pass is kept between calls, keyed by the time it was found for and by following or not.
std::optional<orbit::Pass> OrbitTab::PassAround(double t, bool following) {
  if (!orbit_ || !place_) return std::nullopt;
  // Following the clock: the pass found from `skyFrom_` is still the first
  // not ended at t while t lies before its LOS (an hour, when none was
  // found). Else the answer holds for its own time only.
  const bool holds =
      skyFrom_ && skyFollowing_ == following &&
      (following ? *skyFrom_ <= t && (skyPass_ ? t < skyPass_->los : t < *skyFrom_ + 3600) : *skyFrom_ == t);
  if (!holds) {
    const orbit::Tracker& tracker = orbit_->Tracker();
    // A fixed time searches from one period before it, so a pass already under way at that time
    // can be found; LastBegunOrNextPass then prefers it.
    const std::vector<orbit::Pass> passes = tracker.Passes(following ? t : t - tracker.PeriodSeconds(), t + 86400);
    const std::optional<std::size_t> i = following ? CurrentOrNextPass(passes, t) : LastBegunOrNextPass(passes, t);
    skyFrom_ = t;
    skyFollowing_ = following;
    // An empty result is cached too, so a day without passes is not searched every second.
    skyPass_ = i ? std::optional<orbit::Pass>(passes[*i]) : std::nullopt;
  }
  return skyPass_;
}

void OrbitTab::BuildScene() {
  // Cleared first, so Scene() calls made from inside the rebuild do not rebuild again.
  stale_ = false;
  OrbitScene s;
  s.time = ShownTime();
  s.channel = channel_;
  s.terminator = TerminatorAt(s.time);
  s.hasStation = place_.has_value();
  if (place_) {
    s.station = GroundPoint{place_->where.latitude_deg, place_->where.longitude_deg};
    s.stationName = QString::fromStdString(station_.callsign);
  }
  if (orbit_) {
    s.elements = true;
    const orbit::Tracker& tracker = orbit_->Tracker();
    const double period = tracker.PeriodSeconds();
    // One period before and one after the time shown: about one orbit either side of the
    // satellite.
    s.pastTrack = GroundTrack(tracker, s.time - period, s.time, kTrackStep);
    s.futureTrack = GroundTrack(tracker, s.time, s.time + period, kTrackStep);
    // When the tracker has no place at that time the scene has no satellite and no footprint.
    if (const Result<orbit::Place> at = tracker.PlaceAt(s.time); at.ok()) {
      s.satellite = at.value();
      s.footprint = FootprintOf(at->ground, kFootprintPoints);
    }
    s.records = RecordsOnTrack(window_.ShownCore().Records(), channel_, *orbit_);
    if (!s.records.empty()) {
      // The colour bar spans the records' smallest and largest values, padded and rounded to axis
      // ticks by PaddedRange and ValueAxisFor.
      const auto [lo, hi] = std::minmax_element(s.records.begin(), s.records.end(),
                                                [](const RecordOnTrack& a, const RecordOnTrack& b) { return a.value < b.value; });
      const AxisRange padded = PaddedRange(lo->value, hi->value, false);
      const ValueAxisScale axis = ValueAxisFor(padded.first, padded.second, true);
      s.scaleFrom = axis.from;
      s.scaleTo = axis.to;
    }
    // A chosen record is ringed only while the charted channel is of its kind; the last record
    // with its number wins.
    if (chosenRecord_ && chosenRecord_->kind == KindOfChannel(channel_)) {
      for (std::size_t i = 0; i < s.records.size(); ++i) {
        if (s.records[i].record == chosenRecord_->record) s.selected = i;
      }
    }
    // During a replay the pass is found as when following the clock.
    s.pass = PassAround(s.time, FollowsClock() || window_.ReplayActive());
    if (s.pass) {
      // Frames heard are brought up to date only when there is a pass to place them in.
      heard_.Update(window_.ShownCore());
      s.path = LookPath(tracker, s.pass->aos, s.pass->los, kSkyStep);
      for (const HeardFrames::Run& run : heard_.Within(s.pass->aos, s.pass->los)) {
        const Result<orbit::Place> p = tracker.PlaceAt(run.seconds);
        // Runs the tracker cannot place, or places without a look angle, are left off the plot and
        // out of the frame count.
        if (!p.ok() || !p->look) continue;
        s.heard.push_back({run.seconds, p->look->azimuth_deg, p->look->elevation_deg});
        s.heardFrames += run.frames;
      }
    }
  }
  scene_ = std::move(s);
  // The text lines follow every new scene.
  ShowLines();
}

void OrbitTab::ShowLines() {
  const OrbitScene& s = scene_;
  // The chosen record, or what the map shows of the channel.
  if (s.selected) {
    recordLine_->setText(RecordText(*s.selected));
  } else if (!s.elements) {
    recordLine_->setText(QStringLiteral("Telemetry > Orbit elements\u2026 opens a file of two-line element sets; the "
                                        "records are then drawn where the satellite sent them."));
  } else if (s.records.empty()) {
    recordLine_->setText(QStringLiteral("No record of %1 has a time on the orbit.").arg(ChannelName(s.channel)));
  } else {
    recordLine_->setText(QStringLiteral("%1 records of %2 on the track; click one (or use the arrow keys on the map) "
                                        "to show its time in the other tabs.")
                             .arg(s.records.size())
                             .arg(ChannelName(s.channel)));
  }
  // The elements and how far the time shown lies from their epoch.
  QString elements;
  if (orbit_) {
    const orbit::Tracker& t = orbit_->Tracker();
    const orbit::ElementSet& e = t.Elements();
    // Positive when the epoch lies before the time shown: 2.34 shows as "2.3 days before".
    const double age = t.EpochAgeDays(s.time);
    elements = QStringLiteral("%1 (%2), epoch %3 UTC, %4 days %5 the time shown")
                   .arg(QString::fromStdString(e.name.empty() ? std::string("satellite") : e.name),
                        QString::fromStdString(orbit::NoradText(e.norad)),
                        UtcText(e.epoch_days_since_j2000 * 86400.0 + 946728000.0, QStringLiteral("yyyy-MM-dd HH:mm")),
                        QString::number(std::fabs(age), 'f', 1), age >= 0 ? QStringLiteral("before") : QStringLiteral("after"));
    // Elements older or newer than the warning limit get the hint to load newer ones.
    if (std::fabs(age) > orbit::EpochAgeWatch::kWarnDays) {
      elements += QStringLiteral(": predictions degrade, open newer elements");
    }
  }
  // A station file that could not be read is joined to the elements line.
  if (!stationProblem_.isEmpty()) elements += (elements.isEmpty() ? QString() : QStringLiteral("; ")) + stationProblem_;
  elementsLine_->setText(elements);
  // The pass of the sky plot.
  QString sky;
  if (!orbit_) {
    sky = QStringLiteral("No orbit elements");
  } else if (!s.hasStation) {
    sky = QStringLiteral("No station position: Telemetry > Station and forwarding\u2026");
  } else if (!s.pass) {
    sky = QStringLiteral("No pass within a day of %1 UTC").arg(UtcText(s.time, QStringLiteral("yyyy-MM-dd HH:mm")));
  } else {
    // "Pass" once its AOS has come, "Next pass" before.
    const bool under = s.pass->aos <= s.time;
    sky = QStringLiteral("%1 %2\u2013%3 UTC, highest %4\n%5 frames heard")
              .arg(under ? QStringLiteral("Pass") : QStringLiteral("Next pass"),
                   UtcText(s.pass->aos, QStringLiteral("HH:mm:ss")),
                   UtcText(s.pass->los, QStringLiteral("HH:mm:ss")), Degrees(s.pass->max_elevation_deg))
              .arg(s.heardFrames);
  }
  skyTitle_->setText(sky);
}

// --- Records ---------------------------------------------------------------------------

QString OrbitTab::RecordText(std::size_t index) const {
  // Out-of-range indexes give empty text, which the tooltip treats as no record.
  if (index >= scene_.records.size()) return {};
  const RecordOnTrack& r = scene_.records[index];
  // The record's own time text when the core has one; otherwise the time worked out for it on the
  // track.
  const std::string* time = window_.ShownCore().Records().UtcText(KindOfChannel(scene_.channel), r.record);
  return QStringLiteral("Record %1 at %2\n%3: %4")
      .arg(r.record)
      .arg(time != nullptr ? Latin1(*time) : UtcText(r.seconds) + QStringLiteral(" UTC"), ChannelName(scene_.channel),
           ValueText(scene_.channel, r.value));
}

void OrbitTab::SelectRecord(std::size_t index) {
  const OrbitScene& s = Scene();
  if (index >= s.records.size()) return;
  // A copy, because BuildScene below replaces scene_, which `s` refers to; a reference into its
  // records would not survive that.
  const RecordOnTrack r = s.records[index];
  const RecordKind kind = KindOfChannel(s.channel);
  // The record is kept by kind and number, so later scenes can find it again among their records.
  chosenRecord_ = Chosen{kind, r.record};
  mode_ = TimeMode::Chosen;
  chosen_ = r.seconds;
  const std::string* time = window_.ShownCore().Records().UtcText(kind, r.record);
  // The window gets the record's time text as the core holds it, or an empty text when there is
  // none.
  window_.ShowRecordTime(kind, r.record, time != nullptr ? *time : std::string());
  // Built and drawn at once rather than through Changed, so the ring and record line show even
  // before the next Tick.
  stale_ = true;
  BuildScene();
  Redraw();
}

// Without a selection, forward starts at the first record and back at the last: with 10 records,
// -1 starts at 10 and selects index 9. Steps past either end stay on it.
void OrbitTab::StepRecord(int by) {
  const OrbitScene& s = Scene();
  if (s.records.empty()) return;
  const auto last = static_cast<long>(s.records.size()) - 1;
  const long from = s.selected ? static_cast<long>(*s.selected) : (by > 0 ? -1 : last + 1);
  SelectRecord(static_cast<std::size_t>(std::clamp(from + by, 0L, last)));
}

// A new path is read when the page is next shown, or now if it is shown.
void OrbitTab::SetEarthImagePath(const QString& path) {
  earthPath_ = path;
  earthRead_ = false;
  if (front_) LoadEarthImage();
}

// Read once per path; a picture that cannot be read or has the wrong shape leaves the image empty
// and the map plain.
void OrbitTab::LoadEarthImage() {
  if (earthRead_) return;
  earthRead_ = true;
  // Read at run time from the installed package, through the one reading
  // door (no FIFO waited on, nothing huge read), and only a picture of the
  // whole Earth's shape is taken.
  QImage image;
  const Result<std::string> bytes = ReadSmallFile(PathBytes(earthPath_), kEarthFileLimit);
  if (bytes.ok()) {
    // The array points into `bytes` without copying, which stays alive until the reader is done.
    QByteArray data = QByteArray::fromRawData(bytes->data(), static_cast<qsizetype>(bytes->size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size comes from the picture's header, before any pixels are decoded.
    const QSize size = reader.size();
    // Width from 64 to kEarthMaxWidth and within 1% of twice the height: 2000 x 1000 passes, 2000
    // x 1015 (a difference of 30, over 20) does not.
    if (size.isValid() && size.width() >= 64 && size.width() <= kEarthMaxWidth &&
        std::abs(size.width() - 2 * size.height()) <= size.width() / 100) {
      // One pixel format for the picture, whatever the file held.
      image = reader.read().convertToFormat(QImage::Format_RGB32);
    }
  }
  // An empty image here makes later paints use the plain map colours.
  map_->SetEarthImage(std::move(image));
}

}  // namespace norvala
