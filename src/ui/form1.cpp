// The window frame: start-up, the tab strip and the status line, the menus,
// the Info window, File > Exit and closing. Positions are the layout's twips
// divided by 15.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include "core/window_rules.h"
#include "ui/chart_control.h"
#include "ui/form1.h"
#include "ui/info_window.h"
#include "ui/window_widgets.h"

namespace norvala {

const QColor Form1::kHighlight(255, 255, 192);
const QColor Form1::kBoxWhite(255, 255, 255);

namespace {

// The old platform's option buttons and check boxes put their caption close
// to the indicator; the window's narrow rows need that room.
class CompactStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    switch (metric) {
      case PM_RadioButtonLabelSpacing:
      case PM_CheckBoxLabelSpacing:
        return 3;
      default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
  }
};

constexpr char kCaption[] = "Norvala-1 Telemetry Decoder (Tamsk)";

}  // namespace

void ShowModalMessageBox(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(kCaption), text, QMessageBox::Ok, parent);
  box.exec();
}

Form1::Form1(DecoderCore& core, ConfSettings settings, std::unique_ptr<LogFileDialog> dialog,
             MessageBoxFn messageBox, QWidget* parent)
    : QMainWindow(parent),
      core_(core),
      settings_(std::move(settings)),
      dialog_(std::move(dialog)),
      messageBox_(std::move(messageBox)) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromLatin1(kCaption));
  // Fixed single border, no maximise button.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  core_.SetObserver(this);

  // Captions and units come from the channel table as the rows are made;
  // the image path and conf.ini came with `settings`; the caller shows us.
  BuildClientArea();
  BuildMenus();
  ui_.Command2->setVisible(settings_.screenshotVisible);

  setFixedSize(sizeHint());
  setAcceptDrops(true);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect avail = screen->availableGeometry();
    move(avail.center() - QPoint(width() / 2, height() / 2));
  }
}

Form1::~Form1() { core_.SetObserver(nullptr); }

void Form1::BuildClientArea() {
  QWidget* client = new QWidget(this);
  ui_.Client = client;
  client->setObjectName(QStringLiteral("Client"));
  client->setFixedSize(kClientWidth, kClientHeight);
  QFont small = client->font();
  small.setPixelSize(11);  // the old platform's "MS Sans Serif" 8.25 at 96 dpi
  // The old font was narrower than today's sans fonts: a slightly condensed
  // face keeps the captions inside their laid-out widths.
  small.setStretch(90);
  client->setFont(small);
  setCentralWidget(client);
  client->installEventFilter(this);

  auto* line1 = new QFrame(client);
  line1->setObjectName(QStringLiteral("Line1"));
  line1->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  line1->setGeometry(0, Px(120) - 1, kClientWidth, 2);

  ui_.SSTab1 = new TabStrip(client);
  ui_.SSTab1->setObjectName(QStringLiteral("SSTab1"));
  ui_.SSTab1->setGeometry(Twips(120, 240, 11175, 6015));
  const std::array<QWidget*, 6> pages{
      ui_.SSTab1->AddPage(QStringLiteral("EPS")),     ui_.SSTab1->AddPage(QStringLiteral("COM / CDHS")),
      ui_.SSTab1->AddPage(QStringLiteral("Outputs")), ui_.SSTab1->AddPage(QStringLiteral("CAM")),
      ui_.SSTab1->AddPage(QStringLiteral("ADCS")),    ui_.SSTab1->AddPage(QStringLiteral("HexDump")),
  };
  ui_.SSTab1->SetCurrentIndex(0);

  BuildChannelPanels(pages);
  BuildProgressBar(pages[0]);
  BuildOutputsTab(pages[2]);
  BuildCamTab(pages[3]);
  BuildSunChart(pages[4]);
  BuildHexDumpTab(pages[5]);
  BuildValueChart();
  BuildSnapshotButton();

  // The status line and the frame count of the last file.
  ui_.Label3 = MakeLabel(client, QString(), Twips(720, 11640, 9735, 255));
  ui_.Label3->setObjectName(QStringLiteral("Label3"));
  ui_.Text2 = new QLineEdit(client);
  ui_.Text2->setObjectName(QStringLiteral("Text2"));
  ui_.Text2->setGeometry(Twips(10680, 11640, 615, 285));
  ui_.Text2->setFrame(false);
  ui_.Text2->setReadOnly(true);
  ui_.Text2->setAlignment(Qt::AlignRight);
  ui_.Text2->setFocusPolicy(Qt::NoFocus);
  QPalette flat = ui_.Text2->palette();
  flat.setColor(QPalette::Base, palette().color(QPalette::Window));
  ui_.Text2->setPalette(flat);

  compactStyle_ = new CompactStyle;
  compactStyle_->setParent(this);
  for (QRadioButton* option : ui_.Option1) option->setStyle(compactStyle_);
  ui_.Check1->setStyle(compactStyle_);
  ui_.Check2->setStyle(compactStyle_);

  // Drops belong to the window, not to the text boxes under the pointer.
  for (QLineEdit* edit : client->findChildren<QLineEdit*>()) edit->setAcceptDrops(false);
  ui_.MSChart1->setAcceptDrops(false);
  ui_.MSChart2->setAcceptDrops(false);
}

