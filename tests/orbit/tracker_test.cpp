// Places and passes of one satellite over one station, checked against a
// brute-force walk over the same propagator second by second, and the
// station file's orbit keys.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "orbit/element_set.h"
#include "orbit/station.h"
#include "orbit/tracker.h"

namespace norvala::orbit {
namespace {

// The ISS on 2008-09-20, a set printed in many textbooks and tutorials.
constexpr char kIss[] =
    "ISS (ZARYA)\n"
    "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927\n"
    "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537\n";
// 2008-09-20 12:00 UTC, near the set's epoch.
constexpr double kStart = 1221912000.0;

Tracker MakeTracker(double lat, double lon, double min_elevation) {
  const Result<ElementSet> set = OnlyElementSet(kIss);
  EXPECT_TRUE(set.ok()) << set.error();
  StationPlace station;
  station.where = {lat, lon, 0.1};
  station.min_elevation_deg = min_elevation;
  Result<Tracker> t = Tracker::Create(set.value(), station);
  EXPECT_TRUE(t.ok());
  return std::move(t).value();
}

TEST(Tracker, PassesMatchASecondBySecondWalk) {
  struct Case {
    const char* where;
    double lat, lon, min_elevation;
  };
  for (const Case c : {Case{"Darmstadt", 49.87, 8.65, 0.0}, Case{"Darmstadt at 10 degrees", 49.87, 8.65, 10.0},
                       Case{"Quito", -0.18, -78.47, 0.0}, Case{"near the inclination's edge", 51.0, -120.0, 5.0}}) {
    SCOPED_TRACE(c.where);
    const Tracker tracker = MakeTracker(c.lat, c.lon, c.min_elevation);
    const double end = kStart + 86400;
    const std::vector<Pass> passes = tracker.Passes(kStart, end);
    ASSERT_FALSE(passes.empty());
    // Every second above the minimum lies in a found pass, and every found
    // pass holds the seconds above it and no others.
    std::size_t in = 0;
    int seconds_above = 0;
    for (double t = kStart; t < end; t += 1.0) {
      const bool above = *tracker.ElevationAt(t) > c.min_elevation;
      while (in < passes.size() && passes[in].los < t) ++in;
      const bool inside = in < passes.size() && passes[in].aos <= t && t <= passes[in].los;
      if (above) ++seconds_above;
      ASSERT_EQ(above, inside) << "at " << t - kStart << " s";
    }
    EXPECT_GT(seconds_above, 0);
    for (const Pass& p : passes) {
      // The edges to within 0.1 s: above the minimum just inside, below just outside.
      EXPECT_LT(*tracker.ElevationAt(p.aos - 0.1), c.min_elevation);
      EXPECT_GT(*tracker.ElevationAt(p.aos + 0.1), c.min_elevation);
      EXPECT_GT(*tracker.ElevationAt(p.los - 0.1), c.min_elevation);
      EXPECT_LT(*tracker.ElevationAt(p.los + 0.1), c.min_elevation);
      EXPECT_GT(p.los - p.aos, 0);
      EXPECT_LT(p.los - p.aos, 20 * 60);
      // The highest elevation is at least every sampled one.
      for (double t = p.aos; t <= p.los; t += 0.5) EXPECT_LE(*tracker.ElevationAt(t), p.max_elevation_deg + 1e-6);
      EXPECT_NEAR(p.max_elevation_deg, *tracker.ElevationAt(p.max), 1e-9);
      EXPECT_NEAR(p.aos_azimuth_deg, tracker.PlaceAt(p.aos)->look->azimuth_deg, 1e-9);
    }
  }
}

TEST(Tracker, APassUnderWayAtTheStartComesFirstWithItsTrueAos) {
  const Tracker tracker = MakeTracker(49.87, 8.65, 0.0);
  const std::vector<Pass> day = tracker.Passes(kStart, kStart + 86400);
  ASSERT_GE(day.size(), 2u);
  const Pass& second = day[1];
  const double middle = (second.aos + second.los) / 2;
  const std::vector<Pass> from_middle = tracker.Passes(middle, kStart + 86400);
  ASSERT_FALSE(from_middle.empty());
  EXPECT_NEAR(from_middle[0].aos, second.aos, 0.02);
  EXPECT_NEAR(from_middle[0].los, second.los, 0.02);
  EXPECT_EQ(from_middle.size(), day.size() - 1);
  // A pass whose AOS falls at or after the end is not listed; one that
  // begins before it is, with its true LOS after the end.
  const std::vector<Pass> cut = tracker.Passes(kStart, middle);
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_NEAR(cut[1].los, second.los, 0.02);
  EXPECT_TRUE(tracker.Passes(second.aos + 1, second.aos + 1).empty());
}

TEST(Tracker, PlacesWithoutAStationHaveNoLookAngles) {
  const Result<ElementSet> set = OnlyElementSet(kIss);
  ASSERT_TRUE(set.ok());
  const Result<Tracker> tracker = Tracker::Create(set.value(), std::nullopt);
  ASSERT_TRUE(tracker.ok());
  const Result<Place> p = tracker->PlaceAt(kStart);
  ASSERT_TRUE(p.ok());
  EXPECT_FALSE(p->look.has_value());
  EXPECT_LE(std::fabs(p->ground.latitude_deg), 51.7);  // never past the inclination
  EXPECT_GT(p->ground.height_km, 300);
  EXPECT_LT(p->ground.height_km, 400);
  EXPECT_TRUE(tracker->Passes(kStart, kStart + 86400).empty());
  // Over a day in a low orbit about a third of the time is in the shadow.
  int sunlit = 0;
  for (int minute = 0; minute < 1440; ++minute) sunlit += tracker->PlaceAt(kStart + minute * 60.0)->sunlit ? 1 : 0;
  EXPECT_GT(sunlit, 1440 * 0.55);
  EXPECT_LT(sunlit, 1440 * 0.75);
}

TEST(Tracker, ASetNoOrbitAboveTheGroundCouldHaveIsRefused) {
  const std::string text = kIss;
  const std::size_t line2 = text.find("\n2 ") + 1;
  struct Case {
    const char* meanMotion;
    const char* refusal;  // "" when the set is taken
  };
  // 17.05 a day is at the surface: the propagator's first position there is
  // already below it.
  for (const Case c : {Case{"16.46015938", ""}, Case{"17.05000000", "give no position at their epoch"},
                       Case{"17.50000000", "below the Earth's surface"}, Case{"99.00000000", "below the Earth's surface"}}) {
    SCOPED_TRACE(c.meanMotion);
    std::string l2 = text.substr(line2, 69);
    l2.replace(52, 11, c.meanMotion);
    l2[68] = static_cast<char>('0' + ElementLineChecksum(l2));
    const Result<ElementSet> set = OnlyElementSet(text.substr(0, line2) + l2 + "\n");
    ASSERT_TRUE(set.ok()) << set.error();
    const Result<Tracker> t = Tracker::Create(set.value(), std::nullopt);
    EXPECT_EQ(t.ok(), std::string(c.refusal).empty());
    if (!t.ok()) {
      EXPECT_NE(t.error().find("satellite 25544"), std::string::npos) << t.error();
      EXPECT_NE(t.error().find(c.refusal), std::string::npos) << t.error();
    }
  }
}

TEST(Tracker, EpochAgeWarnsOnceWithTheLargestAge) {
  const Tracker tracker = MakeTracker(49.87, 8.65, 0.0);
  EpochAgeWatch watch;
  watch.See(tracker, kStart + 13 * 86400.0);
  EXPECT_FALSE(watch.Warning().has_value());
  EXPECT_EQ(watch.WarningText(), "");
  watch.See(tracker, kStart - 20 * 86400.0);
  watch.See(tracker, kStart + 15 * 86400.0);
  ASSERT_TRUE(watch.Warning().has_value());
  EXPECT_LT(*watch.Warning(), -19.5);
  EXPECT_NE(watch.WarningText().find("20.0 days before"), std::string::npos) << watch.WarningText();
  EXPECT_NE(watch.WarningText().find("25544"), std::string::npos);
}

TEST(StationFile, OrbitKeysReadWithinTheirRanges) {
  struct Case {
    const char* line;
    std::optional<double> altitude;
    std::optional<double> min_elevation;
    bool problem;
  };
  const Case cases[] = {
      {"altitude = 120.5", 120.5, {}, false},   {"altitude = -500", -500, {}, false},
      {"altitude = 10000", 10000, {}, false},   {"altitude = 10000.5", {}, {}, true},
      {"altitude = -501", {}, {}, true},        {"altitude = 1e3x", {}, {}, true},
      {"min_elevation = 5", {}, 5, false},      {"min_elevation = -90", {}, -90, false},
      {"min_elevation = 90.1", {}, {}, true},   {"min_elevation = nan", {}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const ParsedStation parsed = ParseStation(std::string("[station]\nlatitude = 10\nlongitude = 20\n") + c.line + "\n");
    EXPECT_EQ(parsed.station.altitude, c.altitude);
    EXPECT_EQ(parsed.station.minElevation, c.min_elevation);
    EXPECT_EQ(parsed.problems.empty(), !c.problem);
  }
  // Saved and read again, and turned into the place the look angles use.
  Station s = ParseStation("[station]\nlatitude = 10\nlongitude = 20\naltitude = 250\nmin_elevation = 7.5\n").station;
  const Station again = ParseStation(StationIniText(s)).station;
  EXPECT_EQ(again.altitude, 250);
  EXPECT_EQ(again.minElevation, 7.5);
  const std::optional<StationPlace> place = StationPlaceOf(again);
  ASSERT_TRUE(place.has_value());
  EXPECT_DOUBLE_EQ(place->where.height_km, 0.25);
  EXPECT_DOUBLE_EQ(place->min_elevation_deg, 7.5);
  EXPECT_DOUBLE_EQ(StationPlaceOf(again, 12.0)->min_elevation_deg, 12.0);
  s.longitude.reset();
  EXPECT_FALSE(StationPlaceOf(s).has_value());
}

}  // namespace
}  // namespace norvala::orbit
