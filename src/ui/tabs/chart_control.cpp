/*
 * Keeps the chart's rows as plain data and rebuilds the whole Qt chart from them in Redraw: every
 * series and axis is removed, the labelled rows and the y scale are chosen, then one bar or line
 * series is added, plus an overlay line on a right axis when an overlay name is set. Zoom and pan
 * state lives in a ChartViewport working in axis units. The wheel, mouse and key handlers turn
 * pixel positions into fractions of PlotRect, hand them to the viewport and redraw. Level lines,
 * the marked record and pass separators are painted over the chart in drawForeground from the
 * current ranges, so they follow every zoom without series of their own. Exports read the drawn
 * view or rows_ and report through StatusMessage.
 */
#include "ui/tabs/chart_control.h"

#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QCategoryAxis>
#include <QChart>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsLayout>
#include <QGuiApplication>
#include <QImageWriter>
#include <QLegend>
#include <QLineSeries>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QRubberBand>
#include <QSvgGenerator>
#include <QToolTip>
#include <QValueAxis>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "base/replacing_file.h"
#include "core/view/chart_axes.h"
#include "ui/colours.h"
#include "ui/user_settings.h"
#include "ui/local_path.h"

namespace norvala {

namespace {

// One wheel notch or key press zooms by this much.
constexpr double kZoomStep = 1.25;

}  // namespace

// Never thinner than one pixel: a line width of 100 gives 100 / 50 = 2.0 pixels, a bar width of 1
// gives 0.02, raised to 1.0.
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
  // With the layout's own margins at zero, only the setMargins spacing lies between the plot and
  // the chart's edges.
  c->layout()->setContentsMargins(0, 0, 0, 0);
  return c;
}

// A value axis with labels at the ticks the scale chose (a value axis would
// print 1e+06), running exactly over the scale's range.
QCategoryAxis* MakeValueAxis(const ValueAxisScale& scale) {
  auto* y = new QCategoryAxis;
  y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  // The axis takes the room its widest label needs rather than writing "...".
  y->setTruncateLabels(false);
  // The first category starts at the bottom of the scale, and each appended tick ends a category,
  // so its label sits at its value.
  y->setMin(scale.from);
  y->setStartValue(scale.from);
  for (const AxisTick& tick : scale.ticks) y->append(QString::fromStdString(tick.label), tick.value);
  // Set last, after the appends, so that the axis runs exactly from `from` to `to`.
  y->setRange(scale.from, scale.to);
  return y;
}

}  // namespace

// The constructor's Redraw has no rows yet, so it only applies the palette's background and text
// colours.
ChartControl::ChartControl(QWidget* parent) : QChartView(NewChart(), parent) {
  setRenderHint(QPainter::Antialiasing, false);
  setFrameStyle(QFrame::NoFrame);
  Redraw();  // empty, in the palette's colours
}

int ChartControl::MaxAxisLabels() const {
  const QFontMetrics fm(chart()->font());
  // Starts at 1, so rows with empty labels still give a positive width to divide by.
  int widest = 1;
  for (const Row& r : rows_) widest = std::max(widest, fm.horizontalAdvance(r.label));
  return norvala::MaxAxisLabels(width(), rightReserve_, widest);
}

QString ChartControl::AxisNumber(double value, int decimals) {
  return QString::fromStdString(norvala::AxisNumber(value, decimals));
}

