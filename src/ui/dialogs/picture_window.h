#pragma once
// One picture slot at its full 640 x 480 size in a window of its own, with
// zoom (wheel, buttons, + and - keys, 0 for 1:1) and a readout of the cell
// under the pointer: x, y and the 10-bit value. It holds a copy of the slot;
// the CAM tab hands it the slot again whenever it shows another slot or a
// new rendering, with the tint of unwritten cells when that is on.

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "images/cam_coverage.h"
#include "images/image_render.h"
#include "images/image_store.h"

class QLabel;
class QScrollArea;

namespace norvala {

class PictureCanvas;

// Unwritten cells are drawn half way towards this colour, here and on the CAM tab.
extern const QColor kUnwrittenTint;

class PictureWindow : public QWidget {
  Q_OBJECT

 public:
  PictureWindow(const ImageStore& store, const CamCoverage& coverage, int slot, const RenderGains& gains,
                bool tintUnwritten, QWidget* parent = nullptr);
  // Takes up a slot anew (keeping the zoom and the scroll place).
  void ShowSlot(const ImageStore& store, const CamCoverage& coverage, int slot, const RenderGains& gains,
                bool tintUnwritten);
  bool Tinted() const { return tinted_; }

  int Slot() const { return slot_; }
  const QImage& Image() const { return image_; }
  double Zoom() const { return zoom_; }
  void SetZoom(double zoom);
  void ZoomIn();
  void ZoomOut();
  // What the readout says for image pixel (x, y), and for the pointer at a
  // place of the canvas.
  QString Readout(int x, int y) const;
  QString ReadoutText() const;
  PictureCanvas* Canvas() const { return canvas_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  friend class PictureCanvas;
  void PointerAt(QPoint canvasPos);
  // The readout for wherever the pointer now is over the canvas (after a zoom moved the canvas under it).
  void PointerFromCursor();

  int slot_;
  bool tinted_ = false;
  QImage image_;
  std::vector<std::int16_t> cells_;
  std::vector<bool> written_;
  double zoom_ = 1.0;
  PictureCanvas* canvas_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QLabel* zoomLabel_ = nullptr;
  QLabel* readout_ = nullptr;
};

// The picture drawn at the window's zoom, without smoothing: each cell a
// square of zoom x zoom screen pixels.
class PictureCanvas : public QWidget {
  Q_OBJECT

 public:
  explicit PictureCanvas(PictureWindow& window);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  PictureWindow& window_;
};

}  // namespace norvala
