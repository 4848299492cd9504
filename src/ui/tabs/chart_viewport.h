#pragma once
// The value chart's zoom and pan in axis units (x counts rows from 0, y is
// the value), worked out without a widget: the chart hands in where on its
// plot a pointer or a rectangle lies, as fractions of the plot's width from
// its left and of its height from its top.

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace norvala {

class ChartViewport {
 public:
  using Range = std::pair<double, double>;

  // Every row of `rows`, each centred on its number.
  static Range FullX(int rows) { return {-0.5, rows - 0.5}; }
  Range X(int rows) const { return zoomX_.value_or(FullX(rows)); }
  Range Y() const { return zoomY_.value_or(fullY_); }
  // The y range the user chose, if any; else the chart rounds its own.
  const std::optional<Range>& ChosenY() const { return zoomY_; }
  bool Zoomed() const { return zoomX_.has_value() || zoomY_.has_value(); }
  // The y range that shows every value, as the chart's axis rounds it.
  void SetFullY(Range y) { fullY_ = y; }

  // Shows x and y: never narrower than two rows, and as wide as every row is
  // no zoom at all.
  void SetView(int rows, Range x, Range y) {
    const Range full = FullX(rows);
    zoomX_.reset();
    zoomY_.reset();
    if (x.second - x.first < full.second - full.first - 1e-9) {
      const double mid = (x.first + x.second) / 2;
      const double half = std::max(1.0, (x.second - x.first) / 2);
      zoomX_ = Shifted({mid - half, mid + half}, 0, full);
    }
    if (y != fullY_ && y.second > y.first) zoomY_ = y;
  }

  // Zooms the x axis `factor` times closer in (> 1) or out, about the place
  // `at` of the plot's width.
  void ZoomAt(int rows, double factor, double at) {
    const auto [lo, hi] = X(rows);
    const double centre = lo + std::clamp(at, 0.0, 1.0) * (hi - lo);
    const Range full = FullX(rows);
    Range x{centre - (centre - lo) / factor, centre + (hi - centre) / factor};
    if (x.second - x.first >= full.second - full.first) x = full;
    SetView(rows, Shifted(x, 0, full), Y());
  }

  // Shows the part of the plot between these places.
  void ZoomTo(int rows, double left, double right, double top, double bottom) {
    const auto [xLo, xHi] = X(rows);
    const auto [yLo, yHi] = Y();
    const auto xAt = [&](double f) { return xLo + f * (xHi - xLo); };
    const auto yAt = [&](double f) { return yHi - f * (yHi - yLo); };
    SetView(rows, {xAt(left), xAt(right)}, {yAt(bottom), yAt(top)});
  }

  // Moves what is shown the other way from a drag of `right` and `down` (in
  // plot widths and heights), the x range inside the rows. False when nothing
  // is zoomed, as there is nothing to move.
  bool Pan(int rows, double right, double down) {
    if (!Zoomed()) return false;
    const Range x = X(rows);
    const Range y = Y();
    const double dx = -right * (x.second - x.first);
    const double dy = down * (y.second - y.first);
    if (zoomX_) zoomX_ = Shifted(x, dx, FullX(rows));
    if (zoomY_) zoomY_ = Range{y.first + dy, y.second + dy};
    return true;
  }

  // New rows came in at the end (a live session or a replay): `arrived` of
  // them, while the `dropped` oldest rows went, leaving `rows`. A zoom whose
  // right edge was at the newest row (the row's middle in sight) slides
  // with it to the end, as wide as it was; any other stays on the rows it
  // showed, while they are kept.
  void RowsMoved(int rows, int arrived, int dropped) {
    if (!zoomX_ || (arrived == 0 && dropped == 0)) return;
    const int before = rows - arrived + dropped;
    const Range full = FullX(rows);
    const double width = zoomX_->second - zoomX_->first;
    if (zoomX_->second >= before - 1 - 1e-9) {
      zoomX_ = Shifted({full.second - width, full.second}, 0, full);
    } else {
      zoomX_ = Shifted(*zoomX_, -dropped, full);
    }
    if (zoomX_->second - zoomX_->first >= full.second - full.first - 1e-9) zoomX_.reset();
  }

  // False when nothing was zoomed.
  bool Reset() {
    if (!Zoomed()) return false;
    zoomX_.reset();
    zoomY_.reset();
    return true;
  }

  // The row at the place `at` of the plot's width, -1 when there is none.
  int RowAt(int rows, double at) const {
    const auto [lo, hi] = X(rows);
    const long row = std::lround(lo + at * (hi - lo));
    return row >= 0 && row < rows ? static_cast<int>(row) : -1;
  }

 private:
  // `range` moved by `shift` but kept inside `limits` (as wide as it was).
  static Range Shifted(Range range, double shift, Range limits) {
    const double width = range.second - range.first;
    const double lo = std::clamp(range.first + shift, limits.first, std::max(limits.first, limits.second - width));
    return {lo, lo + width};
  }

  std::optional<Range> zoomX_;
  std::optional<Range> zoomY_;
  Range fullY_{0, 1};
};

}  // namespace norvala