void ChartControl::Redraw() {
  QChart* c = chart();
  // Each redraw starts from an empty chart: removeAxis hands the axis back, so it is deleted here.
  c->removeAllSeries();
  for (QAbstractAxis* axis : c->axes()) {
    c->removeAxis(axis);
    delete axis;
  }
  labelledRows_.clear();
  // With no series drawn, drawForeground stops at once; the early return below for zero rows
  // relies on this.
  mainSeries_ = nullptr;
  c->legend()->hide();
  // The chart's colours follow the palette, light or dark.
  const ChartColours colours = ChartColoursFor(CurrentPalette(this));
  c->setBackgroundBrush(colours.background);
  c->setBackgroundPen(QPen(colours.background));
  c->legend()->setLabelColor(colours.text);
  const auto colourAxis = [&colours](QAbstractAxis* axis) {
    axis->setLabelsColor(colours.text);
    axis->setLinePenColor(colours.axis);
    axis->setGridLineColor(colours.grid);
  };
  const int n = RowCount();
  if (n == 0) return;

  const auto [xLo, xHi] = XRange();
  std::vector<std::string> labels;
  labels.reserve(rows_.size());
  for (const Row& r : rows_) labels.push_back(r.label.toStdString());
  // The labels are chosen for the visible x range only, so a zoom shows labels for the rows now in
  // sight.
  labelledRows_ = norvala::LabelledRows(labels, {xLo, xHi}, MaxAxisLabels());
  // A widget over the lower right corner ("B") covers only labels there: a
  // label that would reach under it is left out, the plot keeps its width.
  auto* x = new QCategoryAxis;
  x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  x->setGridLineVisible(false);
  const QFontMetrics labelMetrics(x->labelsFont());
  std::vector<int> widths;
  for (int row : labelledRows_) widths.push_back(labelMetrics.horizontalAdvance(RowAt(row).label));
  // The widths are measured before this filter, in the same order as the rows chosen above.
  labelledRows_ = LabelsClearOfReserve(labelledRows_, widths, {xLo, xHi}, width(), rightReserve_);
  // Each label is placed at its row number, the same x at which the series draws that row.
  for (int row : labelledRows_) x->append(RowAt(row).label, row);
  x->setRange(xLo, xHi);
  // The last label is centred on the last row: half of it must fit at the right.
  const int lastHalf = widths.empty() ? 0 : widths.back() / 2;
  // Room above for half of the top y label, which is centred on the top tick.
  const int halfLabel = labelMetrics.height() / 2 + 1;
  c->setMargins(QMargins(4, halfLabel, 8 + lastHalf, 4));

  std::vector<double> values;
  values.reserve(rows_.size());
  for (const Row& r : rows_) values.push_back(r.value);
  std::vector<double> limits;
  for (const LevelLine& l : levelLines_) limits.push_back(l.value);
  // Per the header, the y range covers the values and the nearest level line below and above them.
  const auto [lo, hi] = ValuesAndNearestLimits(values, limits);
  const auto [padLo, padHi] = PaddedRange(lo, hi, type_ == Type::Bars);
  const NiceScale nice = NiceNumbers(padLo, padHi);
  // The full range is the rounded one, so SetView can tell whether a chosen y differs from it.
  viewport_.SetFullY({nice.min, nice.max});
  const auto& chosenY = viewport_.ChosenY();
  // A y range chosen by zoom or pan takes precedence over the padded full range; the two calls
  // differ only in their last flag.
  QCategoryAxis* y = MakeValueAxis(chosenY ? ValueAxisFor(chosenY->first, chosenY->second, false)
                                           : ValueAxisFor(padLo, padHi, true));

  colourAxis(x);
  colourAxis(y);
  // Bars are outlined in the edge colour and filled in the series colour; a line takes the series
  // colour.
  QPen pen(type_ == Type::Bars ? colours.seriesEdge : colours.series);
  pen.setWidthF(QtPenWidth(penWidth_));
  QAbstractSeries* series = nullptr;
  if (type_ == Type::Bars) {
    auto* set = new QBarSet(valueName_);
    set->append(QList<qreal>(values.begin(), values.end()));
    set->setPen(pen);
    set->setBrush(colours.series);
    auto* bars = new QBarSeries;
    bars->append(set);
    // Wide enough to see at any count: with many rows a bar takes its whole
    // category (500 rows leave little more than a pixel each).
    bars->setBarWidth(n > 60 ? 1.0 : 0.8);
    series = bars;
  } else {
    auto* line = new QLineSeries;
    line->setName(valueName_);
    QList<QPointF> points;
    points.reserve(n);
    // Point i sits at x = i, matching the category axis and the viewport's FullX, which centres
    // each row on its number.
    for (int i = 0; i < n; ++i) points.push_back(QPointF(i, RowAt(i).value));
    line->append(points);
    line->setPen(pen);
    series = line;
  }
  c->addSeries(series);
  mainSeries_ = series;
  c->addAxis(x, Qt::AlignBottom);
  c->addAxis(y, Qt::AlignLeft);
  // Both the series and the axes must already be in the chart before they can be attached, hence
  // this order.
  series->attachAxis(x);
  series->attachAxis(y);

  if (HasOverlay()) {
    auto* line = new QLineSeries;
    line->setName(overlayName_);
    QList<QPointF> points;
    for (int i = 0; i < n; ++i) {
      // Rows without an overlay value are skipped, so the line runs straight across them.
      if (RowAt(i).overlay) points.push_back(QPointF(i, *RowAt(i).overlay));
    }
    // With no overlay points, the range collapses to 0..0 before padding.
    double oLo = points.isEmpty() ? 0 : points.front().y();
    double oHi = oLo;
    for (const QPointF& p : points) {
      oLo = std::min(oLo, p.y());
      oHi = std::max(oHi, p.y());
    }
    line->append(points);
    QPen overlayPen(colours.overlay);
    overlayPen.setWidthF(QtPenWidth(kLinePenWidth));
    line->setPen(overlayPen);
    const auto [oPadLo, oPadHi] = PaddedRange(oLo, oHi, false);
    // The overlay's axis always covers its own padded range; the y zoom moves only the left axis.
    QCategoryAxis* y2 = MakeValueAxis(ValueAxisFor(oPadLo, oPadHi, true));
    colourAxis(y2);
    y2->setLabelsColor(colours.overlay);
    c->addSeries(line);
    c->addAxis(y2, Qt::AlignRight);
    line->attachAxis(x);
    line->attachAxis(y2);
    // The legend is shown only with an overlay; the start of each Redraw hides it again.
    c->legend()->setAlignment(Qt::AlignTop);
    c->legend()->show();
  }
}

