// The window frame: start-up, the tab strip with the channel rows placed on
// it, the status line, the menus, the Info window, File > Exit and closing.
// Positions are the layout's twips divided by 15.

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTabBar>
#include <QTableView>

#include "core/view/window_rules.h"
#include "ui/tabs/alarm_panel.h"
#include "ui/status_line.h"
#include "ui/tabs/channel_panels.h"
#include "ui/tabs/chart_control.h"
#include "ui/colours.h"
#include "ui/data_export_actions.h"
#include "ui/form1.h"
#include "ui/dialogs/info_window.h"
#include "ui/live_session.h"
#include "ui/tabs/orbit_tab.h"
#include "ui/user_settings.h"
#include "ui/dialogs/merge_logs.h"
#include "ui/dialogs/network_sharing.h"
#include "ui/window_widgets.h"
#include "ui/local_path.h"

namespace norvala {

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
  // Alt alone moves the keyboard into the menu bar, on every desktop.
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == SH_MenuBar_AltKeyNavigation) return 1;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

// Sliders whose thumb stands out from its groove at the window's small
// sizes, in light and dark themes alike, with a ring when they have focus.
constexpr char kSliderStyle[] = R"(
QScrollBar:horizontal { background: #d8d8d8; border: 1px solid #7a7a7a; height: 15px; margin: 0 15px; }
QScrollBar:horizontal:focus { border: 1px solid #1f5fbf; }
QScrollBar::handle:horizontal { background: #2f66b3; border: 1px solid #123a75; min-width: 9px; }
QScrollBar::add-line:horizontal { background: #ececec; border: 1px solid #7a7a7a; width: 14px;
  subcontrol-position: right; subcontrol-origin: margin; }
QScrollBar::sub-line:horizontal { background: #ececec; border: 1px solid #7a7a7a; width: 14px;
  subcontrol-position: left; subcontrol-origin: margin; }
QScrollBar::left-arrow:horizontal, QScrollBar::right-arrow:horizontal { width: 4px; height: 4px; background: #303030; }
QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; }
)";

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
      messageBox_(std::move(messageBox)),
      eventsClock_(std::make_unique<QElapsedTimer>()) {
  eventsClock_->start();
  // The user's colours before any widget is made.
  ApplyColourChoice(Colours());
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromLatin1(kCaption));
  // The specified size is the least: larger, the charts and lists grow.
  core_.SetObserver(this);
  SetSharingSink(nullptr);

  // Captions and units come from the channel table as the rows are made;
  // the image path and conf.ini came with `settings`; the caller shows us.
  BuildClientArea();
  BuildMenus();
  BuildKeyboardPaths();
  ui_.Command2->setVisible(settings_.screenshotVisible);

  setMinimumSize(sizeHint());
  resize(sizeHint());
  setAcceptDrops(true);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect avail = screen->availableGeometry();
    move(avail.center() - QPoint(width() / 2, height() / 2));
  }
}

Form1::~Form1() {
  // The forwarding reaches into the core and this window as it stops: it
  // goes while both are whole, not with the widget's children afterwards.
  delete sharing_;
  sharing_ = nullptr;
  delete orbit_;
  orbit_ = nullptr;
  core_.SetRecordSink(nullptr);
  delete alarms_;
  alarms_ = nullptr;
  core_.SetObserver(nullptr);
}

void Form1::ShowConfIniProblem(const std::string& problem) {
  SetStatus(QStringLiteral("conf.ini not read, defaults used: ") + PathText(problem));
}

void Form1::SetStatus(const QString& text, const QString& elidableFolder, const QString& more) {
  ui_.Label3->setToolTip(more.isEmpty() ? text : text + QLatin1Char('\n') + more);
  statusLine_->SetMessage(text, elidableFolder);
}

void Form1::SetHealth(std::vector<std::string> forms, const QString& tip) { statusLine_->SetHealth(std::move(forms), tip); }

