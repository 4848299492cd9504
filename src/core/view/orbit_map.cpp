/*
 * Computes the geometry the orbit map and sky plot draw: ground tracks and footprints as latitude
 * and longitude lines, the day and night terminator, points on a polar sky plot, pass countdown
 * text and a colour ramp. Longitudes of a line are unwrapped, so neighbouring points never differ
 * by more than 180 degrees and a line may run past ±180. WrapShifts then gives the multiples of
 * 360 at which such a line must also be drawn to cover the map's -180 to 180 range. The tracker's
 * PlaceAt supplies every position, and a failed sample splits a ground track into separate pieces.
 */
#include "core/view/orbit_map.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "orbit/ground.h"

namespace norvala {

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

// The difference of two longitudes brought into (-180, 180].
double LongitudeStep(double from, double to) {
  // fmod keeps the sign of to - from, so d starts in (-360, 360), and the two corrections bring it
  // into (-180, 180]; for example, from 170 to -170 gives -340, then 20.
  double d = std::fmod(to - from, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d <= -180.0) d += 360.0;
  return d;
}

// The point `distance` degrees of great circle from `from` along `bearing`
// (from north through east), on a sphere.
GroundPoint Destination(GroundPoint from, double bearingDeg, double distanceDeg) {
  const double lat1 = from.latitude * kDeg;
  const double b = bearingDeg * kDeg;
  const double d = distanceDeg * kDeg;
  const double sinLat = std::sin(lat1) * std::cos(d) + std::cos(lat1) * std::sin(d) * std::cos(b);
  const double lat2 = std::asin(std::clamp(sinLat, -1.0, 1.0));
  // The clamp keeps asin defined when rounding lands just past ±1; the longitude is not wrapped,
  // so the result may lie outside -180 to 180.
  const double dLon = std::atan2(std::sin(b) * std::sin(d) * std::cos(lat1), std::cos(d) - std::sin(lat1) * sinLat);
  return {lat2 / kDeg, from.longitude + dLon / kDeg};
}

double ElevationFrom(GroundPoint ground, const orbit::EarthFixed& satellite) {
  return orbit::Look({ground.latitude, ground.longitude, 0.0}, satellite).elevation_deg;
}

}  // namespace

MapFrame FitMap(double boxWidth, double boxHeight) {
  MapFrame f;
  // The map keeps the 2:1 shape of 360 by 180 degrees and is centred in the box; for example, an
  // 800 by 300 box gives a 600 by 300 map with left 100 and top 0.
  f.width = std::max(0.0, std::min(boxWidth, 2.0 * boxHeight));
  f.height = f.width / 2.0;
  f.left = (boxWidth - f.width) / 2.0;
  f.top = (boxHeight - f.height) / 2.0;
  return f;
}

void UnwrapLongitudes(std::vector<GroundPoint>& line) {
  for (std::size_t i = 1; i < line.size(); ++i) {
    // Each point is moved to within 180 degrees of the one before it, so a line crossing the
    // antimeridian continues past 180 instead of jumping back; the first point keeps its value.
    line[i].longitude = line[i - 1].longitude + LongitudeStep(line[i - 1].longitude, line[i].longitude);
  }
}

std::vector<double> WrapShifts(std::span<const GroundPoint> line) {
  if (line.empty()) return {};
  double lo = std::numeric_limits<double>::infinity();
  double hi = -lo;
  for (const GroundPoint& p : line) {
    lo = std::min(lo, p.longitude);
    hi = std::max(hi, p.longitude);
  }
  // Every k with [lo, hi] + 360 k meeting (-180, 180).
  std::vector<double> shifts;
  // For example, lo 150 and hi 250 give first ceil(-430/360) = -1 and last floor(30/360) = 0; k =
  // -1 draws the line at -210 to -110 and k = 0 at 150 to 250, and both reach into the map.
  const auto first = static_cast<long>(std::ceil((-180.0 - hi) / 360.0));
  const auto last = static_cast<long>(std::floor((180.0 - lo) / 360.0));
  for (long k = first; k <= last; ++k) {
    const double s = 360.0 * static_cast<double>(k);
    // A line that only touches an edge there adds nothing to the map.
    if (hi + s > -180.0 && lo + s < 180.0) shifts.push_back(s);
  }
  return shifts;
}

