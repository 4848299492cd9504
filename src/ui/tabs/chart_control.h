#pragma once
// A chart in the manner of the old platform's MSChart control, on Qt Charts:
// rows with a value and a label each, one series, drawn as two-dimensional
// bars or a line. The rows are kept as data, so that tests read what the
// chart holds; the drawing is made from them.
//
// Beyond the old control: the wheel, a rubber band and the keys zoom, a
// Shift or middle-button drag pans, a double-click shows everything again;
// the tooltip names the row under the pointer; a second series may lie over
// the first on its own right axis; the context menu saves the chart as PNG
// or SVG and copies its rows as CSV. Unzoomed and without a second series
// the chart is drawn exactly as the old one.

#include <QChartView>
#include <QColor>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "ui/tabs/chart_viewport.h"

class QAbstractSeries;
class QChart;
class QMenu;
class QRubberBand;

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
    // For the tooltip and the CSV rows: the record number (0 when the rows
    // are not records) and its whole time text.
    std::int64_t record = 0;
    QString time;
    // The second series' value of the same record, when there is one.
    std::optional<double> overlay;
  };
  enum class ImageFormat { Png, Svg };
  // Asks where to save (empty: cancelled); tests answer it themselves.
  using SavePathAsker = std::function<QString(QWidget* parent, ImageFormat format)>;

  explicit ChartControl(QWidget* parent = nullptr);

  // A horizontal line at a value (a limit of the channel's allowed range),
  // in its colour and dash, with a short mark at its right end.
  struct LevelLine {
    double value = 0;
    QColor colour;
    Qt::PenStyle style = Qt::SolidLine;
    QString mark;
  };

  // Starts over: no rows, no second series, no level lines (the chart is drawn again by Redraw).
  void Clear() {
    rows_.clear();
    overlayName_.clear();
    separators_.clear();
    levelLines_.clear();
  }
  void SetType(Type type) { type_ = type; }
  void SetPenWidth(int chartPenWidth) { penWidth_ = chartPenWidth; }
  void SetRows(std::vector<Row> rows) { rows_ = std::move(rows); }
  void AddRow(double value, QString label) { rows_.push_back({value, std::move(label), 0, {}, std::nullopt}); }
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

  // Names of the series, for the legend (shown with a second series only)
  // and the CSV header. A non-empty overlay name draws the rows' overlay
  // values as a line on a right axis.
  void SetValueName(QString name) { valueName_ = std::move(name); }
  void SetOverlayName(QString name) { overlayName_ = std::move(name); }
  // Rows before which a thin line is drawn (a pass begins: the time went
  // back or jumped); the rows' own order and labels stay.
  void SetSeparators(std::vector<int> rows) { separators_ = std::move(rows); }
  const std::vector<int>& Separators() const { return separators_; }
  bool HasOverlay() const { return !overlayName_.isEmpty(); }
  // The y range reaches the nearest line below and above the values; lines
  // further out are drawn when a zoom shows them.
  void SetLevelLines(std::vector<LevelLine> lines) { levelLines_ = std::move(lines); }
  const std::vector<LevelLine>& LevelLines() const { return levelLines_; }
  // A record chosen elsewhere (a record on the Orbit tab's map): a line
  // through the row of that record number, until another is marked or none.
  // Clear() leaves it, so that it stays while records arrive.
  void SetMarkedRecord(std::optional<std::int64_t> record);
  std::optional<std::int64_t> MarkedRecord() const { return markedRecord_; }
  // The row the mark lies on, -1 when no row holds the record.
  int MarkedRow() const;

  // --- Zoom and pan (in axis units: x counts rows from 0) -------------------
  using Range = ChartViewport::Range;
  Range XRange() const { return viewport_.X(RowCount()); }
  Range YRange() const { return viewport_.Y(); }
  bool Zoomed() const { return viewport_.Zoomed(); }
  // Zooms the x axis about the pointer's place, `factor` > 1 closer in.
  void ZoomAt(double factor, QPoint viewPos);
  // Shows the part of the plot under a rectangle of the view.
  void ZoomToRect(QRect viewRect);
  // Moves the visible part by a distance in view pixels.
  void PanBy(QPoint pixels);
  // Everything again, as Redraw drew it.
  void ResetZoom();
  // The rows were set anew after `arrived` new rows came in at the end and
  // the `dropped` oldest went: see ChartViewport::RowsMoved.
  void RowsMoved(int arrived, int dropped) { viewport_.RowsMoved(RowCount(), arrived, dropped); }
  // The plot area in view coordinates.
  QRectF PlotRect() const;

  // What the tooltip says at a place of the view: the row's record number,
  // its whole time text and the value(s); empty outside the plot.
  QString HoverText(QPoint viewPos) const;
  // A header and one line per row: record, time, value(s).
  QString RowsCsv() const;
  // The chart as drawn, as PNG or SVG bytes.
  QByteArray ImageBytes(ImageFormat format);
  // Writes ImageBytes whole to `path`; false with `error` when not.
  bool SaveImage(const QString& path, ImageFormat format, QString& error);
  // The context menu's actions: ask for a path and save, copy the CSV.
  void SaveImageAs(ImageFormat format);
  // Where the save dialog starts: the default name in the folder last used.
  static QString SaveStartPath(ImageFormat format);
  void CopyRowsAsCsv();
  QMenu* MakeContextMenu(QWidget* parent);
  void SetSavePathAsker(SavePathAsker asker) { askSavePath_ = std::move(asker); }
  // Adds the owner's own items at the end of the context menu.
  void SetMenuExtension(std::function<void(QMenu*)> extend) { extendMenu_ = std::move(extend); }

 signals:
  // A line for the window's status line (a file saved or not, rows copied).
  void StatusMessage(const QString& text);

 protected:
  bool viewportEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void drawForeground(QPainter* painter, const QRectF& rect) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // The row whose place is nearest a view position, or -1.
  int RowUnder(QPoint viewPos) const;
  void SetView(Range x, Range y);

  QString valueName_;
  QString overlayName_;
  ChartViewport viewport_;
  SavePathAsker askSavePath_;
  std::function<void(QMenu*)> extendMenu_;
  QRubberBand* band_ = nullptr;
  QPoint pressPos_;
  enum class Drag { None, Band, Pan } drag_ = Drag::None;

  std::vector<Row> rows_;
  Type type_ = Type::Bars;
  int penWidth_ = kBarPenWidth;
  std::vector<int> labelledRows_;
  std::vector<int> separators_;
  std::vector<LevelLine> levelLines_;
  std::optional<std::int64_t> markedRecord_;
  QAbstractSeries* mainSeries_ = nullptr;
  int rightReserve_ = 0;
};

}  // namespace norvala
