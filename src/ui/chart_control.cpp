#include "ui/chart_control.h"

#include <QBarSeries>
#include <QGraphicsLayout>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QLineSeries>
#include <QLocale>
#include <QSet>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace norvala {

namespace {

const QColor kSeriesColour(58, 110, 180);
const QColor kSeriesEdge(24, 58, 110);
// Gap between two axis labels, and the room the y axis takes on the left.
constexpr int kLabelGap = 12;
constexpr int kYAxisRoom = 60;

}  // namespace

qreal QtPenWidth(int chartPenWidth) {
  return std::max<qreal>(1.0, static_cast<qreal>(chartPenWidth) / kChartPenUnitsPerPixel);
}

namespace {

// The chart is handed to the view at construction: QChartView's own default
// chart would be released, never deleted, by a later setChart.
QChart* NewChart() {
  auto* c = new QChart;
  c->legend()->hide();
  c->setMargins(QMargins(4, 4, 8, 4));
  c->setBackgroundRoundness(0);
  c->layout()->setContentsMargins(0, 0, 0, 0);
  return c;
}

}  // namespace

ChartControl::ChartControl(QWidget* parent) : QChartView(NewChart(), parent) {
  setRenderHint(QPainter::Antialiasing, false);
  setFrameStyle(QFrame::NoFrame);
}

int ChartControl::MaxAxisLabels() const {
  const QFontMetrics fm(chart()->font());
  int widest = 1;
  for (const Row& r : rows_) widest = std::max(widest, fm.horizontalAdvance(r.label));
  return std::max(2, (width() - kYAxisRoom - rightReserve_) / (widest + kLabelGap));
}

QString ChartControl::AxisNumber(double value, int decimals) {
  if (std::abs(value) < std::pow(10.0, -decimals) / 2) value = 0;  // no "-0"
  // English digits and separators, as the value boxes write their decimals.
  static const QLocale english(QLocale::English, QLocale::UnitedStates);
  return english.toString(value, 'f', decimals);
}

void ChartControl::Redraw() {
  QChart* c = chart();
  c->removeAllSeries();
  for (QAbstractAxis* axis : c->axes()) {
    c->removeAxis(axis);
    delete axis;
  }
  labelledRows_.clear();
  const int n = RowCount();
  if (n == 0) return;

  // Labels: every row when they fit, else rows at least `step` apart. Rows
  // often share a label (the same minute): a label once shown is not
  // repeated, the next row with a new one takes its place.
  const int step = std::max(1, static_cast<int>(std::ceil(static_cast<double>(n) / MaxAxisLabels())));
  auto* x = new QCategoryAxis;
  x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  x->setGridLineVisible(false);
  QSet<QString> used;
  for (int i = 0; i < n;) {
    const QString& label = RowAt(i).label;
    if (label.isEmpty() || used.contains(label)) {
      ++i;
      continue;
    }
    used.insert(label);
    x->append(label, i);
    labelledRows_.push_back(i);
    i += step;
  }
  x->setRange(-0.5, n - 0.5);
  // The last label is centred on the last row: keep half of it and the
  // reserved corner free at the right.
  const int lastHalf = labelledRows_.empty() ? 0 : QFontMetrics(x->labelsFont()).horizontalAdvance(RowAt(labelledRows_.back()).label) / 2;
  c->setMargins(QMargins(4, 4, 8 + (rightReserve_ > 0 ? rightReserve_ + lastHalf : 0), 4));

  double lo = RowAt(0).value;
  double hi = lo;
  for (const Row& r : rows_) {
    lo = std::min(lo, r.value);
    hi = std::max(hi, r.value);
  }
  if (type_ == Type::Bars) {
    // Bars grow from zero, so zero is always on the axis.
    lo = std::min(lo, 0.0);
    hi = std::max(hi, 0.0);
  }
  if (hi == lo) {
    const double pad = hi == 0 ? 1.0 : std::abs(hi) * 0.1;
    lo -= pad;
    hi += pad;
  } else if (type_ == Type::Line) {
    const double pad = (hi - lo) * 0.05;
    lo -= pad;
    hi += pad;
  }
  // Nice ticks from the value axis; written as plain numbers with their
  // thousands grouped (a value axis would print 1e+06).
  QValueAxis nice;
  nice.setRange(lo, hi);
  nice.applyNiceNumbers();
  const int ticks = std::max(2, nice.tickCount());
  const double tickStep = (nice.max() - nice.min()) / (ticks - 1);
  const int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(tickStep) - 1e-9)), 0, 6);
  auto* y = new QCategoryAxis;
  y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  y->setMin(nice.min());
  y->setStartValue(nice.min());
  for (int k = 0; k < ticks; ++k) {
    const double v = nice.min() + k * tickStep;
    y->append(AxisNumber(v, decimals), v);
  }
  y->setRange(nice.min(), nice.max());

  QPen pen(type_ == Type::Bars ? kSeriesEdge : kSeriesColour);
  pen.setWidthF(QtPenWidth(penWidth_));
  QAbstractSeries* series = nullptr;
  if (type_ == Type::Bars) {
    auto* set = new QBarSet(QString());
    QList<qreal> values;
    values.reserve(n);
    for (const Row& r : rows_) values.push_back(r.value);
    set->append(values);
    set->setPen(pen);
    set->setBrush(kSeriesColour);
    auto* bars = new QBarSeries;
    bars->append(set);
    // Wide enough to see at any count: with many rows a bar takes its whole
    // category (500 rows leave little more than a pixel each).
    bars->setBarWidth(n > 60 ? 1.0 : 0.8);
    series = bars;
  } else {
    auto* line = new QLineSeries;
    QList<QPointF> points;
    points.reserve(n);
    for (int i = 0; i < n; ++i) points.push_back(QPointF(i, RowAt(i).value));
    line->append(points);
    line->setPen(pen);
    series = line;
  }
  c->addSeries(series);
  c->addAxis(x, Qt::AlignBottom);
  c->addAxis(y, Qt::AlignLeft);
  series->attachAxis(x);
  series->attachAxis(y);
}

}  // namespace norvala
