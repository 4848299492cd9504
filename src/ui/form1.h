#pragma once
// Form1, the main window. It shows the state of a DecoderCore that it does
// not own and forwards the user's commands to it. Each area is built in the
// source that holds its behaviour:
//   form1.cpp                 the window frame, tab strip, status line, menus, Info, Exit,
//                             View > Colours;
//                             the channel rows (ui/tabs/channel_panels.h) in place
//   tabs/channel_charts.cpp   the value chart with "B" and the channel selected for it,
//                             the sun chart with its slider
//   open_log_files.cpp        File > Open, command line and drops
//   file_summary.cpp          the one refresh from the core's state, a file's summary
//   core_progress.cpp         the core's observer (its FileSummary is file_summary.cpp's)
//                             and the progress bar with the batch's Cancel
//   tabs/outputs_tab.cpp      the Outputs tab
//   tabs/cam_tab.cpp          the CAM tab (ui/tabs/cam_tab.h): RenderImage and its sliders
//   tabs/hexdump_payload.cpp  the HexDump tab (ui/tabs/hexdump_tab.h) in place, the payload files
//   window_snapshot.cpp       the "S" button: snapshot of the client area
//   tabs/orbit_host.cpp       the Orbit tab (ui/tabs/orbit_tab.h) in place, a record
//                             chosen on its map shown in the other tabs

#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/health/channel_statistics.h"
#include "core/view/conf_ini.h"
#include "core/decode/decoder_core.h"
#include "core/out/payload_export.h"
#include "core/view/snapshot.h"
#include "decoders/channel_table.h"
#include "images/image_render.h"
#include "ui/tabs/alarm_panel_host.h"
#include "ui/data_export_host.h"
#include "ui/tabs/hexdump_tab.h"
#include "ui/dialogs/info_window.h"
#include "ui/live_window.h"
#include "ui/dialogs/log_file_dialog.h"
#include "ui/dialogs/merge_logs_host.h"
#include "ui/dialogs/network_sharing_host.h"
#include "ui/tabs/orbit_tab_host.h"
#include "ui/window_widgets.h"

class QAction;
class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QListView;
class QProgressBar;
class QPushButton;
class QElapsedTimer;
class QRadioButton;
class QScrollBar;

