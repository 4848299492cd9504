#pragma once
// The Orbit tab's geometry apart from its drawing: the world map's
// projection, the ground track, the footprint, day and night, the sky plot
// of a pass, which drawn point lies under the pointer, the pass countdown
// and the colours of a value scale. Plain C++ over the orbit library, so
// that tables test it without a window; ui/tabs/orbit_tab.cpp only paints
// what it says.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "orbit/tracker.h"

namespace norvala {

// A place on the ground, degrees. On a line or an area the longitude may
// run past +-180 (see UnwrapLongitudes).
struct GroundPoint {
  double latitude = 0;
  double longitude = 0;
};

struct PlotPoint {
  double x = 0;
  double y = 0;
};

// The whole Earth drawn equirectangular in a rectangle: longitude -180 at
// the left edge to 180 at the right, latitude 90 at the top to -90 at the
// bottom.
struct MapFrame {
  double left = 0;
  double top = 0;
  double width = 360;
  double height = 180;

  // A longitude past +-180 lands beyond the frame's edge, as a line drawn
  // whole needs it.
  PlotPoint ToPlot(GroundPoint g) const {
    return {left + (g.longitude + 180.0) / 360.0 * width, top + (90.0 - g.latitude) / 180.0 * height};
  }
  GroundPoint ToGround(PlotPoint p) const {
    return {90.0 - (p.y - top) / height * 180.0, (p.x - left) / width * 360.0 - 180.0};
  }
  bool Contains(PlotPoint p) const {
    return p.x >= left && p.x <= left + width && p.y >= top && p.y <= top + height;
  }
};

// The largest frame of twice its height that fits a box, centred in it.
MapFrame FitMap(double boxWidth, double boxHeight);

// Makes a line's longitudes continuous: each point's differs from the one
// before by at most 180 degrees, so that a line over the antimeridian stays
// one line. Drawn at each of WrapShifts' shifts and clipped to the map, it
// shows whole.
void UnwrapLongitudes(std::vector<GroundPoint>& line);

// The multiples of 360 degrees by which a line or area of continuous
// longitudes must be moved so that every part of it that lies on the Earth
// is drawn inside -180..180, in increasing order; none for an empty one.
std::vector<double> WrapShifts(std::span<const GroundPoint> line);

// The ground track from `from` to `to` (seconds since 1970 UTC), a point
// every `step` seconds and one at `to`, in pieces broken where the
// propagator fails; each piece's longitudes continuous.
std::vector<std::vector<GroundPoint>> GroundTrack(const orbit::Tracker& tracker, double from, double to,
                                                  double step);

// The edge of the ground that sees the satellite above 0 degrees of
// elevation (WGS-84, as the look angles): at `points` bearings from the
// sub-satellite point, each edge point found to within 0.001 degrees of
// elevation. Closed (the last point is the first again, its longitude
// continuous), and going once round a pole when the circle holds it.
struct Footprint {
  std::vector<GroundPoint> ring;
  int pole = 0;  // +1 the ring holds the north pole, -1 the south, 0 neither
};
Footprint FootprintOf(const orbit::Geodetic& satellite, int points = 120);

// The footprint as an area to fill: the ring, closed over the pole it holds
// along the map's top or bottom edge.
std::vector<GroundPoint> FootprintArea(const Footprint& footprint);

// Day and night at a time: where the Sun stands overhead, the line where it
// stands on the horizon (one point per `step` degrees of longitude from
// -180 to 180) and the night side as an area (the line closed over the pole
// in darkness). The Earth is taken as a sphere here: the line lies within
// about 0.2 degrees of the true one, less than a pixel of the map.
struct Terminator {
  GroundPoint subsolar;
  std::vector<GroundPoint> line;
  std::vector<GroundPoint> night;
};
Terminator TerminatorAt(double unixSeconds, double stepDeg = 2.0);

// The point of `points` nearest `at` no further than `radius`, or nothing;
// of points equally near, the last (drawn last, it lies on top).
std::optional<std::size_t> NearestWithin(std::span<const PlotPoint> points, PlotPoint at, double radius);

// A sky plot: the horizon a circle of `radius` about the centre, the zenith
// the centre, north up and east to the right, elevation linear with the
// distance from the centre. Elevations below 0 lie on the horizon.
struct SkyFrame {
  double centreX = 0;
  double centreY = 0;
  double radius = 1;
  PlotPoint ToPlot(double azimuthDeg, double elevationDeg) const;
};

struct LookSample {
  double time = 0;
  double azimuth = 0;
  double elevation = 0;
};
// The look angles from the tracker's station over [from, to], a sample
// every `step` seconds and one at `to`; times the propagator fails at are
// left out. Empty without a station.
std::vector<LookSample> LookPath(const orbit::Tracker& tracker, double from, double to, double step);

// --- Passes in words -------------------------------------------------------

// Whole seconds as the window writes a span: "42 s", "4 min 05 s",
// "2 h 03 min", "1 d 02 h".
std::string SpanText(std::int64_t seconds);

// The pass under way at `now` (AOS <= now < LOS), else the first after it,
// of passes in AOS order; nothing when every pass has ended.
std::optional<std::size_t> CurrentOrNextPass(std::span<const orbit::Pass> passes, double now);

// The last pass begun by `t` (under way, or the latest ended), else the
// first after it: what a batch's sky plot shows, whose last frames often
// come just after the LOS.
std::optional<std::size_t> LastBegunOrNextPass(std::span<const orbit::Pass> passes, double t);

// What the status line counts down: "AOS in 12 min 05 s" before the next
// pass, "LOS in 4 min 10 s" during one; empty when no pass is known. The
// seconds are rounded up, so that "AOS in 0 s" is shown only at the AOS.
std::string PassCountdownText(std::span<const orbit::Pass> passes, double now);

// --- Value colours ---------------------------------------------------------

struct RampRgb {
  int r = 0;
  int g = 0;
  int b = 0;
};
// The colour of a place from 0 (low) to 1 (high) on a ramp from dark blue
// through green to yellow whose lightness rises all the way, so that the
// order of the values reads without telling hues apart. Places outside 0..1
// take the end's colour.
RampRgb RampColour(double place);

}  // namespace norvala
