#pragma once
// A chart in the manner of the old platform's MSChart control, on Qt Charts:
// rows with a value and a label each, one series, drawn as two-dimensional
// bars or a line. The rows are kept as data, so that tests read what the
// chart holds; the drawing is made from them.

#include <QChartView>
#include <QString>
#include <vector>

class QChart;

namespace norvala {

// The series pen widths in the chart's own units, as the old program set them.
inline constexpr int kBarPenWidth = 1;
inline constexpr int kLinePenWidth = 100;
// Chart pen units drawn as one screen pixel: 1 (bars) gives a 1-pixel bar
// outline, 100 (line) a 2-pixel line. The old control counted a width of 100
// as a clearly visible line, not as 100 pixels.
inline constexpr int kChartPenUnitsPerPixel = 50;
qreal QtPenWidth(int chartPenWidth);

class ChartControl : public QChartView {
  Q_OBJECT

 public:
  enum class Type { Bars, Line };
  struct Row {
    double value = 0;
    QString label;
  };

  explicit ChartControl(QWidget* parent = nullptr);

  // Starts over: no rows (the chart is drawn again by Redraw).
  void Clear() { rows_.clear(); }
  void SetType(Type type) { type_ = type; }
  void SetPenWidth(int chartPenWidth) { penWidth_ = chartPenWidth; }
  void SetRows(std::vector<Row> rows) { rows_ = std::move(rows); }
  void AddRow(double value, QString label) { rows_.push_back({value, std::move(label)}); }
  // Draws the rows as they stand.
  void Redraw();

  int RowCount() const { return static_cast<int>(rows_.size()); }
  const Row& RowAt(int i) const { return rows_[static_cast<std::size_t>(i)]; }
  Type ChartType() const { return type_; }
  int PenWidth() const { return penWidth_; }
  // The rows whose labels the axis shows: all of them when they fit, else an
  // evenly thinned subset (first row first).
  const std::vector<int>& LabelledRows() const { return labelledRows_; }
  // The most labels the axis shows at the chart's width.
  int MaxAxisLabels() const;
  // Room kept free at the chart's right edge (a widget lying over it), so
  // that the last axis label stays clear of it.
  void SetRightReserve(int pixels) { rightReserve_ = pixels; }
  // A value as the y axis writes it: plain digits, thousands grouped, as
  // many decimals as the tick step needs.
  static QString AxisNumber(double value, int decimals);

 private:
  std::vector<Row> rows_;
  Type type_ = Type::Bars;
  int penWidth_ = kBarPenWidth;
  std::vector<int> labelledRows_;
  int rightReserve_ = 0;
};

}  // namespace norvala