namespace norvala {

class CamTab;
class ChannelPanels;
class ChartControl;
class WindowAlarms;
class StatusLine;
class HexDumpModel;
class ImageView;
class LiveSession;
class NetworkSharing;
class OrbitTab;
class PictureWindow;

class OutputsModel;
class Panel;
class TabStrip;

// The window's widgets under the names the window has always given them.
// A null entry is a widget the window does not have (a channel without a
// unit label, Frame[0]).
struct Form1Widgets {
  QWidget* Client = nullptr;  // the client area below the menu bar
  TabStrip* SSTab1 = nullptr;
  std::array<Panel*, 15> Frame{};  // Frame1 .. Frame14
  ChartControl* MSChart1 = nullptr;
  ChartControl* MSChart2 = nullptr;
  std::array<QRadioButton*, kChannelCount> Option1{};
  std::array<QLineEdit*, kChannelCount> Text1{};
  std::array<QLabel*, kChannelCount> Unit{};
  QCheckBox* Check1 = nullptr;
  QPushButton* Command2 = nullptr;
  // The status line's parts (ui/status_line.h): the message, the live
  // link's health, the forwarding's counts.
  QWidget* StatusLine = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* LinkHealth = nullptr;
  QLabel* SharingStatus = nullptr;
  QLineEdit* Text2 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label8 = nullptr;
  QLabel* Label11 = nullptr;
  QLabel* Label13 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QPushButton* CancelBatch = nullptr;  // beside the progress bar: stops File > Open's batch
  QListView* List2 = nullptr;
  QListView* List6 = nullptr;
  OutputsModel* List2Model = nullptr;
  HexDumpModel* List6Model = nullptr;
  QCheckBox* Check2 = nullptr;
  QLineEdit* Text6 = nullptr;
  QScrollBar* HScroll1 = nullptr;  // red gain
  QScrollBar* HScroll2 = nullptr;  // blue gain
  QScrollBar* HScroll3 = nullptr;  // green gain
  QScrollBar* HScroll4 = nullptr;  // ADCS record of the sun chart
  QScrollBar* HScroll5 = nullptr;  // picture slot
  QLabel* Label6 = nullptr;
  QLabel* Label9 = nullptr;
  QLabel* Label10 = nullptr;
  QLabel* Label12 = nullptr;
  QLabel* Label15 = nullptr;
  QLabel* Label16 = nullptr;
  ImageView* Picture1 = nullptr;
  ImageView* Picture4 = nullptr;
  ImageView* Picture5 = nullptr;
  QWidget* Picture2 = nullptr;
  // Beyond the old window: the CAM tab's coverage view and its line.
  QCheckBox* CoverageBox = nullptr;
  QLabel* CoverageLine = nullptr;
  QAction* CoverageAction = nullptr;  // the same toggle in the picture's context menu
  QAction* MenuFileOpen = nullptr;
  QAction* MenuFileExit = nullptr;
  QAction* WriteTLMFile = nullptr;
  QAction* MnuWritePayloadFile = nullptr;
  QAction* MnuWritePayloadFileTime = nullptr;
  QAction* MnuInfo = nullptr;
  // View > Colours: System, Light, Dark.
  std::array<QAction*, 3> MnuColours{};
};

// How the window shows its one message box. Tests put a recorder here so
// that the box never blocks them.
using MessageBoxFn = std::function<void(QWidget* parent, const QString& text)>;
// The real one: a modal box with an OK button.
void ShowModalMessageBox(QWidget* parent, const QString& text);

class Form1 : public QMainWindow,
              public CoreObserver,
              public DataExportHost,
              public LiveWindow,
              public AlarmPanelHost,
              public MergeLogsHost,
              public NetworkSharingHost,
              public OrbitTabHost {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = norvala::kClientWidth;
  static constexpr int kClientHeight = norvala::kClientHeight;

  Form1(DecoderCore& core, ConfSettings settings, std::unique_ptr<LogFileDialog> dialog,
        MessageBoxFn messageBox = ShowModalMessageBox, QWidget* parent = nullptr);
  ~Form1() override;

  const Form1Widgets& Ui() const { return ui_; }

  // --- Opening log files -----------------------------------------------------
  // File > Open: clear, ask the dialog, decode its selection, render slot 2.
  void MenuFileOpen_Click();
  // Log files named on the command line or dropped on the window: one batch,
  // exactly as if the dialog had returned them (no dialog room applies).
  void OpenFiles(const QStringList& paths) override;
  bool BatchRunning() const override { return batchRunning_; }
  // Stops the running batch before its next block: what was decoded stays shown.
  void CancelBatch();
  // The selection File > Open decodes again when its dialog is cancelled.
  const QStringList& List3() const { return list3_; }

  // --- Channel selection and charts ------------------------------------------
  void SelectChannel(int channel);  // as a click on Option1(channel)
  // As a Ctrl+click on Option1(channel): lays that channel's values over the
  // chart on a right axis, or takes them away again (same channel, or 0).
  void OverlayChannel(int channel);
  int OverlaidChannel() const { return overlayChannel_; }
  void Draw_Chart(int index);
  void DrawSunChart(std::int64_t record);
  int SelectedChannel() const;
  // The figures of every record of the batch or live session shown, not
  // only the kept 500. A live session or a replay counts each record as it
  // comes; a batch's figures are worked out when first asked for, by
  // reading its logs again as Export CSV does (opening a log costs no more
  // than norvala-decode's decoding then). nullptr when that was cancelled.
  const ChannelStatistics* Statistics();
  // Whether the shown batch or session has a record of the channel's kind.
  bool HasStatistics(int channel) const;
  // The value chart's "Statistics": the channel's figures in a window of its own.
  QDialog* ShowStatistics(int channel);
  QDialog* StatisticsWindow() const;

  // --- CAM tab ---------------------------------------------------------------
  void RenderImage(int slot);
  const RenderedViews& Views() const;
  // Tints the main view's cells that no chunk has written (the coverage box
  // and the picture's context menu).
  void ShowCoverage(bool on);
  // A click on the main view: the shown slot at full size in its own window.
  void OpenFullPicture();
  PictureWindow* FullPicture() const;

  // --- HexDump filter and payload files --------------------------------------
  // The core narrowed or cleared the HexDump list: read it anew, with its count.
  void HexDumpChanged();
  // Every change of the filter text: narrows the list while the filter box
  // is ticked, then shows the count.
  void Text6_Change();
  // Says in the status line, once per log, that a listed log changed under its rows.
  void SayLogChanged();
  // Telemetry > "Write Payload File (hex)" / "... with timestamp".
  void WritePayloadFile_Click(PayloadForm form);

  // --- Snapshot ----------------------------------------------------------------
  // "S": the client area into Picture2's image, saved as a BMP, converter started.
  void Command2_Click();
  // How the snapshot starts the converter; tests record the call here.
  void SetProgramStarter(ProgramStarter start) { programStarter_ = std::move(start); }
  const QImage& Picture2Image() const { return picture2Image_; }

  // --- State the payload files and the snapshot read -------------------------
  DecoderCore& Core() override { return core_; }
  const std::string& CurrentLogPath() const { return core_.CurrentLogPath(); }
  const std::string& ImagePath() const { return settings_.imagePath; }
  const ConfSettings& Settings() const { return settings_; }

  // The status line; its tooltip always holds the whole text. Where the line
  // is too narrow, `elidableFolder` (a part of text) loses its middle first.
  // `more` is added to the tooltip only: the long form of what the line shows.
  void SetStatus(const QString& text, const QString& elidableFolder, const QString& more = QString()) override;
  void SetStatus(const QString& text) override { SetStatus(text, QString()); }
  void SetHealth(std::vector<std::string> forms, const QString& tip) override;

  // --- DataExportHost: what the data-out commands read ------------------------
  QWidget* HostWidget() override { return this; }
  const DecoderCore& ShownCore() const override { return core_; }
  ShownData WhatIsShown() const override;
  void ShowAllReceived() override;
  bool Busy() const override { return batchRunning_; }
  int ShownSlot() const override;
  RenderGains ShownGains() const override;
  QWidget* PictureView() override;

  // The size and place the window had when last closed (the program's start).
  void RestoreGeometry();

  // conf.ini was there at start-up but could not be read (the problem
  // LoadConfIni gave): the status line says so, not only stderr.
  void ShowConfIniProblem(const std::string& problem);

  InfoWindow* Info() const { return info_; }
  void ShowInfo();
  // File > "Connect to TNC..." and the other live items (live_session.cpp).
  LiveSession* Live() const { return live_; }
  // Telemetry > "Station and forwarding..." and the forwarding (dialogs/network_sharing.cpp).
  NetworkSharing* Sharing() const { return sharing_; }
  // The forwarding's sink beside the window's own (nullptr: none).
  void SetSharingSink(RecordSink* sink) override;
  // Limits and alarms: the Alarms tab, Telemetry > "Limits…" (tabs/alarm_panel.cpp).
  WindowAlarms* Alarms() const { return alarms_; }
  // Puts on the core the statistics, the forwarding and the alarms.
  void UpdateRecordSink() override;
  // The Orbit tab and Telemetry > "Orbit elements…" (tabs/orbit_tab.cpp).
  OrbitTab* Orbit() const { return orbit_; }

  // --- OrbitTabHost: what the Orbit tab reaches (tabs/orbit_host.cpp) --------
  bool ReplayActive() const override;
  void ShowMessage(const QString& text) override;
  int ChartedChannel() const override;
  void ChartChannel(int channel) override;
  void ShowRecordTime(RecordKind kind, std::int64_t record, const std::string& timeText) override;

  // The one refresh of the window from the core's state: the value boxes,
  // the on-board time, the ADCS slider's range, the lists and the counts.
  // A file's end, a live tick and a replay all show the core through it.
  void ShowCoreState() override;

  // --- AlarmPanelHost: what the limits and alarms reach ----------------------
  bool LiveSessionActive() const override;
  // Every value box's alarm level mark from its value, and the chart's limit lines.
  void ShowNewLimits() override;

  // --- LiveWindow: what a live session shows its frames through -------------
  QWidget* Widget() override { return this; }
  void BeginSession() override;                 // open_log_files.cpp
  void CoreStartedOver() override;              // open_log_files.cpp
  void DrawCharts() override;                   // tabs/channel_charts.cpp
  void RenderShownSlot() override;              // tabs/cam_tab.cpp
  bool CamInFront() const override;             // form1.cpp
  int ShownAdcsRecord() const override;              // tabs/channel_charts.cpp
  void FollowAdcsRecord(int record) override;   // tabs/channel_charts.cpp
  QLineEdit* ValueBox(int channel) override {
    return channel >= 0 && channel < kChannelCount ? ui_.Text1[static_cast<std::size_t>(channel)] : nullptr;
  }

 signals:
  // After each file's summary and after each batch.
  void FileSummaryShown();
  void BatchDone();

 protected:
  // --- CoreObserver (core_progress.cpp; FileSummary in file_summary.cpp) -----
  void BusyPointer(bool busy) override;
  void LetEventsRun() override;
  void ProgressStart(std::uint64_t maximum) override;
  void ProgressValue(std::uint64_t value) override;
  void FileSummary() override;  // file_summary.cpp

  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Each tab and area is built beside its behaviour.
  void BuildClientArea();                      // form1.cpp
  void BuildMenus();                           // form1.cpp
  void BuildViewMenu();                        // form1.cpp
  // The colours the window sets itself, drawn again after the palette
  // changed (View > Colours, or the desktop's): boxes, "B", the charts'
  // limit lines, the status count, the pictures' backs.
  void ShowColours();                          // form1.cpp
  void BuildKeyboardPaths();                   // form1.cpp
  void BuildChannelPanels(const std::array<QWidget*, 6>& pages);  // form1.cpp
  void BuildValueChart();                      // tabs/channel_charts.cpp
  void BuildSunChart(QWidget* page);           // tabs/channel_charts.cpp
  void BuildProgressBar(QWidget* page);        // core_progress.cpp
  void BuildOutputsTab(QWidget* page);         // tabs/outputs_tab.cpp
  void BuildCamTab(QWidget* page);             // tabs/cam_tab.cpp
  void BuildHexDumpTab(QWidget* page);         // tabs/hexdump_payload.cpp
  void BuildOrbitTab(QMenu* telemetry);        // tabs/orbit_host.cpp
  // Records of a kind before the stores' record 1 (a live session's dropped ones).
  std::int64_t RecordsBefore(RecordKind kind) const;  // tabs/orbit_host.cpp
  HexDumpTab* hexDump_ = nullptr;
  void BuildSnapshotButton();                  // window_snapshot.cpp
  // open_log_files.cpp
  void RunOpen(LogFileDialog& dialog, bool measureRoom);
  // file_summary.cpp
  void ShowBoxes(int first, int last);
  void SyncLists();
  // open_log_files.cpp: what File > Open and a live session clear in the
  // window before they show a new batch (the core is cleared by the caller).
  void ClearShownValues();
  // A new batch or session: the statistics start over.
  void BeginStatistics() {
    statistics_ = ChannelStatistics{};
    batchStatistics_.reset();
  }

  DecoderCore& core_;
  ConfSettings settings_;
  std::unique_ptr<LogFileDialog> dialog_;
  MessageBoxFn messageBox_;
  Form1Widgets ui_;

  // Opening log files
  QStringList list3_;
  ShownData shown_;
  bool liveShown_ = false;  // the window shows a live session, not shown_
  bool batchRunning_ = false;
  bool cancelBatch_ = false;
  // Events run during a batch at most this often (the Cancel button, repaints).
  std::unique_ptr<QElapsedTimer> eventsClock_;
  bool closing_ = false;
  // The channel rows and their selection; the overlay is the chart's.
  ChannelPanels* panels_ = nullptr;
  int overlayChannel_ = 0;  // none
  // The records of the kind the value chart last drew: all of that kind so
  // far, and those before its first row (a live session keeps the newest).
  struct ChartRecords {
    RecordKind kind = RecordKind::Eps;
    std::int64_t count = -1;
    std::int64_t before = 0;
  };
  ChartRecords chartRecords_;
  // Progress bar: shown in steps so that a million frames cost no more
  // than a thousand updates.
  std::uint64_t progressMax_ = 0;
  int progressShift_ = 0;
  int progressStep_ = -1;
  std::uint64_t progressNext_ = 0;  // the first value of the step after progressStep_
  // CAM tab
  CamTab* cam_ = nullptr;
  // Snapshot: Picture2's off-screen image and the converter's start.
  QImage picture2Image_;
  ProgramStarter programStarter_ = StartProgramDetached;

  // How a widget follows a larger client area: its place and size grow by
  // a share of the extra room (the width, the tab's half of the extra
  // height, the chart's half, or all of it).
  struct ResizeRule {
    enum Share { Nothing, Width, TabHeight, ChartHeight, AllHeight };
    QWidget* widget;
    QRect base;  // at the specified size
    Share moveX, moveY, growW, growH;
  };
  std::vector<ResizeRule> resizeRules_;

  // A live session's or replay's statistics, and a batch's once worked out.
  ChannelStatistics statistics_;
  std::unique_ptr<ChannelStatistics> batchStatistics_;
  // What the core hands every record to: the statistics, then the forwarding.
  RecordSinks recordSinks_;
  RecordSink* sharingSink_ = nullptr;
  QPointer<QDialog> statisticsWindow_;

  QPointer<InfoWindow> info_;
  QStyle* compactStyle_ = nullptr;
  LiveSession* live_ = nullptr;
  NetworkSharing* sharing_ = nullptr;
  WindowAlarms* alarms_ = nullptr;
  StatusLine* statusLine_ = nullptr;
  QWidget* alarmsPage_ = nullptr;
  OrbitTab* orbit_ = nullptr;
  QWidget* orbitPage_ = nullptr;
  // The record chosen on the Orbit tab's map, marked in the value chart: its
  // kind and its number counted from the session's or batch's first.
  struct MarkedRecord {
    RecordKind kind;
    std::int64_t number;
  };
  std::optional<MarkedRecord> marked_;
};

}  // namespace norvala
