// Window layout, start-up and configuration; the Info window,
// File > Exit and closing. Positions are the Part's twips divided by 15.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>

#include "ui/chart_control.h"
#include "ui/form1.h"
#include "ui/info_window.h"
#include "ui/list_models.h"
#include "core/window_rules.h"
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

// Channel rows: 240 twips apart from y = 360 inside their panel.
constexpr int kRowTop = 360;
constexpr int kRowPitch = 240;
constexpr int kRowHeight = 240;
constexpr int kEmptyRow = -1;

struct PanelSpec {
  int frame;                   // FrameN
  const char* caption;
  int tab;                     // page of SSTab1
  int left, top, width, height;
  std::vector<int> rows;       // channel per row, kEmptyRow for an empty row
};

// The panels and their channel rows, top to bottom.
const std::vector<PanelSpec>& Panels() {
  static const std::vector<PanelSpec> panels = [] {
    auto range = [](int first, int last) {
      std::vector<int> v;
      for (int c = first; c <= last; ++c) v.push_back(c);
      return v;
    };
    auto join = [](std::initializer_list<std::vector<int>> parts) {
      std::vector<int> v;
      for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
      return v;
    };
    const std::vector<int> gap{kEmptyRow};
    return std::vector<PanelSpec>{
        {1, "EPS ", 0, 120, 480, 2655, 5055, range(27, 45)},
        {2, "Power", 0, 2880, 480, 2655, 5055, join({range(16, 23), gap, range(4, 12)})},
        {3, "SPB / MPPT", 0, 5640, 480, 2655, 5055,
         {1, 2, 3, kEmptyRow, 13, 14, 15, kEmptyRow, 24, 25, 26, kEmptyRow, 46, 47, 48, kEmptyRow, 50, 49}},
        {4, "COM HK", 0, 8400, 480, 2655, 5055, {51, 54, 56, 57, 58, kEmptyRow, 52, 53, 55}},
        {6, "CDHS HK", 1, 120, 480, 5415, 5055, join({{59}, range(60, 65), gap, range(68, 77)})},
        {7, "Gyro 0", 4, 120, 480, 2655, 1335, range(80, 82)},
        {8, "Gyro 1", 4, 2880, 480, 2655, 1335, range(83, 85)},
        {9, "Gyro 2", 4, 5640, 480, 2655, 1335, range(86, 88)},
        {10, "Gyro 3", 4, 8400, 480, 2655, 1335, range(89, 91)},
        {11, "Magn 0", 4, 120, 1920, 2655, 1335, range(92, 94)},
        {12, "Magn 1", 4, 2880, 1920, 2655, 1335, range(95, 97)},
        {13, "ADCS Temps", 4, 5640, 1920, 2775, 1335, {78, 79, 98}},
    };
  }();
  return panels;
}

// Where the rows of a panel put their three widgets (twips).
struct RowGeometry {
  int optionLeft, optionWidth, boxLeft, boxWidth, unitLeft, unitWidth;
};

RowGeometry RowGeometryFor(int frame, int channel) {
  if (frame == 6) {
    if (channel == 59) return {120, 1575, 1800, 3135, 5040, 255};
    return {120, 3495, 3720, 1215, 5040, 255};
  }
  const int boxWidth = (channel == 49 || channel == 50) ? 855 : 615;
  return {120, 1335, 1560, boxWidth, 2280, 255};
}

QFont FixedPitchFont() {
  QFont f;
  if (QFontDatabase::families().contains(QStringLiteral("Courier New"))) {
    f = QFont(QStringLiteral("Courier New"));
  } else {
    f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  }
  f.setPointSizeF(8.25);
  return f;
}

QLabel* MakeLabel(QWidget* parent, const QString& text, QRect geometry, Qt::Alignment align = Qt::AlignLeft) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(geometry);
  label->setAlignment(align | Qt::AlignVCenter);
  return label;
}

QListView* MakeList(QWidget* parent, QAbstractItemModel* model, QRect geometry) {
  auto* view = new QListView(parent);
  view->setGeometry(geometry);
  view->setModel(model);
  view->setUniformItemSizes(true);
  view->setFont(FixedPitchFont());
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  view->setTextElideMode(Qt::ElideNone);
  view->setLayoutMode(QListView::Batched);
  view->setBatchSize(4096);
  return view;
}