QRectF ChartControl::PlotRect() const {
  // The plot area is mapped from chart to scene to view coordinates; the bounding rectangle turns
  // the mapped polygon back into a rectangle.
  return mapFromScene(chart()->mapToScene(chart()->plotArea())).boundingRect();
}

void ChartControl::SetView(Range x, Range y) {
  // The viewport keeps the x range at least two rows wide and drops a zoom that covers every row.
  viewport_.SetView(RowCount(), x, y);
  Redraw();
}

void ChartControl::ZoomAt(double factor, QPoint viewPos) {
  const QRectF plot = PlotRect();
  if (RowCount() == 0 || plot.width() <= 0 || factor <= 0) return;
  // The pointer's place as a fraction of the plot: a left edge of 50, a width of 400 and a pointer
  // at 250 give 0.5.
  viewport_.ZoomAt(RowCount(), factor, (viewPos.x() - plot.left()) / plot.width());
  Redraw();
}

void ChartControl::ZoomToRect(QRect viewRect) {
  const QRectF plot = PlotRect();
  const QRectF r = QRectF(viewRect.normalized()).intersected(plot);
  // The rectangle is first clipped to the plot; one under 4 pixels either way, such as a plain
  // click, zooms nothing.
  if (RowCount() == 0 || r.width() < 4 || r.height() < 4) return;
  const auto across = [&](double px) { return (px - plot.left()) / plot.width(); };
  // Measured from the top; the viewport turns this into values, with larger values higher up.
  const auto down = [&](double py) { return (py - plot.top()) / plot.height(); };
  viewport_.ZoomTo(RowCount(), across(r.left()), across(r.right()), down(r.top()), down(r.bottom()));
  Redraw();
}

void ChartControl::PanBy(QPoint pixels) {
  const QRectF plot = PlotRect();
  if (plot.width() <= 0 || plot.height() <= 0) return;
  // A 40-pixel drag on a 400-pixel plot is 0.1, so the range moves a tenth of its width the other
  // way; nothing is redrawn when the view is not zoomed.
  if (viewport_.Pan(RowCount(), pixels.x() / plot.width(), pixels.y() / plot.height())) Redraw();
}

void ChartControl::ResetZoom() {
  if (viewport_.Reset()) Redraw();
}

int ChartControl::RowUnder(QPoint viewPos) const {
  const QRectF plot = PlotRect();
  if (RowCount() == 0 || !plot.contains(viewPos)) return -1;
  // With x over -0.5..9.5, a fraction of 0.5 gives 4.5, which lround rounds to row 5.
  return viewport_.RowAt(RowCount(), (viewPos.x() - plot.left()) / plot.width());
}