void Form1::SetSharingSink(RecordSink* sink) {
  sharingSink_ = sink;
  UpdateRecordSink();
}

void Form1::UpdateRecordSink() {
  recordSinks_ = RecordSinks{};
  // A batch's statistics are worked out when asked for (Statistics()).
  if (liveShown_) recordSinks_.Add(&statistics_);
  if (sharingSink_ != nullptr) recordSinks_.Add(sharingSink_);
  if (alarms_ != nullptr && alarms_->HasLimits()) recordSinks_.Add(alarms_);
  // Without a sink the core decodes no record past the 500th of its kind,
  // as norvala-decode does.
  core_.SetRecordSink(recordSinks_.Empty() ? nullptr : &recordSinks_);
}

bool Form1::CamInFront() const {
  return ui_.SSTab1->Caption(ui_.SSTab1->CurrentIndex()) == QStringLiteral("CAM");
}

bool Form1::LiveSessionActive() const { return live_ != nullptr && live_->Active(); }

void Form1::ShowNewLimits() {
  if (alarms_ != nullptr) {
    for (std::size_t c = 1; c < ui_.Text1.size(); ++c) alarms_->ShowBoxLevel(ui_.Text1[c], static_cast<int>(c));
  }
  if (SelectedChannel() >= 1) Draw_Chart(SelectedChannel());
}

ShownData Form1::WhatIsShown() const { return liveShown_ && live_ != nullptr ? live_->WhatIsShown() : shown_; }

void Form1::ShowAllReceived() {
  if (liveShown_ && live_ != nullptr) live_->CatchUp();
}

int Form1::ShownSlot() const { return ui_.HScroll5->value(); }

RenderGains Form1::ShownGains() const {
  return GainsFromSliders(ui_.HScroll1->value(), ui_.HScroll2->value(), ui_.HScroll3->value());
}

QWidget* Form1::PictureView() { return ui_.Picture1; }

