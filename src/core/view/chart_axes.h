#pragma once
// The value chart's arithmetic apart from its drawing: the range its values
// are shown over, the nice ticks of a value axis and their text, which rows
// the x axis labels, and the chart's rows as CSV. Plain C++, so that tables
// test it without a window; ui/tabs/chart_control.cpp only paints what it says.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace norvala {

using AxisRange = std::pair<double, double>;

// --- The y axis --------------------------------------------------------------

// The range a series' values are shown over before nice numbers round it:
// from zero for bars, a little room above and below for a line, and room
// around a single value.
AxisRange PaddedRange(double lo, double hi, bool bars);

// The lowest and highest value, widened to the nearest limit line below and
// above them (a limit further out is seen only when a zoom shows it).
// `values` must not be empty.
AxisRange ValuesAndNearestLimits(std::span<const double> values, std::span<const double> limits);

// Nice numbers around a range (steps of 1, 2 or 5 times a power of ten, about
// `ticks` of them, Heckbert's "loose" labels), as the chart's value axes
// choose them: the range widened to whole steps and the number of ticks on it.
struct NiceScale {
  double min = 0;
  double max = 0;
  int ticks = 0;
};
NiceScale NiceNumbers(double lo, double hi, int ticks = 5);

// A value as the y axis writes it: English digits, thousands grouped, this
// many decimals, never "-0".
std::string AxisNumber(double value, int decimals);

// The ticks of a value axis over [lo, hi]: at the nice numbers, written with
// as many decimals as their step needs (at most 6). With `niceEnds` the axis
// runs from the nice number below `lo` to the one above `hi`; without (a
// zoomed view), exactly from `lo` to `hi`, with the ticks that fall inside.
struct AxisTick {
  double value = 0;
  std::string label;
};
struct ValueAxisScale {
  double from = 0;
  double to = 0;
  std::vector<AxisTick> ticks;
};
ValueAxisScale ValueAxisFor(double lo, double hi, bool niceEnds);

// --- The x axis's labels -------------------------------------------------------

// Room the y axis takes at the left, and the gap kept between two x labels (pixels).
inline constexpr int kYAxisRoom = 60;
inline constexpr int kLabelGap = 12;

// The most labels the x axis shows on a chart `chartWidth` wide whose widest
// label is `widestLabel` pixels, with `rightReserve` pixels kept free at the
// right. Two at least.
int MaxAxisLabels(int chartWidth, int rightReserve, int widestLabel);

// The rows inside the x range `x` (in rows, each centred on its number)
// whose labels the axis shows: every row when they fit, else rows at least
// ceil(width of x / maxLabels) apart, so that labels never come closer than
// the width allows, even where the range reaches past the rows there are
// (a zoom that waits for rows still to come). Rows often share a label (the
// same minute): a label once shown is not repeated, the next row with a new
// one takes its place; an empty label is never shown.
std::vector<int> LabelledRows(std::span<const std::string> labels, AxisRange x, int maxLabels);

// Of the labelled rows (each `widths` pixels wide, in the same order), those
// whose label, centred on its row, ends clear of `rightReserve` pixels at the
// chart's right (a widget lying over that corner). The plot runs from the y
// axis's room to the chart's right, less a margin and half the last label.
std::vector<int> LabelsClearOfReserve(std::span<const int> rows, std::span<const int> widths, AxisRange x,
                                      int chartWidth, int rightReserve);

// --- The rows as CSV ------------------------------------------------------------

// A value as the CSV and the tooltip write it: every digit that counts (15
// significant), no grouping, English decimals, as printf's %.15g.
std::string ChartNumber(double value);

struct ChartCsvRow {
  std::int64_t record = 0;  // 0: the rows are not records
  std::string time;
  std::string label;
  double value = 0;
  std::optional<double> overlay;
};
// A header and one line per row: record, time and value(s) when any row is
// a record, else label and value(s). The overlay's column is there when it
// has a name. Text cells by the exports' rule (quotes, formula guard).
std::string ChartRowsCsv(std::span<const ChartCsvRow> rows, std::string_view valueName, std::string_view overlayName);

}  // namespace norvala