QString ChartControl::HoverText(QPoint viewPos) const {
  const int i = RowUnder(viewPos);
  if (i < 0) return {};
  const Row& r = RowAt(i);
  const QString name = valueName_.isEmpty() ? QStringLiteral("Value") : valueName_;
  // A row with record number 0 or less is named by its label instead.
  QString text = r.record > 0 ? QStringLiteral("Record %1").arg(r.record) : QStringLiteral("Row %1").arg(r.label);
  if (!r.time.isEmpty()) text += QLatin1Char('\n') + r.time;
  text += QStringLiteral("\n%1: %2").arg(name, QString::fromStdString(ChartNumber(r.value)));
  // The overlay line appears only for a row that has an overlay value.
  if (HasOverlay() && r.overlay) {
    text += QStringLiteral("\n%1: %2").arg(overlayName_, QString::fromStdString(ChartNumber(*r.overlay)));
  }
  return text;
}

QString ChartControl::RowsCsv() const {
  std::vector<ChartCsvRow> rows;
  rows.reserve(rows_.size());
  // Every row goes in, not only those in the zoomed view.
  for (const Row& r : rows_) rows.push_back({r.record, r.time.toStdString(), r.label.toStdString(), r.value, r.overlay});
  return QString::fromStdString(ChartRowsCsv(rows, valueName_.toStdString(), overlayName_.toStdString()));
}

QByteArray ChartControl::ImageBytes(ImageFormat format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (format == ImageFormat::Svg) {
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size());
    svg.setViewBox(rect());
    // The SVG path renders the view at its own size; unlike PNG, it gets no title band.
    svg.setResolution(logicalDpiX());
    svg.setTitle(valueName_);
    QPainter painter(&svg);
    render(&painter);
    painter.end();
  } else {
    // A single channel's picture carries its name and unit above the chart,
    // which the window's frame caption gave on screen.
    const bool titled = !valueName_.isEmpty() && !HasOverlay();
    QFont titleFont = font();
    titleFont.setBold(true);
    // The band is the bold font's height plus 6 pixels, and the image grows by that much below it.
    const int band = titled ? QFontMetrics(titleFont).height() + 6 : 0;
    const ChartColours colours = ChartColoursFor(CurrentPalette(this));
    QImage image(width(), height() + band, QImage::Format_RGB32);
    image.fill(colours.background);
    QPainter painter(&image);
    if (titled) {
      painter.setFont(titleFont);
      painter.setPen(colours.text);
      painter.drawText(QRect(0, 0, width(), band), Qt::AlignCenter, valueName_);
    }
    // The view is drawn below the band, at its on-screen size.
    render(&painter, QRectF(0, band, width(), height()));
    painter.end();
    QImageWriter writer(&buffer, "PNG");
    // A failed PNG encoding returns empty bytes, which SaveImage reports as an error.
    if (!writer.write(image)) return {};
  }
  return bytes;
}

bool ChartControl::SaveImage(const QString& path, ImageFormat format, QString& error) {
  const QByteArray bytes = ImageBytes(format);
  if (bytes.isEmpty()) {
    error = QStringLiteral("the picture could not be made");
    return false;
  }
  // The bytes are written whole, with the sync flag set.
  const Status written = WriteWholeFile(PathBytes(path),
                                        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                        /*syncToDisk=*/true);
  if (!written.ok()) {
    error = QString::fromLocal8Bit(written.error());
    return false;
  }
  return true;
}

QString ChartControl::SaveStartPath(ImageFormat format) {
  const QString name = format == ImageFormat::Svg ? QStringLiteral("chart.svg") : QStringLiteral("chart.png");
  const QString folder = LastFolder();
  // With no folder remembered, the dialog starts at the bare file name.
  return folder.isEmpty() ? name : QDir(folder).filePath(name);
}

void ChartControl::SaveImageAs(ImageFormat format) {
  QString path;
  // A set asker replaces the file dialog.
  if (askSavePath_) {
    path = askSavePath_(this, format);
  } else {
    path = format == ImageFormat::Svg
               ? QFileDialog::getSaveFileName(this, QStringLiteral("Save Chart as SVG"), SaveStartPath(format),
                                              QStringLiteral("SVG drawings (*.svg)"))
               : QFileDialog::getSaveFileName(this, QStringLiteral("Save Chart as PNG"), SaveStartPath(format),
                                              QStringLiteral("PNG pictures (*.png)"));
  }
  if (path.isEmpty()) return;
  // The folder is remembered before the suffix is added, so the folder is the same either way.
  RememberFolderOf(path);
  // A name without a suffix gets the format's.
  if (QFileInfo(path).suffix().isEmpty()) path += format == ImageFormat::Svg ? QStringLiteral(".svg") : QStringLiteral(".png");
  QString error;
  if (SaveImage(path, format, error)) {
    emit StatusMessage(QStringLiteral("Chart saved to %1").arg(path));
  } else {
    emit StatusMessage(QStringLiteral("Chart not saved to %1: %2").arg(path, error));
  }
}