std::vector<std::vector<GroundPoint>> GroundTrack(const orbit::Tracker& tracker, double from, double to,
                                                  double step) {
  std::vector<std::vector<GroundPoint>> pieces;
  if (!(step > 0) || !(to >= from)) return pieces;
  std::vector<GroundPoint> piece;
  // A piece of a single point draws no line and is dropped; clear leaves the moved-from vector
  // empty for the next piece.
  const auto end = [&] {
    if (piece.size() > 1) {
      UnwrapLongitudes(piece);
      pieces.push_back(std::move(piece));
    }
    piece.clear();
  };
  const auto sample = [&](double t) {
    const Result<orbit::Place> p = tracker.PlaceAt(t);
    if (p.ok()) {
      piece.push_back({p->ground.latitude_deg, p->ground.longitude_deg});
    } else {
      end();
    }
  };
  // Samples fall at from + i * step, and when to is not on that grid it is sampled as well, so the
  // track ends at to; for example, from 0 to 25 with step 10 samples 0, 10, 20 and 25.
  const auto count = static_cast<std::int64_t>(std::floor((to - from) / step));
  for (std::int64_t i = 0; i <= count; ++i) sample(from + static_cast<double>(i) * step);
  if (from + static_cast<double>(count) * step < to) sample(to);
  end();
  return pieces;
}

Footprint FootprintOf(const orbit::Geodetic& satellite, int points) {
  Footprint out;
  if (points < 3 || !(satellite.height_km > 0)) return out;
  const orbit::EarthFixed sat{orbit::GeodeticToEarthFixed(satellite), {}};
  const GroundPoint sub{satellite.latitude_deg, satellite.longitude_deg};
  // On a sphere the edge lies acos(R / (R + h)) away; the ellipsoid moves it
  // a little, so the search spans well past that either side.
  const double sphere = std::acos(orbit::wgs84::kEquatorialRadiusKm /
                                  (orbit::wgs84::kEquatorialRadiusKm + satellite.height_km)) / kDeg;
  // points + 1 bearings are searched, the last being 0 again through i % points, so the ring ends
  // on its first point.
  for (int i = 0; i <= points; ++i) {
    const double bearing = 360.0 * (i % points) / points;
    // The elevation falls from 90 degrees overhead as the ground point moves away.
    double near = 0.0;
    // The upper bound is 20 percent past the spherical edge plus one degree, and never more than
    // 179 degrees of arc.
    double far = std::min(179.0, sphere * 1.2 + 1.0);
    // The bisection keeps near where the satellite is above the horizon and far where it is not,
    // halving the gap until it is under 1e-6 degrees.
    while (far - near > 1e-6) {
      const double mid = (near + far) / 2.0;
      (ElevationFrom(Destination(sub, bearing, mid), sat) > 0.0 ? near : far) = mid;
    }
    out.ring.push_back(Destination(sub, bearing, (near + far) / 2.0));
  }
  UnwrapLongitudes(out.ring);
  // After unwrapping, a ring that circles a pole ends about 360 degrees from its start, while one
  // that does not returns to it; the circled pole is taken on the satellite's side of the equator.
  const double turned = out.ring.back().longitude - out.ring.front().longitude;
  if (std::fabs(turned) > 180.0) out.pole = satellite.latitude_deg >= 0 ? 1 : -1;
  return out;
}

