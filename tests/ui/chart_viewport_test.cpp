// The value chart's zoom and pan, without a widget: ten rows (x from -0.5 to
// 9.5) and values the axis shows from 0 to 100.

#include <gtest/gtest.h>

#include "ui/tabs/chart_viewport.h"

namespace norvala {
namespace {

using Range = ChartViewport::Range;
constexpr int kRows = 10;

ChartViewport Fresh() {
  ChartViewport v;
  v.SetFullY({0, 100});
  return v;
}

TEST(ChartViewport, AViewIsNeverNarrowerThanTwoRowsNorOutsideThem) {
  const struct {
    const char* name;
    Range askedX;
    Range askedY;
    Range x;
    Range y;
    bool zoomed;
  } cases[] = {
      {"every row is no zoom", {-0.5, 9.5}, {0, 100}, {-0.5, 9.5}, {0, 100}, false},
      {"half a row widens to two", {3, 3.5}, {0, 100}, {2.25, 4.25}, {0, 100}, true},
      {"at the right end it moves back in", {9, 9.4}, {0, 100}, {7.5, 9.5}, {0, 100}, true},
      {"at the left end too", {-3, -2}, {0, 100}, {-0.5, 1.5}, {0, 100}, true},
      {"a y range of its own", {-0.5, 9.5}, {20, 40}, {-0.5, 9.5}, {20, 40}, true},
      {"an empty y range is none", {-0.5, 9.5}, {40, 40}, {-0.5, 9.5}, {0, 100}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChartViewport v = Fresh();
    v.SetView(kRows, c.askedX, c.askedY);
    EXPECT_EQ(v.X(kRows), c.x);
    EXPECT_EQ(v.Y(), c.y);
    EXPECT_EQ(v.Zoomed(), c.zoomed);
  }
}

TEST(ChartViewport, ZoomingAboutAPlaceKeepsThatPlaceWhereItWas) {
  const struct {
    double factor;
    double at;
    Range x;
  } cases[] = {
      {2, 0.5, {2, 7}},        // about the middle row
      {2, 0, {-0.5, 4.5}},     // about the left edge
      {2, -3, {-0.5, 4.5}},    // a pointer left of the plot counts as its edge
      {4, 1, {7, 9.5}},        // about the right edge
      {0.5, 0.5, {-0.5, 9.5}}, // out past every row: no zoom
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.factor << " at " << c.at);
    ChartViewport v = Fresh();
    v.ZoomAt(kRows, c.factor, c.at);
    EXPECT_EQ(v.X(kRows), c.x);
    EXPECT_EQ(v.Y(), (Range{0, 100}));
  }
}

TEST(ChartViewport, ARectangleAPanAndAResetMoveWhatIsShown) {
  ChartViewport v = Fresh();
  EXPECT_FALSE(v.Pan(kRows, 0.2, 0.2)) << "nothing zoomed, nothing to move";
  EXPECT_FALSE(v.Reset());

  v.ZoomTo(kRows, 0.25, 0.75, 0.1, 0.6);
  EXPECT_EQ(v.X(kRows), (Range{2, 7}));
  EXPECT_EQ(v.Y(), (Range{40, 90}));
  EXPECT_EQ(v.ChosenY(), (Range{40, 90}));

  // A drag to the right shows earlier rows; a drag down shows higher values.
  EXPECT_TRUE(v.Pan(kRows, 0.2, 0.1));
  EXPECT_EQ(v.X(kRows), (Range{1, 6}));
  EXPECT_EQ(v.Y(), (Range{45, 95}));
  // The rows stop a pan; the values do not.
  EXPECT_TRUE(v.Pan(kRows, -10, 0));
  EXPECT_EQ(v.X(kRows), (Range{4.5, 9.5}));

  EXPECT_TRUE(v.Reset());
  EXPECT_FALSE(v.Zoomed());
  EXPECT_EQ(v.X(kRows), (Range{-0.5, 9.5}));
  EXPECT_EQ(v.Y(), (Range{0, 100}));
}

TEST(ChartViewport, TheRowUnderAPlaceIsTheNearestOneOrNone) {
  const ChartViewport v = Fresh();
  const struct {
    int rows;
    double at;
    int row;
  } cases[] = {
      {kRows, 0.01, 0}, {kRows, 0.5, 5}, {kRows, 0.999, 9},
      {kRows, 0, -1},   // exactly between no row and row 0: rounds away
      {kRows, 1, -1},   // the same at the right end
      {0, 0.5, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " rows at " << c.at);
    EXPECT_EQ(v.RowAt(c.rows, c.at), c.row);
  }
}


// Rows arriving while a live session or a replay runs: a zoom on the newest
// row slides with it, any other stays on its rows; a y zoom stays as it is.
TEST(ChartViewport, AZoomOnTheNewestRowSlidesWithItAndAnyOtherStays) {
  const struct {
    const char* name;
    int before;
    Range zoom;
    int arrived;
    int dropped;
    Range x;
    bool zoomed;
  } cases[] = {
      {"no zoom shows every row", 10, {-0.5, 9.5}, 5, 0, {-0.5, 14.5}, false},
      {"on the newest row it slides", 10, {5.5, 9.5}, 5, 0, {10.5, 14.5}, true},
      {"the newest row's middle in sight counts as on it", 10, {5.2, 9.2}, 5, 0, {10.5, 14.5}, true},
      {"elsewhere it stays", 10, {1.5, 4.5}, 5, 0, {1.5, 4.5}, true},
      {"short of the newest row's middle it stays", 10, {4.5, 8.9}, 5, 0, {4.5, 8.9}, true},
      {"nothing new, nothing moves", 10, {5.5, 9.5}, 0, 0, {5.5, 9.5}, true},
      {"the newest of a full store, the oldest dropped", 500, {449.5, 499.5}, 10, 10, {449.5, 499.5}, true},
      {"elsewhere in a full store it keeps its rows", 500, {99.5, 149.5}, 10, 10, {89.5, 139.5}, true},
      {"its rows dropped, it stays at the oldest kept", 500, {-0.5, 49.5}, 100, 100, {-0.5, 49.5}, true},
      {"one row more than two, on the newest", 3, {0.5, 2.5}, 1, 0, {1.5, 3.5}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChartViewport v = Fresh();
    v.SetView(c.before, c.zoom, {20, 40});
    const int rows = c.before + c.arrived - c.dropped;
    v.RowsMoved(rows, c.arrived, c.dropped);
    EXPECT_EQ(v.X(rows), c.x);
    EXPECT_EQ(v.Y(), (Range{20, 40})) << "the chosen values stay";
    EXPECT_EQ(v.X(rows) != ChartViewport::FullX(rows), c.zoomed);
  }
}

}  // namespace
}  // namespace norvala
