#pragma once
// The CAM tab: the main view (Picture1), two thumbnails (Picture4, Picture5)
// with their captions, the slot slider (HScroll5, Label12), the coverage box
// and line, and the hidden colour gain sliders (HScroll1..3). It owns its
// widgets and renders the core's image store into them; Form1 places it.

#include <QObject>
#include <QPointer>

#include "images/image_render.h"

class QAction;
class QCheckBox;
class QLabel;
class QScrollBar;
class QWidget;

namespace norvala {

class DecoderCore;
class ImageView;
class PictureWindow;

class CamTab : public QObject {
  Q_OBJECT

 public:
  // Builds the tab on `page`; the gain sliders lie hidden on `client`.
  // `window` shows the busy pointer and is the full picture's neighbour.
  CamTab(DecoderCore& core, QWidget* page, QWidget* client, QWidget* window);

  // Renders a slot into the views and writes the image export.
  void RenderImage(int slot);
  const RenderedViews& Views() const { return views_; }
  // Tints the main view's cells that no chunk has written.
  void ShowCoverage(bool on);
  // The shown slot at full size in its own window.
  void OpenFullPicture();
  PictureWindow* FullPicture() const { return fullPicture_.data(); }
  int ShownSlot() const;
  RenderGains ShownGains() const;

  // The tab's widgets, under the names the window has always given them.
  ImageView* Picture1() const { return picture1_; }
  ImageView* Picture4() const { return picture4_; }
  ImageView* Picture5() const { return picture5_; }
  QLabel* Label12() const { return label12_; }
  QLabel* Label15() const { return label15_; }
  QLabel* Label16() const { return label16_; }
  QScrollBar* HScroll5() const { return hScroll5_; }
  QScrollBar* HScroll1() const { return gains_[0]; }
  QScrollBar* HScroll2() const { return gains_[1]; }
  QScrollBar* HScroll3() const { return gains_[2]; }
  QLabel* Label6() const { return gainLabels_[0]; }
  QLabel* Label9() const { return gainLabels_[1]; }
  QLabel* Label10() const { return gainLabels_[2]; }
  QCheckBox* CoverageBox() const { return coverageBox_; }
  QLabel* CoverageLine() const { return coverageLine_; }
  QAction* CoverageAction() const { return coverageAction_; }

 private:
  void ShowViews();
  void GainSliderChanged(QLabel* label, int value);

  DecoderCore& core_;
  QWidget* window_;
  ImageView* picture1_ = nullptr;
  ImageView* picture4_ = nullptr;
  ImageView* picture5_ = nullptr;
  QLabel* label12_ = nullptr;
  QLabel* label15_ = nullptr;
  QLabel* label16_ = nullptr;
  QScrollBar* hScroll5_ = nullptr;
  QScrollBar* gains_[3] = {};       // red, blue, green
  QLabel* gainLabels_[3] = {};
  QCheckBox* coverageBox_ = nullptr;
  QLabel* coverageLine_ = nullptr;
  QAction* coverageAction_ = nullptr;
  ImageExportState exportState_;
  RenderedViews views_;
  QPointer<PictureWindow> fullPicture_;
};

}  // namespace norvala
