#include "ui/dialogs/info_window.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QShortcut>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include "core/view/window_rules.h"
#include "ui/window_widgets.h"

namespace norvala {

namespace {

// The picture: a one-unit cubesat with its solar panels and antenna.
QPixmap CubesatPicture(int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::white);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = size / 200.0;
  p.scale(s, s);
  p.setPen(QPen(QColor(40, 40, 60), 2));
  p.setBrush(QColor(30, 50, 110));
  p.drawRect(20, 80, 45, 40);    // left panel
  p.drawRect(135, 80, 45, 40);   // right panel
  p.setPen(QPen(QColor(90, 120, 190), 1));
  for (int k = 1; k < 3; ++k) {
    p.drawLine(20 + 15 * k, 80, 20 + 15 * k, 120);
    p.drawLine(135 + 15 * k, 80, 135 + 15 * k, 120);
  }
  p.setPen(QPen(QColor(40, 40, 60), 2));
  p.setBrush(QColor(200, 200, 205));
  p.drawRect(65, 65, 70, 70);    // body
  p.setBrush(QColor(60, 60, 70));
  p.drawEllipse(QPointF(100, 100), 12, 12);  // camera lens
  p.drawLine(100, 65, 100, 25);  // antenna
  p.drawLine(100, 25, 115, 15);
  p.setPen(QColor(40, 40, 60));
  QFont f = p.font();
  f.setPixelSize(14);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(0, 160, 200, 24), Qt::AlignCenter, QStringLiteral("Norvala-1"));
  return pm;
}

}  // namespace

InfoWindow::InfoWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Info"));
  setFixedSize(Px(7095), Px(3750));
  // A white card with black text and a blue link, light or dark palette.
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  pal.setColor(QPalette::WindowText, Qt::black);
  pal.setColor(QPalette::Base, Qt::white);
  pal.setColor(QPalette::Text, Qt::black);
  pal.setColor(QPalette::Link, QColor(0, 0, 238));
  setPalette(pal);
  setAutoFillBackground(true);

  title_ = new QLabel(QStringLiteral("Norvala-1   Digital Telemetry Decoder"), this);
  QFont big = font();
  big.setPointSizeF(13.5);
  title_->setFont(big);
  title_->setGeometry(Px(120), Px(120), Px(6855), Px(420));

  auto* versionFrame = new QFrame(this);
  versionFrame->setGeometry(Twips(120, 1320, 3375, 615));
  versionFrame->setFrameStyle(QFrame::Box | QFrame::Plain);
  versionFrame->setStyleSheet(QStringLiteral("QFrame { background: white; color: #c0c0c0; }"));
  version_ = new QLabel(versionFrame);
  version_->setGeometry(versionFrame->rect().adjusted(1, 1, -1, -1));
  version_->setAlignment(Qt::AlignCenter);
  version_->setStyleSheet(QStringLiteral("color: black;"));
  version_->setText(QStringLiteral("Version ") + QString::fromLatin1(kProgramVersion) + QStringLiteral("    (") +
                    QString::fromLatin1(kVersionDate) + QStringLiteral(")"));

  // The maker lines, in the place of the old two: who made it, where it
  // lives and how to report a problem, each in a face that shows it whole.
  const QString address = QString::fromLatin1(kProjectAddress);
  maker_ = new QLabel(QStringLiteral("Made by the Norvala-1 ground software team."), this);
  maker_->setGeometry(Twips(120, 2040, 3735, 200));
  address_ = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(address.toHtmlEscaped()), this);
  address_->setGeometry(Twips(120, 2240, 3735, 200));
  address_->setTextFormat(Qt::RichText);
  address_->setOpenExternalLinks(true);
  address_->setTextInteractionFlags(Qt::TextBrowserInteraction);
  report_ = new QLabel(QStringLiteral("Report a problem there as an issue, with the log and what you saw."), this);
  report_->setObjectName(QStringLiteral("ReportLine"));
  FitCaption(maker_);
  // Two lines in the maker's face rather than one too small to read.
  report_->setFont(maker_->font());
  report_->setWordWrap(true);
  report_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  report_->setGeometry(Twips(120, 2440, 3735, 420));
  // A link's width is its address's.
  QLabel probe(address, this);
  probe.setGeometry(address_->geometry());
  FitCaption(&probe);
  address_->setFont(probe.font());
  address_->setToolTip(address);

  auto* offsetLabel = new QLabel(QStringLiteral("Time Offset (Real - OBC Time)"), this);
  offsetLabel->setGeometry(Twips(120, 2880, 3375, 240));
  timeOffset_ = new QLineEdit(QStringLiteral("1362299070"), this);
  timeOffset_->setGeometry(Twips(120, 3120, 3375, 285));

  picture_ = new QLabel(this);
  picture_->setGeometry(Twips(3960, 600, 3000, 3000));
  picture_->setPixmap(CubesatPicture(Px(3000)));

  // Escape closes it, as it closes a dialog.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &QWidget::close);

  // Centred on the screen.
  if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
    const QRect avail = screen->availableGeometry();
    move(avail.center() - rect().center());
  }
}

}  // namespace norvala
