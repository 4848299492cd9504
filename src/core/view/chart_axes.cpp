#include "core/view/chart_axes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "base/csv_text.h"

namespace norvala {

AxisRange PaddedRange(double lo, double hi, bool bars) {
  if (bars) {
    // Bars grow from zero, so zero is always on the axis.
    lo = std::min(lo, 0.0);
    hi = std::max(hi, 0.0);
  }
  if (hi == lo) {
    const double pad = hi == 0 ? 1.0 : std::abs(hi) * 0.1;
    lo -= pad;
    hi += pad;
  } else if (!bars) {
    const double pad = (hi - lo) * 0.05;
    lo -= pad;
    hi += pad;
  }
  return {lo, hi};
}

AxisRange ValuesAndNearestLimits(std::span<const double> values, std::span<const double> limits) {
  double lo = values.front();
  double hi = lo;
  for (const double v : values) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  std::optional<double> below;
  std::optional<double> above;
  for (const double l : limits) {
    if (l < lo && (!below || l > *below)) below = l;
    if (l > hi && (!above || l < *above)) above = l;
  }
  return {below.value_or(lo), above.value_or(hi)};
}

namespace {

// A number of the form 1, 2 or 5 times a power of ten near x: the one at or
// above x (`atLeast`), else the nearest.
double NiceNumber(double x, bool atLeast) {
  const double power = std::pow(10.0, std::floor(std::log10(x)));
  const double q = x / power;  // 1 <= q < 10
  double nice = 10;
  if (atLeast) {
    nice = q <= 1.0 ? 1 : q <= 2.0 ? 2 : q <= 5.0 ? 5 : 10;
  } else {
    nice = q < 1.5 ? 1 : q < 3.0 ? 2 : q < 7.0 ? 5 : 10;
  }
  return nice * power;
}

}  // namespace

NiceScale NiceNumbers(double lo, double hi, int ticks) {
  const double range = NiceNumber(hi - lo, true);
  const double step = NiceNumber(range / (ticks - 1), false);
  const double first = std::floor(lo / step);
  const double last = std::ceil(hi / step);
  NiceScale scale{first * step, last * step, static_cast<int>(last - first) + 1};
  // An axis keeps its tick count when fewer than two would do.
  if (scale.ticks < 2) scale.ticks = ticks;
  return scale;
}

namespace {

// The last digit of a number's text one higher, carried over as far as needed.
void AddOneInTheLastPlace(std::string& number) {
  for (std::size_t i = number.size(); i-- > 0;) {
    if (number[i] == '.') continue;
    if (number[i] == '-') {
      number.insert(i + 1, 1, '1');
      return;
    }
    if (number[i] != '9') {
      ++number[i];
      return;
    }
    number[i] = '0';
  }
  number.insert(0, 1, '1');
}

}  // namespace

std::string AxisNumber(double value, int decimals) {
  if (std::abs(value) < std::pow(10.0, -decimals) / 2) value = 0;  // no "-0"
  // The exact digits, well past the last one shown: a value half way between
  // two shown numbers ends in 5 then zeros, and goes away from zero as the
  // axis has always written it (printf would take the even one).
  constexpr int kMore = 30;
  char digits[400];
  std::snprintf(digits, sizeof digits, "%.*f", decimals + kMore, value);
  std::string_view exact(digits);
  std::string text(exact.substr(0, exact.size() - kMore - (decimals == 0 ? 1 : 0)));
  const std::string_view rest = exact.substr(exact.size() - kMore);
  if (rest.front() >= '5') AddOneInTheLastPlace(text);
  const std::size_t start = text.front() == '-' ? 1 : 0;
  const std::size_t point = std::min(text.find('.'), text.size());
  std::string out(text.substr(0, start));
  for (std::size_t i = start; i < point; ++i) {
    if (i > start && (point - i) % 3 == 0) out += ',';
    out += text[i];
  }
  out += text.substr(point);
  return out;
}

ValueAxisScale ValueAxisFor(double lo, double hi, bool niceEnds) {
  const NiceScale nice = NiceNumbers(lo, hi);
  const int ticks = std::max(2, nice.ticks);
  const double tickStep = (nice.max - nice.min) / (ticks - 1);
  const int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(tickStep) - 1e-9)), 0, 6);
  ValueAxisScale scale{niceEnds ? nice.min : lo, niceEnds ? nice.max : hi, {}};
  const double slack = tickStep * 1e-9;
  for (int k = 0; k < ticks; ++k) {
    const double v = nice.min + k * tickStep;
    if (v >= scale.from - slack && v <= scale.to + slack) scale.ticks.push_back({v, AxisNumber(v, decimals)});
  }
  return scale;
}

