// The CAM tab: the main view, two thumbnails, the slot slider and
// the hidden colour gain sliders. The images layer renders the rasters and
// writes the export; this file puts them on screen.
//
// Mended: on the old platform the thumbnails kept no copy of their drawing
// and went blank whenever they were repainted (the tab brought to the front,
// the window uncovered). Here they keep their picture as the main view does.

#include <QCheckBox>
#include <QLabel>
#include <QAction>
#include <QScreen>
#include <QScrollBar>

#include "ui/form1.h"
#include "core/window_rules.h"
#include "images/coverage_view.h"
#include "ui/picture_window.h"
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
  ui_.Picture4 = new ImageView(/*stretch=*/true, page);
  ui_.Picture4->setObjectName(QStringLiteral("Picture4"));
  ui_.Picture4->setGeometry(Twips(1320, 480, 2415, 1815));
  ui_.Picture5 = new ImageView(/*stretch=*/true, page);
  ui_.Picture5->setObjectName(QStringLiteral("Picture5"));
  ui_.Picture5->setGeometry(Twips(1320, 2280, 2415, 1815));
  ui_.Picture1 = new ImageView(/*stretch=*/false, page);
  ui_.Picture1->setObjectName(QStringLiteral("Picture1"));
  ui_.Picture1->setGeometry(Twips(3840, 480, 7215, 5415));
  for (ImageView* view : {ui_.Picture1, ui_.Picture4, ui_.Picture5}) {
    QPalette pal = view->palette();
    pal.setColor(QPalette::Window, Qt::white);
    view->setPalette(pal);
    view->setAutoFillBackground(true);
  }

  ui_.Label15 = new QLabel(page);
  ui_.Label15->setObjectName(QStringLiteral("Label15"));
  ui_.Label15->setGeometry(Twips(480, 480, 840, 255));
  ui_.Label16 = new QLabel(page);
  ui_.Label16->setObjectName(QStringLiteral("Label16"));
  ui_.Label16->setGeometry(Twips(480, 2280, 840, 255));
  ui_.Label12 = new QLabel(page);
  ui_.Label12->setObjectName(QStringLiteral("Label12"));
  ui_.Label12->setGeometry(Twips(2520, 5160, 1095, 255));
  ui_.Label12->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  ui_.HScroll5 = new QScrollBar(Qt::Horizontal, page);
  ui_.HScroll5->setObjectName(QStringLiteral("HScroll5"));
  ui_.HScroll5->setRange(1, 3);
  ui_.HScroll5->setValue(1);
  ui_.HScroll5->setPageStep(1);
  ui_.HScroll5->setTracking(false);
  ui_.HScroll5->setGeometry(Twips(2520, 5520, 1095, 255));
  connect(ui_.HScroll5, &QScrollBar::valueChanged, this, [this](int value) {
    ui_.Label12->setText(QStringLiteral("Slot: ") + QString::number(value));
    RenderImage(ui_.HScroll5->value());
  });

  // Beyond the old tab: which cells chunks wrote, and the slot at full size.
  ui_.CoverageBox = new QCheckBox(QStringLiteral("Show &unwritten cells"), page);
  ui_.CoverageBox->setObjectName(QStringLiteral("CoverageBox"));
  ui_.CoverageBox->setGeometry(Twips(120, 4800, 2295, 255));
  ui_.CoverageBox->setToolTip(QStringLiteral("Tint the cells of the picture that no chunk has written"));
  connect(ui_.CoverageBox, &QCheckBox::toggled, this, [this] { ShowViews(); });
  ui_.CoverageLine = MakeLabel(page, QString(), Twips(120, 5790, 3495, 210), Qt::AlignRight);
  ui_.CoverageLine->setObjectName(QStringLiteral("CoverageLine"));
  ui_.Picture1->setCursor(Qt::PointingHandCursor);
  ui_.Picture1->setToolTip(QStringLiteral("Click to see the slot at full size"));
  ui_.Picture1->installEventFilter(this);
  // The picture's context menu holds the same toggle and the full size.
  ui_.Picture1->setContextMenuPolicy(Qt::ActionsContextMenu);
  ui_.CoverageAction = new QAction(QStringLiteral("Show &Unwritten Cells"), ui_.Picture1);
  ui_.CoverageAction->setObjectName(QStringLiteral("CoverageAction"));
  ui_.CoverageAction->setCheckable(true);
  connect(ui_.CoverageAction, &QAction::toggled, this, &Form1::ShowCoverage);
  connect(ui_.CoverageBox, &QCheckBox::toggled, ui_.CoverageAction, &QAction::setChecked);
  ui_.Picture1->addAction(ui_.CoverageAction);
  auto* fullSize = new QAction(QStringLiteral("Open at &Full Size"), ui_.Picture1);
  fullSize->setObjectName(QStringLiteral("FullSizeAction"));
  connect(fullSize, &QAction::triggered, this, &Form1::OpenFullPicture);
  ui_.Picture1->addAction(fullSize);

  // The colour gains: out of sight and out of reach, so they keep their
  // start-up values; their change handling works all the same.
  auto gainSlider = [this](int value, const char* name, const char* labelName, int top) {
    auto* bar = new QScrollBar(Qt::Horizontal, ui_.Client);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setRange(0, 100);
    bar->setValue(value);
    bar->setTracking(false);
    bar->setGeometry(kClientWidth + 40, top, 100, 17);
    bar->hide();
    auto* label = new QLabel(QString::fromLatin1(labelName), ui_.Client);
    label->setObjectName(QString::fromLatin1(labelName));
    label->setGeometry(kClientWidth + 150, top, 60, 17);
    label->hide();
    connect(bar, &QScrollBar::valueChanged, this, [this, label](int v) { GainSliderChanged(label, v); });
    return std::pair{bar, label};
  };
  std::tie(ui_.HScroll1, ui_.Label6) = gainSlider(kStartRedSlider, "HScroll1", "Label6", 0);
  std::tie(ui_.HScroll2, ui_.Label9) = gainSlider(kStartBlueSlider, "HScroll2", "Label9", 20);
  std::tie(ui_.HScroll3, ui_.Label10) = gainSlider(kStartGreenSlider, "HScroll3", "Label10", 40);
}