std::vector<GroundPoint> FootprintArea(const Footprint& footprint) {
  std::vector<GroundPoint> area = footprint.ring;
  // A ring around a pole becomes an area by running along the map's top or bottom edge from the
  // last longitude back to the first, then closing on the first point.
  if (footprint.pole == 0 || area.empty()) return area;
  const double edge = footprint.pole > 0 ? 90.0 : -90.0;
  const double first = area.front().longitude;
  const double last = area.back().longitude;
  area.push_back({edge, last});
  area.push_back({edge, first});
  area.push_back(area.front());
  return area;
}

Terminator TerminatorAt(double unixSeconds, double stepDeg) {
  Terminator out;
  const double days = orbit::DaysSinceJ2000FromUnix(unixSeconds);
  const orbit::Vec3 sun = orbit::SunDirection(days);
  // Into the Earth-fixed frame: turned back by the sidereal angle.
  const double g = orbit::GmstRadians(days);
  // A rotation about z by -g turns the inertial Sun direction into Earth-fixed axes, whose
  // atan2(y, x) is the subsolar longitude.
  const double x = std::cos(g) * sun.x + std::sin(g) * sun.y;
  const double y = -std::sin(g) * sun.x + std::cos(g) * sun.y;
  const double declination = std::atan2(sun.z, std::hypot(x, y));
  out.subsolar = {declination / kDeg, std::atan2(y, x) / kDeg};
  // Where the Sun's zenith distance is 90 degrees:
  // sin(lat) sin(dec) + cos(lat) cos(dec) cos(lon - lon0) = 0.
  const double sign = declination >= 0 ? 1.0 : -1.0;
  // A step that is zero, negative or NaN falls back to 2 degrees.
  const double step = stepDeg > 0 ? stepDeg : 2.0;
  const auto count = static_cast<int>(std::ceil(360.0 / step));
  for (int i = 0; i <= count; ++i) {
    // The last longitude is clamped to 180, so the line spans the whole map even when step does
    // not divide 360; for example, step 7 gives 52 steps that end at 180 instead of 184.
    const double lon = std::min(180.0, -180.0 + step * i);
    const double c = std::cos((lon - out.subsolar.longitude) * kDeg);
    // Solves the equation above for latitude, tan(lat) = -c cos(dec) / sin(dec); multiplying both
    // atan2 arguments by the declination's sign makes the second one non-negative, so the result
    // stays within -90 to 90.
    const double lat = std::atan2(-sign * c * std::cos(declination), sign * std::sin(declination)) / kDeg;
    out.line.push_back({lat, lon});
  }
  // With the Sun north of the equator the south pole is in darkness.
  const double dark = declination >= 0 ? -90.0 : 90.0;
  // The night polygon is the terminator closed along the dark pole's edge, from 180 back to -180.
  out.night = out.line;
  out.night.push_back({dark, 180.0});
  out.night.push_back({dark, -180.0});
  out.night.push_back(out.night.front());
  return out;
}