void Form1::PlaceOutOfSight(QWidget* w) {
  // Beyond the right edge of the client area, as on the old platform, and
  // hidden so that neither the pointer nor the keyboard reaches it.
  w->move(kClientWidth + 40, w->y());
  w->hide();
}

void Form1::BuildMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
  file->setObjectName(QStringLiteral("MnuFile"));
  ui_.MenuFileOpen = file->addAction(QStringLiteral("Open"));
  ui_.MenuFileOpen->setObjectName(QStringLiteral("MenuFileOpen"));
  connect(ui_.MenuFileOpen, &QAction::triggered, this, &Form1::MenuFileOpen_Click);
  ui_.MenuFileExit = file->addAction(QStringLiteral("Exit"));
  ui_.MenuFileExit->setObjectName(QStringLiteral("MenuFileExit"));
  connect(ui_.MenuFileExit, &QAction::triggered, this, &Form1::close);

  QMenu* telemetry = menuBar()->addMenu(QStringLiteral("Telemetry"));
  telemetry->setObjectName(QStringLiteral("MnuTelemetry"));
  ui_.WriteTLMFile = telemetry->addAction(QStringLiteral("Write TLM File"));
  ui_.WriteTLMFile->setObjectName(QStringLiteral("WriteTLMFile"));
  ui_.WriteTLMFile->setEnabled(false);
  ui_.MnuWritePayloadFile = telemetry->addAction(QStringLiteral("Write Payload File (hex)"));
  ui_.MnuWritePayloadFile->setObjectName(QStringLiteral("MnuWritePayloadFile"));
  connect(ui_.MnuWritePayloadFile, &QAction::triggered, this, [this] { WritePayloadFile_Click(PayloadForm::Plain); });
  ui_.MnuWritePayloadFileTime = telemetry->addAction(QStringLiteral("Write Payload File (hex) with timestamp"));
  ui_.MnuWritePayloadFileTime->setObjectName(QStringLiteral("MnuWritePayloadFileTime"));
  connect(ui_.MnuWritePayloadFileTime, &QAction::triggered, this,
          [this] { WritePayloadFile_Click(PayloadForm::WithTime); });

  // "Info" acts itself and has no items.
  ui_.MnuInfo = menuBar()->addAction(QStringLiteral("Info"));
  ui_.MnuInfo->setObjectName(QStringLiteral("MnuInfo"));
  connect(ui_.MnuInfo, &QAction::triggered, this, &Form1::ShowInfo);
}

void Form1::ShowInfo() {
  // Modeless; built anew after it was closed.
  if (info_ == nullptr) info_ = new InfoWindow(this);
  info_->show();
  info_->raise();
  info_->activateWindow();
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
  // Every resize of the client area lays Picture2 over all of it.
  if (watched == ui_.Client && event->type() == QEvent::Resize) ui_.Picture2->setGeometry(ui_.Client->rect());
  return QMainWindow::eventFilter(watched, event);
}

void Form1::closeEvent(QCloseEvent* event) {
  // Unload and end at once: nothing is saved or asked, the Info window goes
  // too. A batch that waits between files stops before its next file.
  closing_ = true;
  if (info_ != nullptr) info_->close();
  event->accept();
  QCoreApplication::quit();
}

}  // namespace norvala