void Form1::GainSliderChanged(QLabel* label, int value) {
  label->setText(QString::fromStdString(GainCaption(value)));
  RenderImage(ui_.HScroll5->value());
}

void Form1::RenderImage(int slot) {
  // The busy pointer while the export is written and the views drawn.
  setCursor(Qt::WaitCursor);
  const RenderGains gains = GainsFromSliders(ui_.HScroll1->value(), ui_.HScroll2->value(), ui_.HScroll3->value());
  norvala::RenderImage(core_.Images(), slot, gains, exportState_, views_);
  ShowViews();
  unsetCursor();
}

void Form1::RenderShownSlot() { RenderImage(ui_.HScroll5->value()); }

void Form1::ShowCoverage(bool on) { ui_.CoverageBox->setChecked(on); }

PictureWindow* Form1::FullPicture() const { return fullPicture_.data(); }

void Form1::OpenFullPicture() {
  if (views_.main.Empty()) return;
  if (fullPicture_ != nullptr) fullPicture_->close();
  const RenderGains gains = GainsFromSliders(ui_.HScroll1->value(), ui_.HScroll2->value(), ui_.HScroll3->value());
  fullPicture_ = new PictureWindow(core_.Images(), core_.Coverage(), ui_.HScroll5->value(), gains,
                                   ui_.CoverageBox->isChecked(), this);
  // Beside the window when the screen has room, else over the picture only:
  // never over the CAM tab's controls left of it.
  const QRect frame = frameGeometry();
  const QRect avail = screen() != nullptr ? screen()->availableGeometry() : QRect();
  QPoint at = frame.topRight() + QPoint(8, 0);
  if (avail.isValid() && at.x() + fullPicture_->width() > avail.right()) {
    at = QPoint(frame.left() - 8 - fullPicture_->width(), frame.top());
    if (at.x() < avail.left()) at = ui_.Picture1->mapToGlobal(QPoint(0, 0)) - QPoint(0, 40);
  }
  fullPicture_->move(at);
  fullPicture_->show();
  fullPicture_->raise();
  fullPicture_->activateWindow();
}

void Form1::ShowViews() {
  const int slot = ui_.HScroll5->value();
  QImage main = ToImage(views_.main);
  // Half way towards magenta where no chunk wrote the cell drawn there.
  if (ui_.CoverageBox->isChecked() && !main.isNull()) {
    const UnwrittenMask mask = MaskOfUnwritten(core_.Coverage(), slot, kMainViewScale);
    for (int y = 0; y < std::min(mask.height, main.height()); ++y) {
      uchar* line = main.scanLine(y);
      for (int x = 0; x < std::min(mask.width, main.width()); ++x) {
        if (!mask.At(x, y)) continue;
        uchar* px = line + 3 * x;
        px[0] = static_cast<uchar>((px[0] + kUnwrittenTint.red()) / 2);
        px[1] = static_cast<uchar>((px[1] + kUnwrittenTint.green()) / 2);
        px[2] = static_cast<uchar>((px[2] + kUnwrittenTint.blue()) / 2);
      }
    }
  }
  ui_.Picture1->SetImage(std::move(main));
  // The full-size window follows the slot, the rendering and the tint.
  if (fullPicture_ != nullptr) {
    fullPicture_->ShowSlot(core_.Images(), core_.Coverage(), slot,
                           GainsFromSliders(ui_.HScroll1->value(), ui_.HScroll2->value(), ui_.HScroll3->value()),
                           ui_.CoverageBox->isChecked());
  }
  ShowFitted(ui_.CoverageLine, QString::fromStdString(CoverageLine(core_.Coverage(), slot)));
  if (!views_.thumbnailsDrawn) return;
  ui_.Label15->setText(QString::fromStdString(views_.thumbnails[0].caption));
  ui_.Label16->setText(QString::fromStdString(views_.thumbnails[1].caption));
  ui_.Picture4->SetImage(ToImage(views_.thumbnails[0].raster));
  ui_.Picture5->SetImage(ToImage(views_.thumbnails[1].raster));
}

}  // namespace norvala