void ChartControl::CopyRowsAsCsv() {
  QGuiApplication::clipboard()->setText(RowsCsv());
  emit StatusMessage(QStringLiteral("%1 chart rows copied as CSV").arg(RowCount()));
}

QMenu* ChartControl::MakeContextMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  // With `this` as the context, the actions' connections end when the chart is destroyed.
  menu->addAction(QStringLiteral("Save as &PNG..."), this, [this] { SaveImageAs(ImageFormat::Png); });
  menu->addAction(QStringLiteral("Save as &SVG..."), this, [this] { SaveImageAs(ImageFormat::Svg); });
  QAction* copy = menu->addAction(QStringLiteral("&Copy Rows as CSV"), this, [this] { CopyRowsAsCsv(); });
  // Copy needs rows, and Show All needs a zoom; the owner's items come last.
  copy->setEnabled(RowCount() > 0);
  menu->addSeparator();
  QAction* reset = menu->addAction(QStringLiteral("Show &All"), this, [this] { ResetZoom(); });
  reset->setEnabled(Zoomed());
  if (extendMenu_) extendMenu_(menu);
  return menu;
}

bool ChartControl::viewportEvent(QEvent* event) {
  // Over the plot the tooltip names the row; elsewhere it is the chart's own.
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = HoverText(help->pos());
    if (!text.isEmpty()) {
      QToolTip::showText(help->globalPos(), text, this);
      // Returning true keeps the chart's own tooltip from replacing this one.
      return true;
    }
  }
  return QChartView::viewportEvent(event);
}

void ChartControl::changeEvent(QEvent* event) {
  QChartView::changeEvent(event);
  // Light or dark: drawn again in the new palette's colours.
  if (event->type() == QEvent::PaletteChange) Redraw();
}

void ChartControl::resizeEvent(QResizeEvent* event) {
  QChartView::resizeEvent(event);
  // As many axis labels as the new width holds.
  if (RowCount() > 0) Redraw();
}

void ChartControl::drawForeground(QPainter* painter, const QRectF& rect) {
  QChartView::drawForeground(painter, rect);
  // Nothing is drawn over an empty chart.
  if (mainSeries_ == nullptr) return;
  const QRectF plot = chart()->plotArea();
  if (!levelLines_.empty()) {
    const auto [yLo, yHi] = YRange();
    painter->save();
    for (const LevelLine& l : levelLines_) {
      // A line outside the current y range is skipped; the y zoom brings further lines into view.
      if (l.value < yLo || l.value > yHi || yHi <= yLo) continue;
      // On a pixel row's centre, so that the line is one crisp pixel high.
      const double at = std::floor(plot.bottom() - (l.value - yLo) / (yHi - yLo) * plot.height()) + 0.5;
      QPen pen(l.colour);
      pen.setWidth(1);
      pen.setStyle(l.style);
      painter->setPen(pen);
      painter->drawLine(QPointF(plot.left(), at), QPointF(plot.right(), at));
      if (!l.mark.isEmpty()) {
        const QFontMetricsF fm(painter->font());
        // The mark sits 2 pixels above its line, ending 2 pixels inside the plot's right edge.
        painter->drawText(QPointF(plot.right() - fm.horizontalAdvance(l.mark) - 2, at - 2), l.mark);
      }
    }
    painter->restore();
  }
  const auto [lo, hi] = XRange();
  if (const int marked = MarkedRow(); marked >= 0 && marked >= lo && marked <= hi && hi > lo) {
    painter->save();
    // With x over -0.5..9.5, a left edge of 50 and a width of 400, row 2 lies at 50 + 2.5 / 10 ×
    // 400 = 150.
    const double at = plot.left() + (marked - lo) / (hi - lo) * plot.width();
    painter->setPen(QPen(CurrentPalette(this).color(QPalette::Highlight), 2));
    painter->drawLine(QPointF(at, plot.top()), QPointF(at, plot.bottom()));
    painter->restore();
  }
  if (separators_.empty()) return;
  painter->save();
  QPen pen(ChartColoursFor(CurrentPalette(this)).separator);
  pen.setWidth(1);
  pen.setStyle(Qt::DashLine);
  painter->setPen(pen);
  for (int row : separators_) {
    // The line lies halfway between the row and the one before it: row 3 gives 2.5.
    const double x = row - 0.5;
    // A separator on or outside the visible x range is skipped.
    if (x <= lo || x >= hi) continue;
    const double at = plot.left() + (x - lo) / (hi - lo) * plot.width();
    painter->drawLine(QPointF(at, plot.top()), QPointF(at, plot.bottom()));
  }
  painter->restore();
}

