// The Orbit tab's geometry without a window: the map's projection and its
// wrapping at the antimeridian, the ground track against the tracker, the
// footprint's edge checked by the look angles from each of its points, day
// and night checked by the Sun's height seen from the line, the pointer's
// nearest point, the sky plot, the countdown's words and the value ramp.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/view/orbit_map.h"
#include "orbit/element_set.h"
#include "orbit/ground.h"
#include "support/files.h"
#include "support/orbit_sets.h"

namespace norvala {
namespace {

// Multiplying degrees by this gives radians, and dividing radians by it gives degrees, as Distance
// does at its end.
constexpr double kDeg = std::numbers::pi / 180.0;

// Without a station the tracker still gives places, but LookPath then returns nothing, as the
// look-path test checks at its end.
orbit::Tracker NorvalaTracker(std::optional<orbit::StationPlace> station = std::nullopt) {
  const Result<orbit::ElementSet> set = orbit::OnlyElementSet(test::kNorvalaSet);
  EXPECT_TRUE(set.ok()) << set.error();
  return std::move(orbit::Tracker::Create(set.value(), station)).value();
}

// Great-circle distance in degrees.
double Distance(GroundPoint a, GroundPoint b) {
  // The spherical law of cosines: for (0, 0) and (0, 90) the sum is 0 + 1·1·cos 90° = 0, and its
  // arccosine is 90 degrees.
  const double c = std::sin(a.latitude * kDeg) * std::sin(b.latitude * kDeg) +
                   std::cos(a.latitude * kDeg) * std::cos(b.latitude * kDeg) * std::cos((b.longitude - a.longitude) * kDeg);
  // Rounding can push the sum just past 1 for equal or very close points, where acos would give
  // NaN, so it is clamped first.
  return std::acos(std::clamp(c, -1.0, 1.0)) / kDeg;
}

double Wrapped(double longitude) {
  // Maps any longitude into -180 up to but not including 180: for 188, fmod(368, 360) is 8, and 8
  // − 180 gives -172.
  double l = std::fmod(longitude + 180.0, 360.0);
  // fmod keeps the sign of its dividend, so -410 gives fmod(-230, 360) = -230; adding 360 makes
  // 130, and the result is -50.
  if (l < 0) l += 360.0;
  return l - 180.0;
}

// Even-odd test of a point against an area in the longitude-latitude plane.
bool Inside(const std::vector<GroundPoint>& area, GroundPoint p) {
  // The ray runs east from p, and each edge it crosses flips the answer. An empty area never
  // enters the loop and holds nothing. There is no wrapping at ±180, which is why the callers try
  // each WrapShift.
  bool in = false;
  // j starts at the last point, so the first edge tested is the one closing the ring from last to
  // first.
  for (std::size_t i = 0, j = area.size() - 1; i < area.size(); j = i++) {
    const GroundPoint& a = area[i];
    const GroundPoint& b = area[j];
    // Only an edge that straddles p's latitude counts, so its two latitudes differ and the
    // division below never divides by zero; level edges are skipped.
    if ((a.latitude > p.latitude) != (b.latitude > p.latitude) &&
        p.longitude < (b.longitude - a.longitude) * (p.latitude - a.latitude) / (b.latitude - a.latitude) + a.longitude) {
      in = !in;
    }
  }
  return in;
}

// FitMap centres the largest 2:1 frame in the area. For 500×200 it is 400 wide, so left is (500 −
// 400) / 2 = 50. For 400×400 it is 200 high, so top is 100. For 0×10 it is empty, with top at 5.
TEST(OrbitMap, FrameFitsTwiceItsHeightAndMapsCornersAndCentre) {
  struct Case {
    double w, h;
    MapFrame expected;
  };
  for (const Case c : {Case{500, 200, {50, 0, 400, 200}}, Case{400, 400, {0, 100, 400, 200}},
                       Case{360, 180, {0, 0, 360, 180}}, Case{0, 10, {0, 5, 0, 0}}}) {
    const MapFrame f = FitMap(c.w, c.h);
    EXPECT_DOUBLE_EQ(f.left, c.expected.left) << c.w << "x" << c.h;
    EXPECT_DOUBLE_EQ(f.top, c.expected.top) << c.w << "x" << c.h;
    EXPECT_DOUBLE_EQ(f.width, c.expected.width) << c.w << "x" << c.h;
    EXPECT_DOUBLE_EQ(f.height, c.expected.height) << c.w << "x" << c.h;
  }
  // ToPlot sends longitude −180…180 across the width and latitude 90…−90 down the height. (45, 90)
  // gives x = 10 + 270/360·400 = 310 and y = 20 + 45/180·200 = 70.
  const MapFrame f{10, 20, 400, 200};
  struct Place {
    GroundPoint g;
    PlotPoint p;
  };
  // Longitude 270 is not wrapped: it lands at x = 510, right of the frame, which Contains reports
  // as outside.
  for (const Place c : {Place{{90, -180}, {10, 20}}, Place{{-90, 180}, {410, 220}}, Place{{0, 0}, {210, 120}},
                        Place{{45, 90}, {310, 70}}, Place{{0, 270}, {510, 120}}}) {
    const PlotPoint p = f.ToPlot(c.g);
    EXPECT_DOUBLE_EQ(p.x, c.p.x) << c.g.latitude << ", " << c.g.longitude;
    EXPECT_DOUBLE_EQ(p.y, c.p.y) << c.g.latitude << ", " << c.g.longitude;
    const GroundPoint back = f.ToGround(p);
    EXPECT_NEAR(back.latitude, c.g.latitude, 1e-12);
    EXPECT_NEAR(back.longitude, c.g.longitude, 1e-12);
  }
  // The top-left corner counts as inside.
  EXPECT_TRUE(f.Contains({10, 20}));
  EXPECT_FALSE(f.Contains({510, 120}));
}

TEST(OrbitMap, LinesOverTheAntimeridianStayWholeAndAreDrawnWhereTheyShow) {
  std::vector<GroundPoint> line{{10, 170}, {11, 179}, {12, -172}, {13, -160}};
  // Each point is moved by whole turns to lie within 180 degrees of the one before. From 179, -172
  // is a step of -351, so it becomes 188, and -160 then becomes 200.
  UnwrapLongitudes(line);
  EXPECT_DOUBLE_EQ(line[2].longitude, 188);
  EXPECT_DOUBLE_EQ(line[3].longitude, 200);
  // Each shift, added to every longitude, places a copy overlapping the map. Here 0 shows
  // 170..180, and -360 shows -190..-160, of which -180..-160 is on the map.
  EXPECT_EQ(WrapShifts(line), (std::vector<double>{-360, 0}));
  // Westward too, and across it more than once (two orbits of a retrograde
  // satellite run some 770 degrees).
  std::vector<GroundPoint> west{{0, -170}, {0, 175}, {0, 10}, {0, -100}, {0, 150}, {0, -50}};
  // The unwrapped longitudes run -170, -185, -350, -460, -570, -410, so the span -570..-170 needs
  // copies at 0, 360 and 720.
  UnwrapLongitudes(west);
  EXPECT_DOUBLE_EQ(west[1].longitude, -185);
  EXPECT_DOUBLE_EQ(west[5].longitude, -410);
  EXPECT_EQ(WrapShifts(west), (std::vector<double>{0, 360, 720}));

  struct Case {
    double lo, hi;
    std::vector<double> shifts;
  };
  // A copy that only touches an edge gets no shift: 170..180 has no -360 copy, 180..200 has no 0
  // copy, and -180..180 needs 0 alone.
  for (const Case& c : {Case{-10, 10, {0}}, Case{-900, -130, {0, 360, 720}}, Case{-900, -181, {360, 720}}, Case{170, 180, {0}},
                        Case{180, 200, {-360}}, Case{-170, 190, {-360, 0}}, Case{-180, 180, {0}}}) {
    const std::vector<GroundPoint> span{{0, c.lo}, {0, c.hi}};
    EXPECT_EQ(WrapShifts(span), c.shifts) << c.lo << ".." << c.hi;
  }
  EXPECT_TRUE(WrapShifts({}).empty());
}

TEST(OrbitMap, GroundTrackFollowsTheTrackerAPointEveryStepAndOneAtTheEnd) {
  const orbit::Tracker tracker = NorvalaTracker();
  const double period = tracker.PeriodSeconds();
  const double t0 = test::kOrbitDay + 3600;
  const auto pieces = GroundTrack(tracker, t0 - period, t0 + period, 30);
  ASSERT_EQ(pieces.size(), 1u);
  const auto& track = pieces.front();
  // There is a point at start + 30·i for i from 0 to steps, then one more at the end time, which
  // is not on the 30 s grid.
  const auto steps = static_cast<std::size_t>(std::floor(2 * period / 30));
  ASSERT_EQ(track.size(), steps + 2) << "a point each 30 s and the last at the end";
  for (std::size_t i = 0; i < track.size(); ++i) {
    const double t = i <= steps ? t0 - period + 30.0 * static_cast<double>(i) : t0 + period;
    const orbit::Place p = tracker.PlaceAt(t).value();
    EXPECT_NEAR(track[i].latitude, p.ground.latitude_deg, 1e-9) << i;
    // Track longitudes are unwrapped, so they are wrapped back before comparing them with the
    // tracker's.
    EXPECT_NEAR(Wrapped(track[i].longitude), p.ground.longitude_deg, 1e-9) << i;
    // The first point has no predecessor, and the step to the final point is shorter than 30 s, so
    // neither is checked for distance.
    if (i > 0 && i <= steps) {
      EXPECT_LT(std::fabs(track[i].longitude - track[i - 1].longitude), 180.0);
      // About 7 km/s over the ground: some 1.9 degrees in 30 s.
      EXPECT_NEAR(Distance(track[i - 1], track[i]), 1.9, 0.2) << i;
    }
  }
  // Westward round the Earth twice: the unwrapped longitudes span two turns.
  EXPECT_LT(track.back().longitude - track.front().longitude, -700);

  // An end before the start gives no track, and so does a step of zero.
  EXPECT_TRUE(GroundTrack(tracker, t0, t0 - 1, 30).empty());
  EXPECT_TRUE(GroundTrack(tracker, t0, t0 + 60, 0).empty());
}

TEST(OrbitMap, GroundTrackEndsWhereThePropagatorFails) {
  // 28872 of the published verification set decays 55 minutes after its epoch.
  const std::string text = test::ReadFile(std::string(NORVALA_TEST_DATA_DIR) + "/SGP4-VER.TLE");
  // The set's first line is found by its line number and catalogue number; each line is taken as
  // its 69 characters.
  const auto at = text.find("\n1 28872U");
  ASSERT_NE(at, std::string::npos);
  // The second line is searched for from the first one onward, so it belongs to the same
  // satellite.
  const std::string lines = text.substr(at + 1, 69) + "\n" + text.substr(text.find("\n2 28872 ", at) + 1, 69) + "\n";
  const orbit::Tracker tracker = std::move(orbit::Tracker::Create(orbit::OnlyElementSet(lines).value(), {})).value();
  // The element set's epoch, in days, is turned into the Unix seconds the tracker is asked at.
  const double epoch = tracker.Elements().epoch_days_since_j2000 * 86400.0 + 946728000.0;
  // Its perigee lies below the ground from 52 to 69 minutes: two pieces.
  const auto pieces = GroundTrack(tracker, epoch - 600, epoch + 5400, 60);
  ASSERT_EQ(pieces.size(), 2u);
  std::vector<double> placed;
  // The same 60 s samples as the track, keeping those the propagator can place; the two pieces
  // together must hold exactly these.
  for (double t = epoch - 600; t <= epoch + 5400; t += 60) {
    if (tracker.PlaceAt(t).ok()) placed.push_back(t);
  }
  ASSERT_EQ(pieces[0].size() + pieces[1].size(), placed.size());
  ASSERT_GT(pieces[0].size(), 50u);
  ASSERT_GT(pieces[1].size(), 10u);
  // In placed, index pieces[0].size() − 1 is the first piece's last point, and the next index is
  // the second piece's first.
  const orbit::Place lastBefore = tracker.PlaceAt(placed[pieces[0].size() - 1]).value();
  const orbit::Place firstAfter = tracker.PlaceAt(placed[pieces[0].size()]).value();
  EXPECT_NEAR(pieces[0].back().latitude, lastBefore.ground.latitude_deg, 1e-9);
  EXPECT_NEAR(pieces[1].front().latitude, firstAfter.ground.latitude_deg, 1e-9);
  EXPECT_FALSE(tracker.PlaceAt(placed[pieces[0].size() - 1] + 60).ok()) << "the gap is where it failed";
}

// Each edge point sees the satellite on its horizon, by the look angles the
// passes are found with.
TEST(OrbitMap, FootprintEdgeSeesTheSatelliteOnTheHorizon) {
  struct Case {
    const char* what;
    orbit::Geodetic satellite;
    int pole;
    // Taking R near 6378 km, h = 500 gives 6378/6878 ≈ 0.927, whose arccosine is about 22 degrees.
    double sphereRadius;  // acos(R / (R + h)), degrees
  };
  for (const Case& c : {Case{"over the equator", {0, 0, 500}, 0, 21.99},
                        Case{"over the antimeridian", {60, 179.5, 800}, 0, 27.25},
                        Case{"round the north pole", {80, -30, 800}, 1, 27.25},
                        Case{"round the south pole", {-82, 100, 600}, -1, 23.98}}) {
    SCOPED_TRACE(c.what);
    const Footprint f = FootprintOf(c.satellite, 72);
    // 72 segments give 73 points, the last closing on the first. A ring round a pole ends a full
    // turn from where it began.
    ASSERT_EQ(f.ring.size(), 73u);
    EXPECT_EQ(f.pole, c.pole);
    EXPECT_DOUBLE_EQ(f.ring.front().latitude, f.ring.back().latitude);
    EXPECT_NEAR(Wrapped(f.ring.front().longitude), Wrapped(f.ring.back().longitude), 1e-9);
    EXPECT_NEAR(std::fabs(f.ring.back().longitude - f.ring.front().longitude), c.pole != 0 ? 360.0 : 0.0, 1e-9);
    // The satellite as an Earth-fixed point built from its geodetic place, so that Look can take
    // it as it does in the pass search.
    const orbit::EarthFixed sat{orbit::GeodeticToEarthFixed(c.satellite), {}};
    const GroundPoint sub{c.satellite.latitude_deg, c.satellite.longitude_deg};
    for (std::size_t i = 0; i < f.ring.size(); ++i) {
      const GroundPoint p = f.ring[i];
      EXPECT_NEAR(orbit::Look({p.latitude, p.longitude, 0}, sat).elevation_deg, 0.0, 1e-3) << i;
      // The ellipsoid moves the edge by a few tenths of a degree at most.
      EXPECT_NEAR(Distance(sub, p), c.sphereRadius, 0.3) << i;
      if (i > 0) {
        // Neighbours stay within 180 degrees, so the ring is unwrapped, even over the antimeridian
        // at 179.5.
        EXPECT_LT(std::fabs(p.longitude - f.ring[i - 1].longitude), 180.0) << i;
      }
    }
    // Filled, the area holds the sub-satellite point (on the map, at one of
    // its shifts) and the pole it goes round.
    const std::vector<GroundPoint> area = FootprintArea(f);
    bool holdsSub = false;
    // Inside sees no wrapping, so moving the point by minus a shift is the same as testing it
    // against the copy drawn at that shift.
    for (const double shift : WrapShifts(area)) holdsSub |= Inside(area, {sub.latitude, sub.longitude - shift});
    EXPECT_TRUE(holdsSub);
    if (c.pole != 0) {
      // A polar area must cover the whole top or bottom of the map, so latitude 89.9 is tested at
      // longitudes across it.
      for (const double lon : {-179.0, -90.0, 0.0, 90.0, 179.0}) {
        bool holdsPole = false;
        for (const double shift : WrapShifts(area)) holdsPole |= Inside(area, {c.pole * 89.9, lon - shift});
        EXPECT_TRUE(holdsPole) << lon;
      }
    }
  }
  // A negative height puts the satellite below the ground.
  EXPECT_TRUE(FootprintOf({0, 0, -5}).ring.empty()) << "no footprint below the ground";
}

// The Sun's elevation seen from a ground point: the Sun a point a long way
// off in the Earth-fixed frame, looked at as the passes look at a satellite.
double SunElevation(GroundPoint p, double unix) {
  const double days = orbit::DaysSinceJ2000FromUnix(unix);
  // The Sun placed about one astronomical unit away, in kilometres, along its direction at that
  // moment.
  const orbit::Vec3 sun = 1.496e8 * orbit::SunDirection(days);
  // Turning the direction into the Earth-fixed frame at that time puts the Sun over the right
  // longitude.
  const orbit::EarthFixed far = orbit::TemeToEarthFixed(sun, {}, days);
  return orbit::Look({p.latitude, p.longitude, 0}, far).elevation_deg;
}

TEST(OrbitMap, TerminatorLiesWhereTheSunIsOnTheHorizonAndNightIsTheDarkSide) {
  struct Case {
    const char* what;
    double unix;
    double subsolarLat, subsolarLon;  // hand-worked: declination, and noon's longitude
    double darkPole;
  };
  for (const Case& c : {
           // 2024-06-20 20:51 UTC, the June solstice: solar noon some 132.75 degrees west.
           Case{"June solstice", 1718916660.0, 23.44, -132.75, -90},
           // 2024-12-21 09:20 UTC, the December solstice: noon near 40 degrees east.
           Case{"December solstice", 1734772800.0, -23.44, 39.6, 90},
       }) {
    SCOPED_TRACE(c.what);
    // At a 2-degree step, -180 to 180 gives 360/2 + 1 = 181 points.
    const Terminator t = TerminatorAt(c.unix, 2);
    EXPECT_NEAR(t.subsolar.latitude, c.subsolarLat, 0.05);
    EXPECT_NEAR(t.subsolar.longitude, c.subsolarLon, 1.0);
    // The subsolar point should see the Sun overhead.
    EXPECT_NEAR(SunElevation(t.subsolar, c.unix), 90.0, 0.3);
    ASSERT_EQ(t.line.size(), 181u);
    EXPECT_DOUBLE_EQ(t.line.front().longitude, -180);
    EXPECT_DOUBLE_EQ(t.line.back().longitude, 180);
    for (const GroundPoint& p : t.line) {
      // A sphere's line against the ellipsoid's normal: within 0.25 degrees.
      EXPECT_NEAR(SunElevation(p, c.unix), 0.0, 0.25) << p.latitude << ", " << p.longitude;
    }
    // The night side holds the antisolar point and the pole in darkness,
    // not the subsolar point or the lit pole.
    const GroundPoint antisolar{-t.subsolar.latitude, Wrapped(t.subsolar.longitude + 180)};
    EXPECT_TRUE(Inside(t.night, antisolar));
    EXPECT_FALSE(Inside(t.night, t.subsolar));
    // Latitude 0.99·90 = 89.1 lies well inside the dark polar cap.
    EXPECT_TRUE(Inside(t.night, {c.darkPole * 0.99, 10}));
    EXPECT_FALSE(Inside(t.night, {-c.darkPole * 0.99, 10}));
    // Away from the line, inside the night area is where the Sun is down.
    for (double lat = -85; lat <= 85; lat += 17) {
      for (double lon = -175; lon <= 175; lon += 25) {
        const double sun = SunElevation({lat, lon}, c.unix);
        // Points within 1 degree of the horizon are skipped, because the line may be off by up to
        // 0.25 degrees.
        if (std::fabs(sun) < 1) continue;
        EXPECT_EQ(Inside(t.night, {lat, lon}), sun < 0) << lat << ", " << lon;
      }
    }
  }
}

TEST(OrbitMap, NearestPointWithinTheRadiusLastOfEquals) {
  const std::vector<PlotPoint> points{{10, 10}, {20, 10}, {20, 10}, {40, 40}};
  struct Case {
    PlotPoint at;
    double radius;
    std::optional<std::size_t> expected;
  };
  // At (19, 10), points 1 and 2 are both 1 away and the later one wins. At (15.1, 10), point 0 is
  // 5.1 away against 4.9 for 2. (40, 45) lies exactly at the radius and still counts.
  for (const Case& c : {Case{{11, 10}, 5, 0u}, Case{{19, 10}, 5, 2u}, Case{{15.1, 10}, 5, 2u}, Case{{30, 25}, 5, {}},
                        Case{{40, 45}, 5, 3u}, Case{{40, 45.1}, 5, {}}}) {
    EXPECT_EQ(NearestWithin(points, c.at, c.radius), c.expected) << c.at.x << ", " << c.at.y;
  }
  EXPECT_EQ(NearestWithin({}, {0, 0}, 100), std::nullopt);
}

TEST(OrbitMap, SkyPlotHasNorthUpEastRightAndTheZenithInTheMiddle) {
  // The sky frame holds a centre at (100, 100) and a horizon radius of 90. Distance from the
  // centre is 90·(90 − el)/90, north is up and azimuth runs clockwise. So (180, 45) lies 45 below
  // the centre, and (45, 30) lies 60 out on the diagonal.
  const SkyFrame sky{100, 100, 90};
  struct Case {
    double az, el;
    PlotPoint p;
  };
  // An elevation of -5 is drawn on the horizon ring, not beyond it, and at the zenith the azimuth
  // makes no difference.
  for (const Case& c : {Case{0, 0, {100, 10}}, Case{90, 0, {190, 100}}, Case{180, 45, {100, 145}},
                        Case{270, -5, {10, 100}}, Case{123, 90, {100, 100}}, Case{45, 30, {100 + 60 * std::sqrt(0.5), 100 - 60 * std::sqrt(0.5)}}}) {
    const PlotPoint p = sky.ToPlot(c.az, c.el);
    EXPECT_NEAR(p.x, c.p.x, 1e-9) << c.az << "/" << c.el;
    EXPECT_NEAR(p.y, c.p.y, 1e-9) << c.az << "/" << c.el;
  }
}

TEST(OrbitMap, LookPathRunsThroughAPassFromHorizonToHorizon) {
  const orbit::Tracker tracker = NorvalaTracker(orbit::StationPlace{{49.87, 8.65, 0.1}, 0.0});
  const auto passes = tracker.Passes(test::kOrbitDay, test::kOrbitDay + 86400);
  ASSERT_FALSE(passes.empty());
  const orbit::Pass& p = passes.front();
  // Samples every 10 s, from AOS to LOS, with both ends included.
  const auto path = LookPath(tracker, p.aos, p.los, 10);
  ASSERT_GE(path.size(), 3u);
  EXPECT_DOUBLE_EQ(path.front().time, p.aos);
  EXPECT_DOUBLE_EQ(path.back().time, p.los);
  EXPECT_NEAR(path.front().elevation, 0.0, 0.01);
  EXPECT_NEAR(path.front().azimuth, p.aos_azimuth_deg, 1e-9);
  EXPECT_NEAR(path.back().azimuth, p.los_azimuth_deg, 1e-9);
  // No sample may rise above the pass's own highest elevation.
  for (const LookSample& s : path) EXPECT_LE(s.elevation, p.max_elevation_deg + 1e-9);
  EXPECT_TRUE(LookPath(NorvalaTracker(), p.aos, p.los, 10).empty()) << "no station, no look angles";
}

TEST(OrbitMap, SpansAndTheCountdownInWords) {
  struct Span {
    std::int64_t seconds;
    const char* text;
  };
  // Negative spans read as 0 s. Each form shows two units and drops the rest: 200000 s is 2 days
  // (172800 s) plus 27200 s, which is 7 h 33 min 20 s, so it reads "2 d 07 h".
  for (const Span& c : {Span{-5, "0 s"}, Span{0, "0 s"}, Span{59, "59 s"}, Span{60, "1 min 00 s"},
                        Span{605, "10 min 05 s"}, Span{3599, "59 min 59 s"}, Span{3600, "1 h 00 min"},
                        Span{86399, "23 h 59 min"}, Span{86400, "1 d 00 h"}, Span{200000, "2 d 07 h"}}) {
    EXPECT_EQ(SpanText(c.seconds), c.text) << c.seconds;
  }

  std::vector<orbit::Pass> passes(2);
  passes[0].aos = 1000;
  passes[0].los = 1600;
  passes[1].aos = 6900;
  passes[1].los = 7400;
  struct Now {
    double now;
    std::optional<std::size_t> pass;
    std::size_t begun;
    const char* text;
  };
  // What is left is rounded up: 0.8 s and 0.5 s both read "1 s". At exactly AOS the pass is
  // current and counts to LOS. At exactly LOS it is over, so 1600 counts the 5300 s to the next
  // AOS, "1 h 28 min".
  for (const Now& c : {Now{0, 0u, 0, "AOS in 16 min 40 s"}, Now{999.2, 0u, 0, "AOS in 1 s"},
                       Now{1000, 0u, 0, "LOS in 10 min 00 s"}, Now{1599.5, 0u, 0, "LOS in 1 s"},
                       Now{1600, 1u, 0, "AOS in 1 h 28 min"}, Now{6900, 1u, 1, "LOS in 8 min 20 s"},
                       Now{7400, {}, 1, ""}}) {
    // After the last LOS there is no current or next pass, but the last pass begun is still pass
    // 1.
    EXPECT_EQ(CurrentOrNextPass(passes, c.now), c.pass) << c.now;
    EXPECT_EQ(LastBegunOrNextPass(passes, c.now), c.begun) << c.now;
    EXPECT_EQ(PassCountdownText(passes, c.now), c.text) << c.now;
  }
  EXPECT_EQ(LastBegunOrNextPass({}, 0), std::nullopt);
  EXPECT_EQ(PassCountdownText({}, 0), "");
}

TEST(OrbitMap, RampRisesInLightnessFromEndToEnd) {
  // Relative luminance, with the Rec. 709 weights.
  const auto luminance = [](RampRgb c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; };
  double last = -1;
  // 201 evenly spaced values from 0 to 1, each strictly lighter than the one before.
  for (int i = 0; i <= 200; ++i) {
    const double now = luminance(RampColour(i / 200.0));
    EXPECT_GT(now, last) << i;
    last = now;
  }
  const RampRgb low = RampColour(0);
  const RampRgb high = RampColour(1);
  EXPECT_GT(luminance(high) - luminance(low), 150);
  // Values below 0, and NaN, give the low end's colour.
  for (const double outside : {-3.0, std::nan("")}) {
    const RampRgb c = RampColour(outside);
    EXPECT_EQ(std::tie(c.r, c.g, c.b), std::tie(low.r, low.g, low.b)) << outside;
  }
  // Values above 1 give the high end's colour.
  const RampRgb past = RampColour(7);
  EXPECT_EQ(std::tie(past.r, past.g, past.b), std::tie(high.r, high.g, high.b));
}

}  // namespace
}  // namespace norvala