int MaxAxisLabels(int chartWidth, int rightReserve, int widestLabel) {
  return std::max(2, (chartWidth - kYAxisRoom - rightReserve) / (std::max(1, widestLabel) + kLabelGap));
}

std::vector<int> LabelledRows(std::span<const std::string> labels, AxisRange x, int maxLabels) {
  const int count = static_cast<int>(std::min<std::size_t>(labels.size(), INT_MAX));
  const int firstRow = static_cast<int>(std::clamp(std::ceil(x.first), 0.0, static_cast<double>(count)));
  const int lastRow = static_cast<int>(std::clamp(std::floor(x.second), -1.0, count - 1.0));
  // The step follows the range's width, not the rows inside it: a place on
  // the axis is a row's width wide whether a row stands there or not.
  const double across = std::max(1.0, x.second - x.first);
  const int step = std::max(1, static_cast<int>(std::ceil(across / std::max(1, maxLabels) - 1e-9)));
  std::vector<int> rows;
  std::unordered_set<std::string_view> used;
  for (int i = firstRow; i <= lastRow;) {
    const std::string& label = labels[static_cast<std::size_t>(i)];
    if (label.empty() || !used.insert(label).second) {
      ++i;
      continue;
    }
    rows.push_back(i);
    i += step;
  }
  return rows;
}

std::vector<int> LabelsClearOfReserve(std::span<const int> rows, std::span<const int> widths, AxisRange x,
                                      int chartWidth, int rightReserve) {
  if (rightReserve <= 0 || rows.empty()) return {rows.begin(), rows.end()};
  // The last label is centred on the last row: half of it must fit at the right.
  const double plotLeft = kYAxisRoom;
  const double plotRight = chartWidth - 8.0 - widths.back() / 2;
  const auto [lo, hi] = x;
  std::vector<int> kept;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const double place = plotLeft + (rows[i] - lo) / (hi - lo) * (plotRight - plotLeft);
    if (place + widths[i] / 2.0 <= chartWidth - rightReserve - 2) kept.push_back(rows[i]);
  }
  return kept;
}

std::string ChartNumber(double value) {
  if (std::isnan(value)) return "nan";
  if (value == 0) return "0";  // never "-0"
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

namespace {

void AppendText(std::string& line, std::string_view text) {
  line += ',';
  AppendCsvText(line, text);
}

void AppendNumber(std::string& line, std::optional<double> value) {
  line += ',';
  if (value) line += ChartNumber(*value);
}

}  // namespace

std::string ChartRowsCsv(std::span<const ChartCsvRow> rows, std::string_view valueName, std::string_view overlayName) {
  const bool records = std::any_of(rows.begin(), rows.end(), [](const ChartCsvRow& r) { return r.record > 0; });
  std::string out = records ? "record,time" : "label";
  AppendText(out, valueName.empty() ? "value" : valueName);
  if (!overlayName.empty()) AppendText(out, overlayName);
  out += '\n';
  for (const ChartCsvRow& r : rows) {
    if (records) {
      out += std::to_string(r.record);
      out += ',';
      AppendCsvText(out, r.time);
    } else {
      AppendCsvText(out, r.label);
    }
    AppendNumber(out, r.value);
    if (!overlayName.empty()) AppendNumber(out, r.overlay);
    out += '\n';
  }
  return out;
}

}  // namespace norvala