void Form1::BuildClientArea() {
  QWidget* client = new QWidget(this);
  ui_.Client = client;
  client->setObjectName(QStringLiteral("Client"));
  client->setMinimumSize(kClientWidth, kClientHeight);
  client->resize(kClientWidth, kClientHeight);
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
  // Beyond the old window: every change of an alarm level (alarm_panel.cpp),
  // and where the satellite is and when it passes (orbit_tab.cpp).
  alarmsPage_ = ui_.SSTab1->AddPage(QStringLiteral("Alarms"));
  orbitPage_ = ui_.SSTab1->AddPage(QStringLiteral("Orbit"));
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
  statusLine_ = new StatusLine(client);
  statusLine_->setGeometry(Twips(720, 11640, 9735, 255));
  ui_.StatusLine = statusLine_;
  ui_.Label3 = statusLine_->Message();
  ui_.Label3->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  ui_.LinkHealth = statusLine_->Health();
  ui_.SharingStatus = new QLabel(statusLine_);
  ui_.SharingStatus->setObjectName(QStringLiteral("SharingStatus"));
  ui_.SharingStatus->hide();
  statusLine_->AddPart(ui_.SharingStatus);
  ui_.Text2 = new QLineEdit(client);
  ui_.Text2->setObjectName(QStringLiteral("Text2"));
  ui_.Text2->setGeometry(Twips(10680, 11640, 615, 285));
  ui_.Text2->setFrame(false);
  ui_.Text2->setReadOnly(true);
  ui_.Text2->setAlignment(Qt::AlignRight);
  ui_.Text2->setFocusPolicy(Qt::NoFocus);

  compactStyle_ = new CompactStyle;
  compactStyle_->setParent(this);
  for (QRadioButton* option : ui_.Option1) option->setStyle(compactStyle_);
  ui_.Check1->setStyle(compactStyle_);
  ui_.Check2->setStyle(compactStyle_);
  // Indicators white with a black mark, so that they stand out from a dark
  // panel too; the caption "B" lies on the chart (ShowColours).
  std::vector<QAbstractButton*> indicators(ui_.Option1.begin(), ui_.Option1.end());
  indicators.insert(indicators.end(), {ui_.Check1, ui_.Check2, ui_.CoverageBox});
  for (QAbstractButton* button : indicators) {
    QPalette pal = button->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    button->setPalette(pal);
  }
  // "B" wholly inside the chart's lower right corner, on the chart's back.
  ui_.Check1->setAutoFillBackground(true);
  const QRect chart(ui_.MSChart1->mapTo(ui_.Client, QPoint(0, 0)), ui_.MSChart1->size());
  ui_.Check1->move(std::min(ui_.Check1->x(), chart.right() + 1 - ui_.Check1->width()),
                   std::min(ui_.Check1->y(), chart.bottom() + 1 - ui_.Check1->height()));
  // Captions and units in a face narrow enough to show them whole.
  for (QRadioButton* option : ui_.Option1) FitCaption(option);
  for (QLabel* unit : ui_.Unit) {
    if (unit != nullptr) FitCaption(unit);
  }
  ShowColours();

  // What a larger window gives to whom: the tab's lists and the sun chart
  // take half the extra height, the value chart the rest; everything right
  // of or below them moves along. The value panels keep their places.
  using R = ResizeRule;
  const std::vector<ResizeRule> rules{
      {line1, {}, R::Nothing, R::Nothing, R::Width, R::Nothing},
      {ui_.SSTab1, {}, R::Nothing, R::Nothing, R::Width, R::TabHeight},
      {ui_.List2, {}, R::Nothing, R::Nothing, R::Width, R::TabHeight},
      {ui_.Label8, {}, R::Width, R::TabHeight, R::Nothing, R::Nothing},
      {ui_.List6, {}, R::Nothing, R::Nothing, R::Width, R::TabHeight},
      {ui_.Check2, {}, R::Nothing, R::TabHeight, R::Nothing, R::Nothing},
      {ui_.Text6, {}, R::Nothing, R::TabHeight, R::Nothing, R::Nothing},
      {ui_.Label13, {}, R::Width, R::TabHeight, R::Nothing, R::Nothing},
      {ui_.Frame[14], {}, R::Nothing, R::Nothing, R::Width, R::TabHeight},
      {ui_.MSChart2, {}, R::Nothing, R::Nothing, R::Width, R::TabHeight},
      {ui_.Label11, {}, R::Width, R::Nothing, R::Nothing, R::Nothing},
      {ui_.HScroll4, {}, R::Width, R::Nothing, R::Nothing, R::Nothing},
      {ui_.ProgressBar1, {}, R::Nothing, R::Nothing, R::Width, R::Nothing},
      {ui_.CancelBatch, {}, R::Width, R::Nothing, R::Nothing, R::Nothing},
      {ui_.Frame[5], {}, R::Nothing, R::TabHeight, R::Width, R::ChartHeight},
      {ui_.MSChart1, {}, R::Nothing, R::Nothing, R::Width, R::ChartHeight},
      {ui_.Check1, {}, R::Width, R::AllHeight, R::Nothing, R::Nothing},
      {ui_.Command2, {}, R::Nothing, R::AllHeight, R::Nothing, R::Nothing},
      {ui_.StatusLine, {}, R::Nothing, R::AllHeight, R::Width, R::Nothing},
      {ui_.Text2, {}, R::Width, R::AllHeight, R::Nothing, R::Nothing},
  };
  for (ResizeRule rule : rules) {
    rule.base = rule.widget->geometry();
    resizeRules_.push_back(rule);
  }

  // Drops belong to the window, not to the text boxes under the pointer.
  for (QLineEdit* edit : client->findChildren<QLineEdit*>()) edit->setAcceptDrops(false);
  ui_.MSChart1->setAcceptDrops(false);
  ui_.MSChart2->setAcceptDrops(false);
}

