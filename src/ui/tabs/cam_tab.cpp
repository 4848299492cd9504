// The CAM tab (ui/tabs/cam_tab.h) and its place in the window. The images layer
// renders the rasters and writes the export; the tab puts them on screen.
//
// Mended: on the old platform the thumbnails kept no copy of their drawing
// and went blank whenever they were repainted (the tab brought to the front,
// the window uncovered). Here they keep their picture as the main view does.

#include <QCheckBox>
#include <QLabel>
#include <QAction>
#include <QScreen>
#include <QScrollBar>

#include "ui/tabs/cam_tab.h"
#include "ui/form1.h"
#include "core/view/window_rules.h"
#include "images/coverage_view.h"
#include "ui/dialogs/picture_window.h"
#include "ui/window_widgets.h"

namespace norvala {

namespace {

QImage ToImage(const RgbRaster& raster) {
  if (raster.Empty()) return {};
  // A deep copy: the raster is overwritten by the next render.
  return QImage(raster.rgb.data(), raster.width, raster.height, raster.width * 3, QImage::Format_RGB888).copy();
}

}  // namespace

CamTab::CamTab(DecoderCore& core, QWidget* page, QWidget* client, QWidget* window)
    : QObject(page), core_(core), window_(window) {
  picture4_ = new ImageView(/*stretch=*/true, page);
  picture4_->setObjectName(QStringLiteral("Picture4"));
  picture4_->setGeometry(Twips(1320, 480, 2415, 1815));
  picture5_ = new ImageView(/*stretch=*/true, page);
  picture5_->setObjectName(QStringLiteral("Picture5"));
  picture5_->setGeometry(Twips(1320, 2280, 2415, 1815));
  picture1_ = new ImageView(/*stretch=*/false, page);
  picture1_->setObjectName(QStringLiteral("Picture1"));
  picture1_->setGeometry(Twips(3840, 480, 7215, 5415));
  // The pictures lie on the palette's base: white, or dark in a dark palette.
  for (ImageView* view : {picture1_, picture4_, picture5_}) {
    view->setBackgroundRole(QPalette::Base);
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

  // Beyond the old tab: which cells chunks wrote, and the slot at full size.
  coverageBox_ = new QCheckBox(QStringLiteral("Show &unwritten cells"), page);
  coverageBox_->setObjectName(QStringLiteral("CoverageBox"));
  coverageBox_->setGeometry(Twips(120, 4800, 2295, 255));
  coverageBox_->setToolTip(QStringLiteral("Tint the cells of the picture that no chunk has written"));
  connect(coverageBox_, &QCheckBox::toggled, this, [this] { ShowViews(); });
  coverageLine_ = MakeLabel(page, QString(), Twips(120, 5790, 3495, 210), Qt::AlignRight);
  coverageLine_->setObjectName(QStringLiteral("CoverageLine"));
  picture1_->setCursor(Qt::PointingHandCursor);
  picture1_->setToolTip(QStringLiteral("Click to see the slot at full size"));
  // The picture's context menu holds the same toggle and the full size.
  picture1_->setContextMenuPolicy(Qt::ActionsContextMenu);
  coverageAction_ = new QAction(QStringLiteral("Show &Unwritten Cells"), picture1_);
  coverageAction_->setObjectName(QStringLiteral("CoverageAction"));
  coverageAction_->setCheckable(true);
  connect(coverageAction_, &QAction::toggled, this, &CamTab::ShowCoverage);
  connect(coverageBox_, &QCheckBox::toggled, coverageAction_, &QAction::setChecked);
  picture1_->addAction(coverageAction_);
  auto* fullSize = new QAction(QStringLiteral("Open at &Full Size"), picture1_);
  fullSize->setObjectName(QStringLiteral("FullSizeAction"));
  connect(fullSize, &QAction::triggered, this, &CamTab::OpenFullPicture);
  picture1_->addAction(fullSize);

  // The colour gains: out of sight and out of reach, so they keep their
  // start-up values; their change handling works all the same.
  struct Gain {
    int value;
    const char* name;
    const char* labelName;
    int top;
  };
  const Gain gains[3] = {{kStartRedSlider, "HScroll1", "Label6", 0},
                         {kStartBlueSlider, "HScroll2", "Label9", 20},
                         {kStartGreenSlider, "HScroll3", "Label10", 40}};
  for (int i = 0; i < 3; ++i) {
    const Gain& g = gains[i];
    auto* bar = new QScrollBar(Qt::Horizontal, client);
    bar->setObjectName(QString::fromLatin1(g.name));
    bar->setRange(0, 100);
    bar->setValue(g.value);
    bar->setTracking(false);
    bar->setGeometry(Form1::kClientWidth + 40, g.top, 100, 17);
    bar->hide();
    auto* label = new QLabel(QString::fromLatin1(g.labelName), client);
    label->setObjectName(QString::fromLatin1(g.labelName));
    label->setGeometry(Form1::kClientWidth + 150, g.top, 60, 17);
    label->hide();
    connect(bar, &QScrollBar::valueChanged, this, [this, label](int v) { GainSliderChanged(label, v); });
    gains_[i] = bar;
    gainLabels_[i] = label;
  }
}

int CamTab::ShownSlot() const { return hScroll5_->value(); }

RenderGains CamTab::ShownGains() const {
  return GainsFromSliders(gains_[0]->value(), gains_[1]->value(), gains_[2]->value());
}

void CamTab::GainSliderChanged(QLabel* label, int value) {
  label->setText(QString::fromStdString(GainCaption(value)));
  RenderImage(hScroll5_->value());
}

void CamTab::RenderImage(int slot) {
  // The busy pointer while the export is written and the views drawn.
  window_->setCursor(Qt::WaitCursor);
  norvala::RenderImage(core_.Images(), slot, ShownGains(), exportState_, views_);
  ShowViews();
  window_->unsetCursor();
}

void CamTab::ShowCoverage(bool on) { coverageBox_->setChecked(on); }

void CamTab::OpenFullPicture() {
  if (views_.main.Empty()) return;
  if (fullPicture_ != nullptr) fullPicture_->close();
  fullPicture_ = new PictureWindow(core_.Images(), core_.Coverage(), hScroll5_->value(), ShownGains(),
                                   coverageBox_->isChecked(), window_);
  // Beside the window when the screen has room, else over the picture only:
  // never over the CAM tab's controls left of it.
  const QRect frame = window_->frameGeometry();
  const QRect avail = window_->screen() != nullptr ? window_->screen()->availableGeometry() : QRect();
  QPoint at = frame.topRight() + QPoint(8, 0);
  if (avail.isValid() && at.x() + fullPicture_->width() > avail.right()) {
    at = QPoint(frame.left() - 8 - fullPicture_->width(), frame.top());
    if (at.x() < avail.left()) at = picture1_->mapToGlobal(QPoint(0, 0)) - QPoint(0, 40);
  }
  fullPicture_->move(at);
  fullPicture_->show();
  fullPicture_->raise();
  fullPicture_->activateWindow();
}

void CamTab::ShowViews() {
  const int slot = hScroll5_->value();
  QImage main = ToImage(views_.main);
  // Half way towards magenta where no chunk wrote the cell drawn there.
  if (coverageBox_->isChecked() && !main.isNull()) {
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
  picture1_->SetImage(std::move(main));
  // The full-size window follows the slot, the rendering and the tint.
  if (fullPicture_ != nullptr) {
    fullPicture_->ShowSlot(core_.Images(), core_.Coverage(), slot, ShownGains(), coverageBox_->isChecked());
  }
  ShowFitted(coverageLine_, QString::fromStdString(norvala::CoverageLine(core_.Coverage(), slot)));
  if (!views_.thumbnailsDrawn) return;
  label15_->setText(QString::fromStdString(views_.thumbnails[0].caption));
  label16_->setText(QString::fromStdString(views_.thumbnails[1].caption));
  picture4_->SetImage(ToImage(views_.thumbnails[0].raster));
  picture5_->SetImage(ToImage(views_.thumbnails[1].raster));
}

// --- The tab in the window ----------------------------------------------------

void Form1::BuildCamTab(QWidget* page) {
  cam_ = new CamTab(core_, page, ui_.Client, this);
  ui_.Picture1 = cam_->Picture1();
  ui_.Picture4 = cam_->Picture4();
  ui_.Picture5 = cam_->Picture5();
  ui_.Label12 = cam_->Label12();
  ui_.Label15 = cam_->Label15();
  ui_.Label16 = cam_->Label16();
  ui_.HScroll5 = cam_->HScroll5();
  ui_.HScroll1 = cam_->HScroll1();
  ui_.HScroll2 = cam_->HScroll2();
  ui_.HScroll3 = cam_->HScroll3();
  ui_.Label6 = cam_->Label6();
  ui_.Label9 = cam_->Label9();
  ui_.Label10 = cam_->Label10();
  ui_.CoverageBox = cam_->CoverageBox();
  ui_.CoverageLine = cam_->CoverageLine();
  ui_.CoverageAction = cam_->CoverageAction();
  // A click or Enter on the picture opens it at full size (eventFilter).
  ui_.Picture1->installEventFilter(this);
}

void Form1::RenderImage(int slot) { cam_->RenderImage(slot); }

void Form1::RenderShownSlot() { cam_->RenderImage(cam_->ShownSlot()); }

const RenderedViews& Form1::Views() const { return cam_->Views(); }

void Form1::ShowCoverage(bool on) { cam_->ShowCoverage(on); }

PictureWindow* Form1::FullPicture() const { return cam_->FullPicture(); }

void Form1::OpenFullPicture() { cam_->OpenFullPicture(); }

}  // namespace norvala