QScrollBar* MakeSlider(QWidget* parent, int minimum, int maximum, int value, QRect geometry) {
  auto* bar = new QScrollBar(Qt::Horizontal, parent);
  bar->setRange(minimum, maximum);
  bar->setValue(value);
  // Changes are reported on a click or when the thumb is let go, not while
  // it is dragged (the old platform's Change event).
  bar->setTracking(false);
  bar->setGeometry(geometry);
  return bar;
}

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

  // Start-up, in order: 1. captions and units from the ChannelTable (made with
  // the rows); 2. and 3. ImagePath and conf.ini came with `settings`;
  // 4. Picture2 hidden; 5. shown by the caller.
  BuildLayout();
  BuildMenus();
  command2_->setVisible(settings_.screenshotVisible);

  setFixedSize(sizeHint());
  setAcceptDrops(true);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect avail = screen->availableGeometry();
    move(avail.center() - QPoint(width() / 2, height() / 2));
  }
}

Form1::~Form1() { core_.SetObserver(nullptr); }

void Form1::BuildLayout() {
  client_ = new QWidget(this);
  client_->setObjectName(QStringLiteral("Client"));
  client_->setFixedSize(kClientWidth, kClientHeight);
  QFont small = client_->font();
  small.setPixelSize(11);  // the old platform's "MS Sans Serif" 8.25 at 96 dpi
  // The old font was narrower than today's sans fonts: a slightly condensed
  // face keeps the captions inside the Part's widths.
  small.setStretch(90);
  client_->setFont(small);
  setCentralWidget(client_);
  client_->installEventFilter(this);

  auto* line1 = new QFrame(client_);
  line1->setObjectName(QStringLiteral("Line1"));
  line1->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  line1->setGeometry(0, Px(120) - 1, kClientWidth, 2);

  sstab1_ = new TabStrip(client_);
  sstab1_->setObjectName(QStringLiteral("SSTab1"));
  sstab1_->setGeometry(Twips(120, 240, 11175, 6015));
  QWidget* eps = sstab1_->AddPage(QStringLiteral("EPS"));
  QWidget* comCdhs = sstab1_->AddPage(QStringLiteral("COM / CDHS"));
  QWidget* outputs = sstab1_->AddPage(QStringLiteral("Outputs"));
  QWidget* cam = sstab1_->AddPage(QStringLiteral("CAM"));
  QWidget* adcs = sstab1_->AddPage(QStringLiteral("ADCS"));
  QWidget* hexDump = sstab1_->AddPage(QStringLiteral("HexDump"));
  sstab1_->SetCurrentIndex(0);
  const std::array<QWidget*, 6> pages{eps, comCdhs, outputs, cam, adcs, hexDump};

  // Panels and channel rows.
  for (const PanelSpec& entry : Panels()) {
    auto* panel = new Panel(QString::fromLatin1(entry.caption), pages[static_cast<std::size_t>(entry.tab)]);
    panel->setObjectName(QStringLiteral("Frame%1").arg(entry.frame));
    panel->setGeometry(Twips(entry.left, entry.top, entry.width, entry.height));
    frames_[static_cast<std::size_t>(entry.frame)] = panel;
  }
  BuildChannelRows();

  label4_ = MakeLabel(frames_[4], QString(), Twips(120, 4440, 2295, 255));
  label4_->setObjectName(QStringLiteral("Label4"));
  QFont bold = small;
  bold.setPointSizeF(9.75);
  bold.setBold(true);
  label4_->setFont(bold);

  progressBar1_ = new QProgressBar(eps);
  progressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
  progressBar1_->setGeometry(Twips(120, 5640, 10935, 195));
  progressBar1_->setTextVisible(false);
  progressBar1_->setRange(0, 100);
  progressBar1_->setValue(0);
  progressBar1_->hide();

  // Outputs tab.
  outputsModel_ = new OutputsModel(core_, this);
  list2_ = MakeList(outputs, outputsModel_, Twips(120, 480, 10935, 5310));
  list2_->setObjectName(QStringLiteral("List2"));
  label8_ = MakeLabel(outputs, QString(), Twips(9840, 5280, 615, 255), Qt::AlignRight);
  label8_->setObjectName(QStringLiteral("Label8"));
  label8_->raise();

  // CAM tab.
  BuildCamTab(cam);

  // ADCS tab.
  label11_ = MakeLabel(adcs, QString(), Twips(8880, 2640, 2175, 255), Qt::AlignRight);
  label11_->setObjectName(QStringLiteral("Label11"));
  hScroll4_ = MakeSlider(adcs, 1, 32767, 1, Twips(10080, 3000, 975, 255));  // the default maximum
  hScroll4_->setObjectName(QStringLiteral("HScroll4"));
  connect(hScroll4_, &QScrollBar::valueChanged, this, [this](int value) { DrawSunChart(value); });
  auto* frame14 = new Panel(QStringLiteral("24 hours sun sensor values"), adcs);
  frame14->setObjectName(QStringLiteral("Frame14"));
  frame14->setGeometry(Twips(120, 3360, 10935, 2535));
  frames_[14] = frame14;
  msChart2_ = new ChartControl(frame14);
  msChart2_->setObjectName(QStringLiteral("MSChart2"));
  msChart2_->setGeometry(Twips(120, 240, 10695, 2055));
  msChart2_->setToolTip(QStringLiteral("graphical value"));

  // HexDump tab.
  hexDumpModel_ = new HexDumpModel(core_, this);
  list6_ = MakeList(hexDump, hexDumpModel_, Twips(120, 480, 10935, 4680));
  list6_->setObjectName(QStringLiteral("List6"));
  check2_ = new QCheckBox(QStringLiteral("filter for string:"), hexDump);
  check2_->setObjectName(QStringLiteral("Check2"));
  // Up to the filter box: the laid-out 1335 twips clip the caption's colon.
  check2_->setGeometry(Twips(120, 5280, 1425, 195));
  text6_ = new QLineEdit(hexDump);
  text6_->setObjectName(QStringLiteral("Text6"));
  text6_->setGeometry(Twips(1560, 5280, 4335, 285));
  // textChanged, not textEdited: File > Open emptying the box filters too.
  connect(text6_, &QLineEdit::textChanged, this, &Form1::Text6_Change);
  label13_ = MakeLabel(hexDump, QString(), Twips(9960, 5040, 975, 255), Qt::AlignRight);
  label13_->setObjectName(QStringLiteral("Label13"));
  label13_->raise();

  // Below the tabs: the value chart, "B", "S", the status line, the frame count.
  auto* frame5 = new Panel(QString(), client_);
  frame5->setObjectName(QStringLiteral("Frame5"));
  frame5->setGeometry(Twips(120, 6360, 11175, 5175));
  frames_[5] = frame5;
  msChart1_ = new ChartControl(frame5);
  msChart1_->setObjectName(QStringLiteral("MSChart1"));
  msChart1_->setGeometry(Twips(240, 240, 10815, 4815));
  msChart1_->setToolTip(QStringLiteral("graphical value"));

  check1_ = new QCheckBox(QStringLiteral("B"), client_);
  check1_->setObjectName(QStringLiteral("Check1"));
  check1_->setGeometry(Twips(10800, 11280, 375, 195));
  check1_->setChecked(true);
  check1_->raise();
  connect(check1_, &QCheckBox::clicked, this, [this] { Draw_Chart(selectedChannel_); });

  command2_ = new QPushButton(QStringLiteral("S"), client_);
  command2_->setObjectName(QStringLiteral("Command2"));
  command2_->setGeometry(Twips(120, 11640, 495, 315));
  connect(command2_, &QPushButton::clicked, this, &Form1::Command2_Click);

  label3_ = MakeLabel(client_, QString(), Twips(720, 11640, 9735, 255));
  label3_->setObjectName(QStringLiteral("Label3"));

  text2_ = new QLineEdit(client_);
  text2_->setObjectName(QStringLiteral("Text2"));
  text2_->setGeometry(Twips(10680, 11640, 615, 285));
  text2_->setFrame(false);
  text2_->setReadOnly(true);
  text2_->setAlignment(Qt::AlignRight);
  text2_->setFocusPolicy(Qt::NoFocus);
  QPalette flat = text2_->palette();
  flat.setColor(QPalette::Base, palette().color(QPalette::Window));
  text2_->setPalette(flat);

  // Out of sight: the snapshot buffer and the colour gain sliders.
  picture2_ = new QWidget(client_);
  picture2_->setObjectName(QStringLiteral("Picture2"));
  picture2_->hide();
  picture2_->setGeometry(client_->rect());

  compactStyle_ = new CompactStyle;
  compactStyle_->setParent(this);
  for (QRadioButton* option : option1_) option->setStyle(compactStyle_);
  check1_->setStyle(compactStyle_);
  check2_->setStyle(compactStyle_);

  // Drops belong to the window, not to the text boxes under the pointer.
  for (QLineEdit* edit : client_->findChildren<QLineEdit*>()) edit->setAcceptDrops(false);
  msChart1_->setAcceptDrops(false);
  msChart2_->setAcceptDrops(false);
}

