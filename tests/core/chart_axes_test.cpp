// The value chart's arithmetic without a window: padded ranges and limits,
// nice ticks and their text, which rows are labelled, and the CSV.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/view/chart_axes.h"

namespace norvala {
namespace {

TEST(ChartAxesTest, ValuesAreShownFromZeroForBarsAndWithRoomForALine) {
  struct Case {
    std::vector<double> values, limits;
    bool bars;
    AxisRange shown;
  };
  const Case cases[] = {
      {{3, 7, 5}, {}, true, {0, 7}},                // bars grow from zero
      {{-5, -2}, {}, true, {-5, 0}},
      {{0, 0}, {}, true, {-1, 1}},                  // one value at zero: a unit around it
      {{4, 4}, {}, false, {3.6, 4.4}},              // one value: a tenth of it around it
      {{2, 12}, {}, false, {1.5, 12.5}},            // a line: 5 % above and below
      {{2, 12}, {1, 0, 20, 14}, false, {0.35, 14.65}},  // the nearest limit on each side
      {{2, 12}, {5, 9}, false, {1.5, 12.5}},        // limits among the values change nothing
      {{2, 12}, {-8}, true, {-8, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.values.front() << ".." << c.values.back() << (c.bars ? " bars" : " line"));
    const auto [lo, hi] = ValuesAndNearestLimits(c.values, c.limits);
    const auto [padLo, padHi] = PaddedRange(lo, hi, c.bars);
    EXPECT_DOUBLE_EQ(padLo, c.shown.first);
    EXPECT_DOUBLE_EQ(padHi, c.shown.second);
  }
}

TEST(ChartAxesTest, NiceNumbersWidenARangeToWholeStepsOfOneTwoOrFive) {
  struct Case {
    double lo, hi;
    NiceScale nice;
  };
  const Case cases[] = {
      {0, 7, {0, 8, 5}},                  // step 2
      {-5.25, 105.25, {-50, 150, 5}},     // step 50
      {0.001, 0.0042, {0.001, 0.005, 5}},  // step 0.001
      {3.5, 4.5, {3.4, 4.6, 7}},          // step 0.2
      {-1, 1, {-1, 1, 5}},                // step 0.5
      {1e6, 9e8, {0, 1e9, 6}},            // step 2e8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi);
    const NiceScale nice = NiceNumbers(c.lo, c.hi);
    EXPECT_NEAR(nice.min, c.nice.min, 1e-12 * std::abs(c.nice.max - c.nice.min));
    EXPECT_NEAR(nice.max, c.nice.max, 1e-12 * std::abs(c.nice.max - c.nice.min));
    EXPECT_EQ(nice.ticks, c.nice.ticks);
  }
}

TEST(ChartAxesTest, AxisNumbersAreEnglishGroupedAndNeverMinusZero) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {800000000, 0, "800,000,000"}, {1234.5, 1, "1,234.5"},     {-1234567.891, 2, "-1,234,567.89"},
      {999, 0, "999"},               {-100, 0, "-100"},          {1000, 0, "1,000"},
      {-0.001, 2, "0.00"},           {-0.004, 2, "0.00"},        {-0.006, 2, "-0.01"},
      {0.25, 3, "0.250"},            {-123456.0, 6, "-123,456.000000"},
      // Half way between two: away from zero.
      {-5.25, 1, "-5.3"},            {0.125, 2, "0.13"},         {2.5, 0, "3"},   {999.5, 0, "1,000"},
      {-99.95, 1, "-100.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(AxisNumber(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
}

TEST(ChartAxesTest, AValueAxisLabelsItsTicksWithTheDecimalsTheirStepNeeds) {
  struct Case {
    double lo, hi;
    bool niceEnds;
    double from, to;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {0, 7, true, 0, 8, {"0", "2", "4", "6", "8"}},
      {3.5, 4.5, true, 3.4, 4.6, {"3.4", "3.6", "3.8", "4.0", "4.2", "4.4", "4.6"}},
      {1e6, 9e8, true, 0, 1e9, {"0", "200,000,000", "400,000,000", "600,000,000", "800,000,000", "1,000,000,000"}},
      // A zoomed view: exactly the range, with the ticks inside it.
      {0.3, 6.5, false, 0.3, 6.5, {"2", "4", "6"}},
      {-0.75, 0.75, false, -0.75, 0.75, {"-0.5", "0.0", "0.5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi);
    const ValueAxisScale scale = ValueAxisFor(c.lo, c.hi, c.niceEnds);
    EXPECT_NEAR(scale.from, c.from, 1e-9);
    EXPECT_NEAR(scale.to, c.to, 1e-9);
    std::vector<std::string> labels;
    for (const AxisTick& tick : scale.ticks) labels.push_back(tick.label);
    EXPECT_EQ(labels, c.labels);
  }
}

TEST(ChartAxesTest, LabelsAreThinnedEvenlyAndNeverRepeated) {
  struct Case {
    const char* name;
    std::vector<std::string> labels;
    AxisRange x;
    int maxLabels;
    std::vector<int> rows;
  };
  const std::vector<std::string> ten{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  const Case cases[] = {
      {"all fit", {"10:00", "10:01", "10:02"}, {-0.5, 2.5}, 10, {0, 1, 2}},
      {"a shared label once", {"a", "a", "b", "b", "c", "c"}, {-0.5, 5.5}, 10, {0, 2, 4}},
      {"thinned to at most three", ten, {-0.5, 9.5}, 3, {0, 4, 8}},
      {"empty labels never", {"", "x", "", "y"}, {-0.5, 3.5}, 10, {1, 3}},
      {"a zoomed window of rows", ten, {2.5, 7.5}, 2, {3, 6}},
      {"a label seen before gives way to the next new one", {"a", "b", "a", "c", "a", "d"}, {-0.5, 5.5}, 3, {0, 3, 5}},
      // A zoom reaching past the rows there are: spaced by the range's width.
      {"a range twice as wide as the rows", ten, {-0.5, 19.5}, 5, {0, 4, 8}},
      {"a range beyond every row", ten, {11.5, 43.5}, 10, {}},
      {"a range past both ends", ten, {-20.5, 19.5}, 10, {0, 4, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LabelledRows(c.labels, c.x, c.maxLabels), c.rows);
  }
}

// Labels of a chart as wide as its axis allows never overlap, whatever part
// of the rows (or beyond them) the axis shows: two labelled rows lie at least
// a label and its gap apart on the plot.
TEST(ChartAxesTest, LabelsNeverOverlapWhateverTheRangeShows) {
  constexpr int kChartWidth = 760;
  constexpr int kWidest = 40;
  const int maxLabels = MaxAxisLabels(kChartWidth, 0, kWidest);
  std::vector<std::string> labels;
  for (int i = 0; i < 48; ++i) labels.push_back("09:" + std::to_string(10 + i));
  for (const AxisRange& x : {AxisRange{-0.5, 47.5}, AxisRange{11.5, 43.5}, AxisRange{-0.5, 499.5}, AxisRange{30.5, 32.5},
                            AxisRange{40.5, 90.5}, AxisRange{-0.5, 8.5}}) {
    SCOPED_TRACE(testing::Message() << x.first << " to " << x.second);
    const std::vector<int> rows = LabelledRows(labels, x, maxLabels);
    const double pixelsPerRow = (kChartWidth - kYAxisRoom) / (x.second - x.first);
    for (std::size_t i = 1; i < rows.size(); ++i) {
      EXPECT_GE((rows[i] - rows[i - 1]) * pixelsPerRow, kWidest + kLabelGap) << rows[i - 1] << " and " << rows[i];
    }
  }
}

TEST(ChartAxesTest, AsManyLabelsAsTheWidthHoldsAndNoneUnderTheCornerWidget) {
  EXPECT_EQ(MaxAxisLabels(760, 0, 40), 13);  // 700 px for labels of 40 + 12
  EXPECT_EQ(MaxAxisLabels(760, 30, 40), 12);
  EXPECT_EQ(MaxAxisLabels(100, 0, 40), 2);   // two at least
  EXPECT_EQ(MaxAxisLabels(760, 0, 0), 53);   // an empty label counts one pixel

  struct Case {
    const char* name;
    std::vector<int> rows, widths;
    int reserve;
    std::vector<int> kept;
  };
  // 400 px wide, rows -0.5..9.5: the plot runs from 60 to 400 - 8 - half the last label.
  const Case cases[] = {
      {"no reserve keeps all", {0, 5, 9}, {30, 30, 30}, 0, {0, 5, 9}},
      {"the last label would reach under it", {0, 5, 9}, {30, 30, 30}, 50, {0, 5}},
      {"a wide middle label too", {0, 5, 9}, {30, 240, 30}, 50, {0}},
      {"nothing labelled", {}, {}, 50, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LabelsClearOfReserve(c.rows, c.widths, {-0.5, 9.5}, 400, c.reserve), c.kept);
  }
}

TEST(ChartAxesTest, CsvNumbersKeepFifteenDigits) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::pair<double, const char*> cases[] = {
      {0.1, "0.1"},     {1.0 / 3, "0.333333333333333"}, {1e20, "1e+20"}, {1e-5, "1e-05"},
      {-2.5, "-2.5"},   {123456789012345678.0, "1.23456789012346e+17"},  {0, "0"},
      {inf, "inf"},     {-inf, "-inf"}, {std::nan(""), "nan"}, {-std::nan(""), "nan"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(ChartNumber(value), text) << value;
}

TEST(ChartAxesTest, CsvHeadersNameTheColumnsTheRowsHave) {
  struct Case {
    const char* name;
    std::vector<ChartCsvRow> rows;
    std::string valueName, overlayName, csv;
  };
  const Case cases[] = {
      {"labels, the value unnamed", {{0, "", "10:23", 1.5, std::nullopt}}, "", "", "label,value\n10:23,1.5\n"},
      {"records among unnumbered rows",
       {{0, "", "x", 1, std::nullopt}, {7, "t, 7", "y", 2, 3.0}},
       "+5V", "",
       "record,time,'+5V\n0,,1\n7,\"t, 7\",2\n"},
      {"a named overlay: an empty cell where a row has none",
       {{1, "t1", "", 1, std::nullopt}, {2, "t2", "", 2, 0.5}},
       "a", "b",
       "record,time,a,b\n1,t1,1,\n2,t2,2,0.5\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChartRowsCsv(c.rows, c.valueName, c.overlayName), c.csv);
  }
}

}  // namespace
}  // namespace norvala