void Form1::BuildChannelPanels(const std::array<QWidget*, 6>& pages) {
  panels_ = new ChannelPanels(pages, ui_.Client);
  for (std::size_t n = 0; n < ui_.Frame.size(); ++n) {
    if (Panel* panel = panels_->Frame(static_cast<int>(n))) ui_.Frame[n] = panel;
  }
  ui_.Option1 = panels_->Option1();
  ui_.Text1 = panels_->Text1();
  ui_.Unit = panels_->Unit();
  ui_.Label4 = panels_->Label4();
  connect(panels_, &ChannelPanels::SelectClicked, this, &Form1::SelectChannel);
  connect(panels_, &ChannelPanels::OverlayClicked, this, &Form1::OverlayChannel);
}

void Form1::BuildMenus() {
  // The captions are the old ones; "&" marks the letter that Alt reaches.
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("MnuFile"));
  ui_.MenuFileOpen = file->addAction(QStringLiteral("&Open"));
  ui_.MenuFileOpen->setObjectName(QStringLiteral("MenuFileOpen"));
  ui_.MenuFileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  connect(ui_.MenuFileOpen, &QAction::triggered, this, &Form1::MenuFileOpen_Click);
  ui_.MenuFileExit = file->addAction(QStringLiteral("E&xit"));
  ui_.MenuFileExit->setObjectName(QStringLiteral("MenuFileExit"));
  ui_.MenuFileExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  connect(ui_.MenuFileExit, &QAction::triggered, this, &Form1::close);

  QMenu* telemetry = menuBar()->addMenu(QStringLiteral("&Telemetry"));
  telemetry->setObjectName(QStringLiteral("MnuTelemetry"));
  ui_.WriteTLMFile = telemetry->addAction(QStringLiteral("Write &TLM File"));
  ui_.WriteTLMFile->setObjectName(QStringLiteral("WriteTLMFile"));
  ui_.WriteTLMFile->setEnabled(false);
  ui_.MnuWritePayloadFile = telemetry->addAction(QStringLiteral("Write &Payload File (hex)"));
  ui_.MnuWritePayloadFile->setObjectName(QStringLiteral("MnuWritePayloadFile"));
  connect(ui_.MnuWritePayloadFile, &QAction::triggered, this, [this] { WritePayloadFile_Click(PayloadForm::Plain); });
  ui_.MnuWritePayloadFileTime = telemetry->addAction(QStringLiteral("Write Payload File (hex) with time&stamp"));
  ui_.MnuWritePayloadFileTime->setObjectName(QStringLiteral("MnuWritePayloadFileTime"));
  connect(ui_.MnuWritePayloadFileTime, &QAction::triggered, this,
          [this] { WritePayloadFile_Click(PayloadForm::WithTime); });

  live_ = new LiveSession(*this, file, ui_.MenuFileExit, telemetry);
  connect(ui_.SSTab1->Bar(), &QTabBar::currentChanged, live_, &LiveSession::TabChanged);
  connect(ui_.HScroll4, &QScrollBar::actionTriggered, live_,
          [this] { live_->AdcsSliderMoved(ui_.HScroll4->sliderPosition()); });
  new MergeLogsAction(*this, file, ui_.MenuFileExit);
  AddDataExportActions(*this, file, telemetry);
  alarms_ = new WindowAlarms(*this, telemetry, alarmsPage_, statusLine_);
  statusLine_->AddPart(alarms_->StatusCount());
  UpdateRecordSink();
  using R = ResizeRule;
  for (QWidget* w : alarmsPage_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const bool list = w == static_cast<QWidget*>(alarms_->View());
    const bool count = w == static_cast<QWidget*>(alarms_->CountLine());
    resizeRules_.push_back({w, w->geometry(), count ? R::Width : R::Nothing, list ? R::Nothing : R::TabHeight,
                            list ? R::Width : R::Nothing, list ? R::TabHeight : R::Nothing});
  }
  sharing_ = new NetworkSharing(*this, telemetry, ui_.SharingStatus);
  BuildOrbitTab(telemetry);
  BuildViewMenu();

  // "Info" acts itself and has no items.
  ui_.MnuInfo = menuBar()->addAction(QStringLiteral("&Info"));
  ui_.MnuInfo->setObjectName(QStringLiteral("MnuInfo"));
  ui_.MnuInfo->setShortcut(QKeySequence(Qt::Key_F1));
  connect(ui_.MnuInfo, &QAction::triggered, this, &Form1::ShowInfo);
  menuBar()->setStyle(compactStyle_);
}

