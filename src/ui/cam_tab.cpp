// The CAM tab: the main view, two thumbnails, the slot slider and
// the hidden colour gain sliders. The core renders the rasters and writes
// the export; this file puts them on screen.
//
// Mended: on the old platform the thumbnails kept no copy of their drawing
// and went blank whenever they were repainted (the tab brought to the front,
// the window uncovered). Here they keep their picture as the main view does.

#include <QLabel>
#include <QScrollBar>

#include "ui/form1.h"
#include "core/window_rules.h"
#include "ui/window_widgets.h"

namespace norvala {

namespace {

QImage ToImage(const RgbRaster& raster) {
  if (raster.Empty()) return {};
  // A deep copy: the raster is overwritten by the next render.
  return QImage(raster.rgb.data(), raster.width, raster.height, raster.width * 3, QImage::Format_RGB888).copy();
}

}  // namespace

void Form1::BuildCamTab(QWidget* page) {
  picture4_ = new ImageView(/*stretch=*/true, page);
  picture4_->setObjectName(QStringLiteral("Picture4"));
  picture4_->setGeometry(Twips(1320, 480, 2415, 1815));
  picture5_ = new ImageView(/*stretch=*/true, page);
  picture5_->setObjectName(QStringLiteral("Picture5"));
  picture5_->setGeometry(Twips(1320, 2280, 2415, 1815));
  picture1_ = new ImageView(/*stretch=*/false, page);
  picture1_->setObjectName(QStringLiteral("Picture1"));
  picture1_->setGeometry(Twips(3840, 480, 7215, 5415));
  for (ImageView* view : {picture1_, picture4_, picture5_}) {
    QPalette pal = view->palette();
    pal.setColor(QPalette::Window, Qt::white);
    view->setPalette(pal);
    view->setAutoFillBackground(true);
  }

  label15_ = new QLabel(page);
  label15_->setObjectName(QStringLiteral("Label15"));
  label15_->setGeometry(Twips(480, 480, 840, 255));
  label16_ = new QLabel(page);
  label16_->setObjectName(QStringLiteral("Label16"));
  label16_->setGeometry(Twips(480, 2280, 840, 255));
  label12_ = new QLabel(page);
  label12_->setObjectName(QStringLiteral("Label12"));
  label12_->setGeometry(Twips(2520, 5160, 1095, 255));
  label12_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  hScroll5_ = new QScrollBar(Qt::Horizontal, page);
  hScroll5_->setObjectName(QStringLiteral("HScroll5"));
  hScroll5_->setRange(1, 3);
  hScroll5_->setValue(1);
  hScroll5_->setPageStep(1);
  hScroll5_->setTracking(false);
  hScroll5_->setGeometry(Twips(2520, 5520, 1095, 255));
  connect(hScroll5_, &QScrollBar::valueChanged, this, [this](int value) {
    label12_->setText(QStringLiteral("Slot: ") + QString::number(value));
    RenderImage(hScroll5_->value());
  });

  // The colour gains: out of sight and out of reach, so they keep their
  // start-up values; their change handling works all the same.
  auto gainSlider = [this](int value, const char* name, const char* labelName, int top) {
    auto* bar = new QScrollBar(Qt::Horizontal, client_);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setRange(0, 100);
    bar->setValue(value);
    bar->setTracking(false);
    bar->setGeometry(kClientWidth + 40, top, 100, 17);
    bar->hide();
    auto* label = new QLabel(QString::fromLatin1(labelName), client_);
    label->setObjectName(QString::fromLatin1(labelName));
    label->setGeometry(kClientWidth + 150, top, 60, 17);
    label->hide();
    connect(bar, &QScrollBar::valueChanged, this, [this, label](int v) { GainSliderChanged(label, v); });
    return std::pair{bar, label};
  };
  std::tie(hScroll1_, label6_) = gainSlider(kStartRedSlider, "HScroll1", "Label6", 0);
  std::tie(hScroll2_, label9_) = gainSlider(kStartBlueSlider, "HScroll2", "Label9", 20);
  std::tie(hScroll3_, label10_) = gainSlider(kStartGreenSlider, "HScroll3", "Label10", 40);
}

void Form1::GainSliderChanged(QLabel* label, int value) {
  label->setText(QString::fromStdString(GainCaption(value)));
  RenderImage(hScroll5_->value());
}

void Form1::RenderImage(int slot) {
  // 1. Hourglass, 2. export, 3. main view, 4. thumbnails, 5. default pointer.
  setCursor(Qt::WaitCursor);
  const RenderGains gains = GainsFromSliders(hScroll1_->value(), hScroll2_->value(), hScroll3_->value());
  norvala::RenderImage(core_.Images(), slot, gains, exportState_, views_);
  ShowViews();
  unsetCursor();
}

void Form1::ShowViews() {
  picture1_->SetImage(ToImage(views_.main));
  if (!views_.thumbnailsDrawn) return;
  label15_->setText(QString::fromStdString(views_.thumbnails[0].caption));
  label16_->setText(QString::fromStdString(views_.thumbnails[1].caption));
  picture4_->SetImage(ToImage(views_.thumbnails[0].raster));
  picture5_->SetImage(ToImage(views_.thumbnails[1].raster));
}

}  // namespace norvala