void ChartControl::SetMarkedRecord(std::optional<std::int64_t> record) {
  markedRecord_ = record;
  // The mark is drawn in the foreground, so a repaint is enough; the series are not rebuilt.
  viewport()->update();
}

int ChartControl::MarkedRow() const {
  if (!markedRecord_) return -1;
  // Takes the first row holding that record number.
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].record == *markedRecord_) return static_cast<int>(i);
  }
  return -1;
}

void ChartControl::wheelEvent(QWheelEvent* event) {
  // 120 units make one notch: one notch up zooms in by 1.25, one down zooms out by 0.8.
  const double notches = event->angleDelta().y() / 120.0;
  // A wheel event with no vertical movement does nothing here.
  if (notches == 0) return;
  ZoomAt(std::pow(kZoomStep, notches), event->position().toPoint());
  event->accept();
}

void ChartControl::mousePressEvent(QMouseEvent* event) {
  pressPos_ = event->position().toPoint();
  if (event->button() == Qt::MiddleButton ||
      (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier))) {
    drag_ = Drag::Pan;
  } else if (event->button() == Qt::LeftButton) {
    drag_ = Drag::Band;
    // The rubber band is made once, as a child of the viewport, and reused for every drag.
    if (band_ == nullptr) band_ = new QRubberBand(QRubberBand::Rectangle, viewport());
    band_->setGeometry(QRect(pressPos_, QSize()));
    band_->show();
  } else {
    // Other buttons, the right one included, go to the base view.
    QChartView::mousePressEvent(event);
    return;
  }
  event->accept();
}

void ChartControl::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (drag_ == Drag::Band) {
    band_->setGeometry(QRect(pressPos_, pos).normalized());
  } else if (drag_ == Drag::Pan) {
    PanBy(pos - pressPos_);
    // The press position follows the pointer, so each move pans only by the distance since the
    // last one.
    pressPos_ = pos;
  } else {
    QChartView::mouseMoveEvent(event);
  }
}

void ChartControl::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (drag_ == Drag::Band) {
    band_->hide();
    // A band that ends up smaller than 4 pixels is ignored by ZoomToRect.
    ZoomToRect(QRect(pressPos_, pos).normalized());
  } else if (drag_ == Drag::Pan) {
    PanBy(pos - pressPos_);
  } else {
    QChartView::mouseReleaseEvent(event);
  }
  // Cleared after every release, so a move without a press goes to the base view.
  drag_ = Drag::None;
}

void ChartControl::mouseDoubleClickEvent(QMouseEvent* event) {
  // Ends any drag and hides the band, so the release that follows goes to the base view.
  drag_ = Drag::None;
  if (band_ != nullptr) band_->hide();
  ResetZoom();
  event->accept();
}

void ChartControl::keyPressEvent(QKeyEvent* event) {
  const QRectF plot = PlotRect();
  const QPoint centre = plot.center().toPoint();
  // One key press pans by a tenth of the plot's width.
  const int tenth = static_cast<int>(plot.width() / 10);
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      ZoomAt(kZoomStep, centre);
      break;
    case Qt::Key_Minus:
      ZoomAt(1 / kZoomStep, centre);
      break;
    case Qt::Key_Left:
      // A positive pan is like dragging to the right, so Left shows earlier rows.
      PanBy(QPoint(tenth, 0));
      break;
    case Qt::Key_Right:
      PanBy(QPoint(-tenth, 0));
      break;
    case Qt::Key_Home:
    case Qt::Key_0:
      ResetZoom();
      break;
    default:
      // Keys not handled here go to the base view and are not marked as accepted.
      QChartView::keyPressEvent(event);
      return;
  }
  event->accept();
}

void ChartControl::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = MakeContextMenu(this);
  // The menu deletes itself once closed; popup returns at once instead of waiting for a choice.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

}  // namespace norvala
