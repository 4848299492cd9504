/*
 * Builds a top-level window that shows one slot's rendered raster as a QImage and keeps each
 * pixel's raw cell and written flag beside it, so it can report them for the pixel under the
 * pointer. PictureWindow owns the image, the zoom and the widgets. PictureCanvas, a friend, paints
 * image_ stretched to its own size and sends mouse, wheel, resize and move events back, which
 * keeps the readout and the zoom in step. SetZoom sizes the canvas from image_, so image_ must be
 * filled by ShowSlot before the first SetZoom, as the constructor does.
 */
#include "ui/dialogs/picture_window.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace norvala {

namespace {

// Each step multiplies or divides the zoom by 1.25, and the result is clamped to 0.25..16. From
// 1.0, twelve steps in give about 14.55 and the thirteenth clamps to 16; seven steps out (about
// 0.21) clamp to 0.25.
constexpr double kZoomStep = 1.25;
constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 16.0;

}  // namespace

// Defined outside the unnamed namespace so that the header's extern declaration links to it.
const QColor kUnwrittenTint(255, 0, 255);

PictureWindow::PictureWindow(const ImageStore& store, const CamCoverage& coverage, int slot, const RenderGains& gains,
                             bool tintUnwritten, QWidget* parent)
    : QWidget(parent, Qt::Window), slot_(slot) {
  setObjectName(QStringLiteral("PictureWindow"));
  // Closing the window, Escape included, destroys it rather than hiding it.
  setAttribute(Qt::WA_DeleteOnClose);

  canvas_ = new PictureCanvas(*this);
  scroll_ = new QScrollArea(this);
  scroll_->setWidget(canvas_);
  scroll_->setAlignment(Qt::AlignCenter);
  scroll_->setBackgroundRole(QPalette::Dark);

  auto* out = new QPushButton(QStringLiteral("\u2212"), this);
  out->setObjectName(QStringLiteral("ZoomOut"));
  out->setToolTip(QStringLiteral("Zoom out (-)"));
  auto* in = new QPushButton(QStringLiteral("+"), this);
  in->setObjectName(QStringLiteral("ZoomIn"));
  in->setToolTip(QStringLiteral("Zoom in (+)"));
  auto* actual = new QPushButton(QStringLiteral("1:1"), this);
  actual->setObjectName(QStringLiteral("ZoomActual"));
  actual->setToolTip(QStringLiteral("Actual size (0)"));
  // Without focus the buttons never take the keys from the window, whose keyPressEvent handles +,
  // -, 0 and Escape.
  for (QPushButton* b : {out, in, actual}) {
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedWidth(40);
  }
  connect(out, &QPushButton::clicked, this, &PictureWindow::ZoomOut);
  connect(in, &QPushButton::clicked, this, &PictureWindow::ZoomIn);
  connect(actual, &QPushButton::clicked, this, [this] { SetZoom(1.0); });
  zoomLabel_ = new QLabel(this);
  readout_ = new QLabel(this);
  readout_->setObjectName(QStringLiteral("Readout"));
  // Sized for the longest readout expected, so the bar does not shift as the text changes.
  readout_->setMinimumWidth(readout_->fontMetrics().horizontalAdvance(QStringLiteral("x 639, y 479, value 1023 (not written)")));

  auto* bar = new QHBoxLayout;
  bar->addWidget(out);
  bar->addWidget(in);
  bar->addWidget(actual);
  bar->addWidget(zoomLabel_);
  bar->addStretch(1);
  bar->addWidget(readout_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(scroll_, 1);
  setFocusPolicy(Qt::StrongFocus);
  ShowSlot(store, coverage, slot, gains, tintUnwritten);
  // Must come after ShowSlot, because the canvas size is taken from image_.
  SetZoom(1.0);
  // The image at 1:1 plus room for the margins and the button bar.
  resize(ImageStore::kWidth + 40, ImageStore::kHeight + 80);
}

void PictureWindow::ShowSlot(const ImageStore& store, const CamCoverage& coverage, int slot, const RenderGains& gains,
                             bool tintUnwritten) {
  slot_ = slot;
  tinted_ = tintUnwritten;
  setWindowTitle(QStringLiteral("Slot %1 at full size").arg(slot));
  const RgbRaster raster = RenderFullSlot(store, slot, gains);
  // The QImage would only wrap the raster's buffer, which dies when this method returns; copy()
  // gives the image its own pixels. Each row is width * 3 bytes of packed RGB.
  image_ = QImage(raster.rgb.data(), raster.width, raster.height, raster.width * 3, QImage::Format_RGB888).copy();
  cells_.resize(ImageStore::kPixels);
  written_.resize(ImageStore::kPixels);
  // A cell that the store returns empty is kept as 0, so its readout shows the value 32768.
  for (std::int64_t p = 0; p < ImageStore::kPixels; ++p) {
    cells_[static_cast<std::size_t>(p)] = store.Cell(slot, p).value_or(0);
    written_[static_cast<std::size_t>(p)] = coverage.Written(slot, p);
  }
  // The tint indexes written_ as y * kWidth + x, so it runs only when the rendered image has the
  // store's full size.
  if (tintUnwritten && image_.width() == ImageStore::kWidth && image_.height() == ImageStore::kHeight) {
    for (int y = 0; y < image_.height(); ++y) {
      uchar* line = image_.scanLine(y);
      for (int x = 0; x < image_.width(); ++x) {
        if (written_[static_cast<std::size_t>(y) * ImageStore::kWidth + static_cast<std::size_t>(x)]) continue;
        uchar* px = line + 3 * x;
        // Each channel is averaged with the tint. For example, a grey of 100 becomes red
        // (100+255)/2 = 177, green 50 and blue 177.
        px[0] = static_cast<uchar>((px[0] + kUnwrittenTint.red()) / 2);
        px[1] = static_cast<uchar>((px[1] + kUnwrittenTint.green()) / 2);
        px[2] = static_cast<uchar>((px[2] + kUnwrittenTint.blue()) / 2);
      }
    }
  }
  canvas_->update();
  // Without this, the readout would still describe the previous slot's cell until the pointer
  // moved.
  PointerFromCursor();
}

void PictureWindow::PointerFromCursor() {
  const QPoint at = canvas_->mapFromGlobal(QCursor::pos());
  // With the pointer outside the canvas, the readout keeps its last text.
  if (canvas_->rect().contains(at)) PointerAt(at);
}

void PictureWindow::SetZoom(double zoom) {
  zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
  // At zoom 1.25 a 640 x 480 image makes an 800 x 600 canvas.
  canvas_->setFixedSize(static_cast<int>(std::lround(image_.width() * zoom_)),
                        static_cast<int>(std::lround(image_.height() * zoom_)));
  // One step out from 1:1 gives 0.8, shown as "80 %".
  zoomLabel_->setText(QStringLiteral("%1 %").arg(std::lround(zoom_ * 100)));
  canvas_->update();
}

void PictureWindow::ZoomIn() { SetZoom(zoom_ * kZoomStep); }
void PictureWindow::ZoomOut() { SetZoom(zoom_ / kZoomStep); }

QString PictureWindow::Readout(int x, int y) const {
  // Pointer positions past the image, for example at a rounded-up canvas edge, give an empty
  // readout.
  if (x < 0 || y < 0 || x >= ImageStore::kWidth || y >= ImageStore::kHeight) return {};
  // Row-major: x 10, y 2 is index 2 * 640 + 10 = 1290.
  const auto p = static_cast<std::size_t>(y) * ImageStore::kWidth + static_cast<std::size_t>(x);
  // A cell holds the pixel value minus 32768.
  const int value = cells_[p] + 32768;
  return QStringLiteral("x %1, y %2, value %3%4").arg(x).arg(y).arg(value).arg(written_[p] ? QString() : QStringLiteral(" (not written)"));
}

QString PictureWindow::ReadoutText() const { return readout_->text(); }

void PictureWindow::PointerAt(QPoint canvasPos) {
  // At zoom 2.5, canvas x 7 gives 2.8 and so pixel 2. The floor sends -0.4 to -1, which has no
  // readout, where truncation would give pixel 0.
  const int x = static_cast<int>(std::floor(canvasPos.x() / zoom_));
  const int y = static_cast<int>(std::floor(canvasPos.y() / zoom_));
  readout_->setText(Readout(x, y));
}

void PictureWindow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Plus:
    // "=" zooms in as well, being the unshifted key that carries "+" on many layouts.
    case Qt::Key_Equal:
      ZoomIn();
      break;
    case Qt::Key_Minus:
      ZoomOut();
      break;
    case Qt::Key_0:
      SetZoom(1.0);
      break;
    case Qt::Key_Escape:
      close();
      break;
    default:
      // Other keys go to the base class and so are not swallowed here.
      QWidget::keyPressEvent(event);
  }
}