void Form1::BuildViewMenu() {
  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  view->setObjectName(QStringLiteral("MnuView"));
  // Colours: the desktop's, or Fusion's light or dark palette whatever the
  // desktop gives; kept in the user's settings.
  QMenu* colours = view->addMenu(QStringLiteral("&Colours"));
  colours->setObjectName(QStringLiteral("MnuColours"));
  auto* group = new QActionGroup(this);
  group->setExclusive(true);
  const std::array<std::pair<ColourChoice, const char*>, 3> choices{
      {{ColourChoice::System, "&System"}, {ColourChoice::Light, "&Light"}, {ColourChoice::Dark, "&Dark"}}};
  const ColourChoice saved = Colours();
  for (std::size_t i = 0; i < choices.size(); ++i) {
    const auto [choice, caption] = choices[i];
    QAction* action = colours->addAction(QString::fromLatin1(caption));
    action->setObjectName(QStringLiteral("MnuColours") + ColourChoiceName(choice));
    action->setCheckable(true);
    action->setChecked(choice == saved);
    group->addAction(action);
    connect(action, &QAction::triggered, this, [choice] {
      SetColours(choice);
      ApplyColourChoice(choice);
    });
    ui_.MnuColours[i] = action;
  }
}

void Form1::ShowColours() {
  const QPalette now = CurrentPalette(this);
  for (QLineEdit* box : ui_.Text1) ShowValueBox(box);
  // The frame count lies flat on the window.
  QPalette flat = ui_.Text2->palette();
  flat.setColor(QPalette::Base, now.color(QPalette::Window));
  ui_.Text2->setPalette(flat);
  // "B" on the chart's back, in its labels' colour.
  const ChartColours chart = ChartColoursFor(now);
  QPalette b = ui_.Check1->palette();
  for (const auto role : {QPalette::Window, QPalette::Button}) b.setColor(role, chart.background);
  for (const auto role : {QPalette::WindowText, QPalette::ButtonText}) b.setColor(role, chart.text);
  ui_.Check1->setPalette(b);
  if (alarms_ != nullptr) {
    ShowNewLimits();
    alarms_->Show();
  }
}

void Form1::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::PaletteChange && ui_.Client != nullptr) ShowColours();
}