std::optional<std::size_t> NearestWithin(std::span<const PlotPoint> points, PlotPoint at, double radius) {
  std::optional<std::size_t> best;
  // Squared distances are compared, so no square root is needed; because the test is <=, a point
  // exactly at radius counts and a later point at an equal distance wins.
  double bestDistance = radius * radius;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double dx = points[i].x - at.x;
    const double dy = points[i].y - at.y;
    const double d = dx * dx + dy * dy;
    if (d <= bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

PlotPoint SkyFrame::ToPlot(double azimuthDeg, double elevationDeg) const {
  // The zenith is the centre and the horizon the full radius, with elevations below 0 drawn on the
  // rim; azimuth 0 lies above the centre (smaller y) and 90 to its right.
  const double r = radius * (90.0 - std::clamp(elevationDeg, 0.0, 90.0)) / 90.0;
  return {centreX + r * std::sin(azimuthDeg * kDeg), centreY - r * std::cos(azimuthDeg * kDeg)};
}

std::vector<LookSample> LookPath(const orbit::Tracker& tracker, double from, double to, double step) {
  std::vector<LookSample> out;
  if (!tracker.Station() || !(step > 0) || !(to >= from)) return out;
  // t advances by step but is clamped to to, so the last sample falls at to; samples that fail or
  // carry no look are skipped.
  for (double t = from;; t = std::min(to, t + step)) {
    const Result<orbit::Place> p = tracker.PlaceAt(t);
    if (p.ok() && p->look) out.push_back({t, p->look->azimuth_deg, p->look->elevation_deg});
    if (t >= to) break;
  }
  return out;
}

std::string SpanText(std::int64_t seconds) {
  // Only the two largest units are shown, truncated; for example, 3725 seconds gives "1 h 02 min".
  if (seconds < 0) seconds = 0;
  char text[48];
  if (seconds < 60) {
    std::snprintf(text, sizeof text, "%lld s", static_cast<long long>(seconds));
  } else if (seconds < 3600) {
    std::snprintf(text, sizeof text, "%lld min %02lld s", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  } else if (seconds < 86400) {
    std::snprintf(text, sizeof text, "%lld h %02lld min", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds % 3600 / 60));
  } else {
    std::snprintf(text, sizeof text, "%lld d %02lld h", static_cast<long long>(seconds / 86400),
                  static_cast<long long>(seconds % 86400 / 3600));
  }
  return text;
}

std::optional<std::size_t> CurrentOrNextPass(std::span<const orbit::Pass> passes, double now) {
  for (std::size_t i = 0; i < passes.size(); ++i) {
    // The first pass whose LOS is still ahead is the one under way or the next, which relies on
    // the passes being in time order.
    if (passes[i].los > now) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> LastBegunOrNextPass(std::span<const orbit::Pass> passes, double t) {
  if (passes.empty()) return std::nullopt;
  // Walks forward to the last pass whose AOS is at or before t; before the first AOS, the first
  // pass is returned.
  std::size_t begun = 0;
  while (begun + 1 < passes.size() && passes[begun + 1].aos <= t) ++begun;
  return begun;
}

std::string PassCountdownText(std::span<const orbit::Pass> passes, double now) {
  const std::optional<std::size_t> i = CurrentOrNextPass(passes, now);
  if (!i) return {};
  const orbit::Pass& p = passes[*i];
  const bool under = p.aos <= now;
  // The remaining seconds are rounded up, so the countdown shows 1 s until the moment itself.
  const auto left = static_cast<std::int64_t>(std::ceil((under ? p.los : p.aos) - now));
  return (under ? "LOS in " : "AOS in ") + SpanText(left);
}

RampRgb RampColour(double place) {
  // Nine steps of a blue-green-yellow ramp of rising lightness.
  static constexpr std::array<RampRgb, 9> kSteps{{{68, 1, 84},
                                              {72, 40, 120},
                                              {62, 73, 137},
                                              {49, 104, 142},
                                              {38, 130, 142},
                                              {31, 158, 137},
                                              {53, 183, 121},
                                              {110, 206, 88},
                                              {253, 231, 37}}};
  // t is place scaled to 0 to 8 across the nine steps, with NaN counting as 0; i stops at 7, so
  // place 1 mixes steps 7 and 8 with f = 1 and gives the last colour exactly, while place 0.5
  // gives t = 4, the fifth step.
  const double t = std::isnan(place) ? 0.0 : std::clamp(place, 0.0, 1.0) * (kSteps.size() - 1);
  const auto i = std::min(static_cast<std::size_t>(t), kSteps.size() - 2);
  const double f = t - static_cast<double>(i);
  const auto mix = [f](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * f)); };
  return {mix(kSteps[i].r, kSteps[i + 1].r), mix(kSteps[i].g, kSteps[i + 1].g), mix(kSteps[i].b, kSteps[i + 1].b)};
}

}  // namespace norvala