PictureCanvas::PictureCanvas(PictureWindow& window) : window_(window) {
  setObjectName(QStringLiteral("PictureCanvas"));
  // Tracking delivers moves with no button held, so the readout follows the pointer.
  setMouseTracking(true);
  setCursor(Qt::CrossCursor);
}

void PictureCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // Drawing into rect() scales the image to the canvas size that SetZoom set.
  painter.drawImage(rect(), window_.image_);
}

void PictureCanvas::mouseMoveEvent(QMouseEvent* event) { window_.PointerAt(event->position().toPoint()); }

// A zoom resizes the canvas and the scroll area moves it: the cell under the
// pointer is another one now.
void PictureCanvas::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  window_.PointerFromCursor();
}

// Scrolling moves the canvas inside the viewport, which also changes the cell under a still
// pointer.
void PictureCanvas::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  window_.PointerFromCursor();
}

void PictureCanvas::wheelEvent(QWheelEvent* event) {
  // A standard notch is 120. Finer wheels give fractions, and pow takes them: half a notch scales
  // the zoom by about 1.118.
  const double notches = event->angleDelta().y() / 120.0;
  if (notches == 0) return;
  // The cell under the pointer stays under it.
  const QPointF at = event->position();
  // Zoom 1 to 1.25 with the pointer at canvas x 400 and the canvas at x -100: cell 400, inView
  // 300, moved 500, so the bar is set to 200 and image x 400 stays at viewport x 300.
  const QPointF cell = at / window_.zoom_;
  const QPoint inView = at.toPoint() + pos();
  window_.SetZoom(window_.zoom_ * std::pow(kZoomStep, notches));
  const QPointF moved = cell * window_.zoom_;
  window_.scroll_->horizontalScrollBar()->setValue(static_cast<int>(std::lround(moved.x())) - inView.x());
  window_.scroll_->verticalScrollBar()->setValue(static_cast<int>(std::lround(moved.y())) - inView.y());
  event->accept();
}

}  // namespace norvala