void Form1::BuildChannelRows() {
  auto makeRow = [this](QWidget* parent, int channel, const RowGeometry& g, int top) {
    const Channel& ch = ChannelTable[static_cast<std::size_t>(channel)];
    auto* option = new QRadioButton(Latin1(ch.caption),
                                    parent);
    option->setObjectName(QStringLiteral("Option1_%1").arg(channel));
    // The selection is made exclusive over all 99 buttons by the selection
    // itself, across panels.
    option->setAutoExclusive(false);
    option->setGeometry(Twips(g.optionLeft, top, g.optionWidth, kRowHeight));
    connect(option, &QRadioButton::clicked, this, [this, channel] { SelectChannel(channel); });
    option1_[static_cast<std::size_t>(channel)] = option;

    auto* box = new QLineEdit(parent);
    box->setObjectName(QStringLiteral("Text1_%1").arg(channel));
    box->setGeometry(Twips(g.boxLeft, top, g.boxWidth, kRowHeight));
    box->setTextMargins(1, 0, 1, 0);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, kBoxWhite);
    box->setPalette(pal);
    text1_[static_cast<std::size_t>(channel)] = box;

    if (ch.unitLabel != UnitLabel::Absent) {
      auto* unit = new QLabel(Latin1(ch.unit), parent);
      unit->setObjectName(QStringLiteral("Unit_%1").arg(channel));
      unit->setGeometry(Twips(g.unitLeft, top, g.unitWidth, kRowHeight));
      unit_[static_cast<std::size_t>(channel)] = unit;
      if (ch.unitLabel == UnitLabel::Hidden) PlaceOutOfSight(unit);
    }
  };

  std::array<bool, kChannelCount> placed{};
  for (const PanelSpec& entry : Panels()) {
    Panel* panel = frames_[static_cast<std::size_t>(entry.frame)];
    for (std::size_t row = 0; row < entry.rows.size(); ++row) {
      const int channel = entry.rows[row];
      if (channel == kEmptyRow) continue;
      makeRow(panel, channel, RowGeometryFor(entry.frame, channel), kRowTop + kRowPitch * static_cast<int>(row));
      placed[static_cast<std::size_t>(channel)] = true;
    }
  }
  // Channels 0, 66 and 67 have no visible row: their widgets exist, out of
  // sight and out of reach.
  for (int channel = 0; channel < kChannelCount; ++channel) {
    if (placed[static_cast<std::size_t>(channel)]) continue;
    makeRow(client_, channel, RowGeometryFor(0, channel), 0);
    PlaceOutOfSight(option1_[static_cast<std::size_t>(channel)]);
    PlaceOutOfSight(text1_[static_cast<std::size_t>(channel)]);
    if (QLabel* unit = Unit(channel)) PlaceOutOfSight(unit);
  }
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
  menuFileOpen_ = file->addAction(QStringLiteral("Open"));
  menuFileOpen_->setObjectName(QStringLiteral("MenuFileOpen"));
  connect(menuFileOpen_, &QAction::triggered, this, &Form1::MenuFileOpen_Click);
  menuFileExit_ = file->addAction(QStringLiteral("Exit"));
  menuFileExit_->setObjectName(QStringLiteral("MenuFileExit"));
  connect(menuFileExit_, &QAction::triggered, this, &Form1::close);

  QMenu* telemetry = menuBar()->addMenu(QStringLiteral("Telemetry"));
  telemetry->setObjectName(QStringLiteral("MnuTelemetry"));
  writeTlmFile_ = telemetry->addAction(QStringLiteral("Write TLM File"));
  writeTlmFile_->setObjectName(QStringLiteral("WriteTLMFile"));
  writeTlmFile_->setEnabled(false);
  mnuWritePayloadFile_ = telemetry->addAction(QStringLiteral("Write Payload File (hex)"));
  mnuWritePayloadFile_->setObjectName(QStringLiteral("MnuWritePayloadFile"));
  connect(mnuWritePayloadFile_, &QAction::triggered, this, [this] { WritePayloadFile_Click(PayloadForm::Plain); });
  mnuWritePayloadFileTime_ = telemetry->addAction(QStringLiteral("Write Payload File (hex) with timestamp"));
  mnuWritePayloadFileTime_->setObjectName(QStringLiteral("MnuWritePayloadFileTime"));
  connect(mnuWritePayloadFileTime_, &QAction::triggered, this,
          [this] { WritePayloadFile_Click(PayloadForm::WithTime); });

  // "Info" acts itself and has no items.
  mnuInfo_ = menuBar()->addAction(QStringLiteral("Info"));
  mnuInfo_->setObjectName(QStringLiteral("MnuInfo"));
  connect(mnuInfo_, &QAction::triggered, this, &Form1::ShowInfo);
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
  if (watched == client_ && event->type() == QEvent::Resize) picture2_->setGeometry(client_->rect());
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