void Form1::BuildKeyboardPaths() {
  // F10 opens the first menu, as on other desktops.
  auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
  connect(f10, &QShortcut::activated, this, [this] {
    QAction* first = menuBar()->actions().constFirst();
    menuBar()->setFocus(Qt::ShortcutFocusReason);
    menuBar()->setActiveAction(first);
    // Lit on its first item, as Alt and the menu's letter open it, so that
    // Enter takes that item; opened with none lit, Enter did nothing.
    if (QMenu* menu = first->menu()) {
      for (QAction* item : menu->actions()) {
        if (item->isSeparator() || !item->isEnabled() || !item->isVisible()) continue;
        menu->setActiveAction(item);
        break;
      }
    }
  });

  // Ctrl+Tab / Ctrl+Page Down and back: the next or previous tab, from anywhere.
  const auto stepTab = [this](int by) {
    const int n = ui_.SSTab1->Count();
    ui_.SSTab1->SetCurrentIndex((ui_.SSTab1->CurrentIndex() + by + n) % n);
  };
  for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)}) {
    connect(new QShortcut(keys, this), &QShortcut::activated, this, [stepTab] { stepTab(1); });
  }
  for (const QKeySequence& keys :
       {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
        QKeySequence(Qt::CTRL | Qt::Key_PageUp)}) {
    connect(new QShortcut(keys, this), &QShortcut::activated, this, [stepTab] { stepTab(-1); });
  }
  // The large picture takes focus: Enter or Space opens it at full size, the
  // menu key its context menu.
  ui_.Picture1->setFocusPolicy(Qt::StrongFocus);

  // The sliders take focus and move one position per arrow or Page key.
  for (QScrollBar* slider : {ui_.HScroll4, ui_.HScroll5}) {
    slider->setFocusPolicy(Qt::StrongFocus);
    slider->setPageStep(1);
    slider->setStyleSheet(QString::fromLatin1(kSliderStyle));
    slider->installEventFilter(this);
  }
  ui_.MSChart1->setFocusPolicy(Qt::StrongFocus);

  // Tab goes from the tab strip through the front page, panel by panel and
  // row by row, then to the value chart, "B" and "S".
  std::vector<QWidget*> chain{ui_.SSTab1->Bar()};
  for (int i = 0; i < ui_.SSTab1->Count(); ++i) {
    for (QWidget* w : ui_.SSTab1->Page(i)->findChildren<QWidget*>()) {
      if (w->focusPolicy() & Qt::TabFocus) chain.push_back(w);
    }
  }
  chain.insert(chain.end(), {ui_.MSChart1, ui_.Check1, ui_.Command2});
  for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void Form1::ShowInfo() {
  // Modeless; built anew after it was closed.
  if (info_ == nullptr) info_ = new InfoWindow(this);
  info_->show();
  info_->raise();
  info_->activateWindow();
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
  // Every resize of the client area lays Picture2 over all of it and gives
  // the extra room to the charts and lists.
  if (watched == ui_.Client && event->type() == QEvent::Resize) {
    ui_.Picture2->setGeometry(ui_.Client->rect());
    const int dx = std::max(0, ui_.Client->width() - kClientWidth);
    const int dy = std::max(0, ui_.Client->height() - kClientHeight);
    const auto share = [dx, dy](ResizeRule::Share part) {
      switch (part) {
        case ResizeRule::Width: return dx;
        case ResizeRule::TabHeight: return dy / 2;
        case ResizeRule::ChartHeight: return dy - dy / 2;
        case ResizeRule::AllHeight: return dy;
        case ResizeRule::Nothing: break;
      }
      return 0;
    };
    for (const ResizeRule& r : resizeRules_) {
      r.widget->setGeometry(r.base.x() + share(r.moveX), r.base.y() + share(r.moveY), r.base.width() + share(r.growW),
                            r.base.height() + share(r.growH));
    }
  }
  if (watched == ui_.Picture1 && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    OpenFullPicture();
    return true;
  }
  if (watched == ui_.Picture1 && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
      OpenFullPicture();
      return true;
    }
  }
  // A scroll bar's controls are inverted so that Page Down moves right; the
  // arrow keys still point the way they move.
  if ((watched == ui_.HScroll4 || watched == ui_.HScroll5) && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Right || key == Qt::Key_Left) {
      static_cast<QScrollBar*>(watched)->triggerAction(key == Qt::Key_Right ? QAbstractSlider::SliderSingleStepAdd
                                                                            : QAbstractSlider::SliderSingleStepSub);
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void Form1::RestoreGeometry() {
  const QByteArray saved = UserSettings().value(QStringLiteral("window/geometry")).toByteArray();
  if (!saved.isEmpty()) restoreGeometry(saved);
}

void Form1::closeEvent(QCloseEvent* event) {
  // Unload and end at once: nothing is asked, the Info window goes too; only
  // the window's size and place are kept for the next start. A running batch
  // stops before its next block.
  UserSettings().setValue(QStringLiteral("window/geometry"), saveGeometry());
  closing_ = true;
  cancelBatch_ = true;
  if (info_ != nullptr) info_->close();
  event->accept();
  QCoreApplication::quit();
}

}  // namespace norvala
