#pragma once
// Form1, the main window. It
// shows the state of a DecoderCore that it does not own and forwards the
// user's commands to it. One source per area:
//   form1_layout.cpp     layout, start-up, menus, Info, Exit
//   open_log_files.cpp   File > Open, command line and drops
//   file_summary.cpp     the core's observer and the summary after a file
//   channel_charts.cpp   channel selection, Draw_Chart, DrawSunChart
//   cam_tab.cpp          the CAM tab: RenderImage and its sliders
//   hexdump_payload.cpp  the HexDump filter and the payload files
//   window_snapshot.cpp  the "S" button: snapshot of the client area

#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "images/image_render.h"
#include "core/decoder_core.h"
#include "core/payload_export.h"
#include "core/snapshot.h"
#include "core/conf_ini.h"
#include "ui/info_window.h"
#include "ui/log_file_dialog.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace norvala {

class ChartControl;
class HexDumpModel;
class ImageView;

class OutputsModel;
class Panel;
class TabStrip;

// How the window shows its one message box. Tests put a recorder here so
// that the box never blocks them.
using MessageBoxFn = std::function<void(QWidget* parent, const QString& text)>;
// The real one: a modal box with an OK button.
void ShowModalMessageBox(QWidget* parent, const QString& text);

// Text6 as the single-byte text the List6 lines are made of. A character
// that no single-byte text holds can occur in no line; it becomes NUL, which
// no line holds either, not Latin-1's "?" substitute.
std::string HexDumpFilterText(const QString& text);

class Form1 : public QMainWindow, public CoreObserver {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 760;   // 11400 twips
  static constexpr int kClientHeight = 805;  // 12075 twips
  // Back colours of the value boxes.
  static const QColor kHighlight;  // (255, 255, 192)
  static const QColor kBoxWhite;   // (255, 255, 255)

  Form1(DecoderCore& core, ConfSettings settings, std::unique_ptr<LogFileDialog> dialog,
        MessageBoxFn messageBox = ShowModalMessageBox, QWidget* parent = nullptr);
  ~Form1() override;

  // --- Opening log files -----------------------------------------------------
  // File > Open: clear, ask the dialog, decode its selection, render slot 2.
  void MenuFileOpen_Click();
  // Log files named on the command line or dropped on the window: one batch,
  // exactly as if the dialog had returned them (no dialog room applies).
  void OpenFiles(const QStringList& paths);
  bool BatchRunning() const { return batchRunning_; }
  const QStringList& List3() const { return list3_; }

  // --- Channel selection and charts ------------------------------------------
  void SelectChannel(int channel);  // as a click on Option1(channel)
  void Draw_Chart(int index);
  void DrawSunChart(std::int64_t record);
  int SelectedChannel() const { return selectedChannel_; }

  // --- CAM tab ---------------------------------------------------------------
  void RenderImage(int slot);
  const RenderedViews& Views() const { return views_; }

  // --- The filter changed List6: re-read it and Label13 ----------------------
  void HexDumpChanged();

  // --- HexDump filter and payload files --------------------------------------
  // Every change of Text6's text: narrows List6 while Check2 is ticked, then
  // shows the count in Label13.
  void Text6_Change();
  // Telemetry > "Write Payload File (hex)" / "... with timestamp".
  void WritePayloadFile_Click(PayloadForm form);

  // --- Snapshot ----------------------------------------------------------------
  // "S": the client area into Picture2's image, saved as a BMP, converter started.
  void Command2_Click();
  // How the snapshot starts the converter; tests record the call here.
  void SetProgramStarter(ProgramStarter start) { programStarter_ = std::move(start); }
  const QImage& Picture2Image() const { return picture2Image_; }

  // --- State the payload files and the snapshot read -------------------------
  DecoderCore& Core() { return core_; }
  const std::string& CurrentLogPath() const { return core_.CurrentLogPath(); }
  const std::string& ImagePath() const { return settings_.imagePath; }
  const ConfSettings& Settings() const { return settings_; }

  // --- Widgets, by the window's own names ------------------------------------
  QWidget* Client() const { return client_; }
  TabStrip* SSTab1() const { return sstab1_; }
  Panel* Frame(int n) const { return frames_[static_cast<std::size_t>(n)]; }  // Frame1..Frame14
  Panel* Frame5() const { return frames_[5]; }
  ChartControl* MSChart1() const { return msChart1_; }
  ChartControl* MSChart2() const { return msChart2_; }
  QRadioButton* Option1(int n) const { return option1_[static_cast<std::size_t>(n)]; }
  QLineEdit* Text1(int n) const { return text1_[static_cast<std::size_t>(n)]; }
  QLabel* Unit(int n) const { return n >= 0 && n < 98 ? unit_[static_cast<std::size_t>(n)] : nullptr; }
  QCheckBox* Check1() const { return check1_; }
  QPushButton* Command2() const { return command2_; }
  QLabel* Label3() const { return label3_; }
  QLineEdit* Text2() const { return text2_; }
  QLabel* Label4() const { return label4_; }
  QLabel* Label8() const { return label8_; }
  QLabel* Label11() const { return label11_; }
  QLabel* Label13() const { return label13_; }
  QProgressBar* ProgressBar1() const { return progressBar1_; }
  QListView* List2() const { return list2_; }
  QListView* List6() const { return list6_; }
  OutputsModel* List2Model() const { return outputsModel_; }
  HexDumpModel* List6Model() const { return hexDumpModel_; }
  QCheckBox* Check2() const { return check2_; }
  QLineEdit* Text6() const { return text6_; }
  QScrollBar* HScroll4() const { return hScroll4_; }
  QScrollBar* HScroll5() const { return hScroll5_; }
  QScrollBar* HScroll1() const { return hScroll1_; }
  QScrollBar* HScroll2() const { return hScroll2_; }
  QScrollBar* HScroll3() const { return hScroll3_; }
  QLabel* Label6() const { return label6_; }
  QLabel* Label9() const { return label9_; }
  QLabel* Label10() const { return label10_; }
  QLabel* Label12() const { return label12_; }
  QLabel* Label15() const { return label15_; }
  QLabel* Label16() const { return label16_; }
  ImageView* Picture1() const { return picture1_; }
  ImageView* Picture4() const { return picture4_; }
  ImageView* Picture5() const { return picture5_; }
  QWidget* Picture2() const { return picture2_; }
  QAction* MenuFileOpen() const { return menuFileOpen_; }
  QAction* MenuFileExit() const { return menuFileExit_; }
  QAction* WriteTLMFile() const { return writeTlmFile_; }
  QAction* MnuWritePayloadFile() const { return mnuWritePayloadFile_; }
  QAction* MnuWritePayloadFileTime() const { return mnuWritePayloadFileTime_; }
  QAction* MnuInfo() const { return mnuInfo_; }
  InfoWindow* Info() const { return info_; }
  void ShowInfo();

 signals:
  // After each file's summary and after each batch.
  void FileSummaryShown();
  void BatchDone();

 protected:
  // --- CoreObserver (file_summary.cpp) ---------------------------------------
  void BusyPointer(bool busy) override;
  void LetEventsRun() override;
  void ProgressStart(std::uint64_t maximum) override;
  void ProgressValue(std::uint64_t value) override;
  void FileSummary() override;

  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // form1_layout.cpp
  void BuildLayout();
  void BuildMenus();
  void BuildChannelRows();
  void BuildCamTab(QWidget* page);
  void PlaceOutOfSight(QWidget* w);
  // open_log_files.cpp
  void RunOpen(LogFileDialog& dialog, bool measureRoom);
  // file_summary.cpp
  void ShowBoxes(int first, int last);
  void SyncLists();
  // cam_tab.cpp
  void ShowViews();
  void GainSliderChanged(QLabel* label, int value);

  DecoderCore& core_;
  ConfSettings settings_;
  std::unique_ptr<LogFileDialog> dialog_;
  MessageBoxFn messageBox_;

  // Opening log files
  QStringList list3_;
  bool batchRunning_ = false;
  bool closing_ = false;
  // Channel selection and charts
  int selectedChannel_ = 0;
  // Progress bar: shown in steps so that a million frames cost no more
  // than a thousand updates.
  std::uint64_t progressMax_ = 0;
  int progressShift_ = 0;
  int progressStep_ = -1;
  // CAM tab
  ImageExportState exportState_;
  RenderedViews views_;
  // Snapshot: Picture2's off-screen image and the converter's start.
  QImage picture2Image_;
  ProgramStarter programStarter_ = StartProgramDetached;

  QWidget* client_ = nullptr;
  TabStrip* sstab1_ = nullptr;
  std::array<Panel*, 15> frames_{};
  ChartControl* msChart1_ = nullptr;
  ChartControl* msChart2_ = nullptr;
  std::array<QRadioButton*, 99> option1_{};
  std::array<QLineEdit*, 99> text1_{};
  std::array<QLabel*, 98> unit_{};
  QCheckBox* check1_ = nullptr;
  QPushButton* command2_ = nullptr;
  QLabel* label3_ = nullptr;
  QLineEdit* text2_ = nullptr;
  QLabel* label4_ = nullptr;
  QLabel* label8_ = nullptr;
  QLabel* label11_ = nullptr;
  QLabel* label13_ = nullptr;
  QProgressBar* progressBar1_ = nullptr;
  QListView* list2_ = nullptr;
  QListView* list6_ = nullptr;
  OutputsModel* outputsModel_ = nullptr;
  HexDumpModel* hexDumpModel_ = nullptr;
  QCheckBox* check2_ = nullptr;
  QLineEdit* text6_ = nullptr;
  QScrollBar* hScroll4_ = nullptr;
  QScrollBar* hScroll5_ = nullptr;
  QScrollBar* hScroll1_ = nullptr;
  QScrollBar* hScroll2_ = nullptr;
  QScrollBar* hScroll3_ = nullptr;
  QLabel* label6_ = nullptr;
  QLabel* label9_ = nullptr;
  QLabel* label10_ = nullptr;
  QLabel* label12_ = nullptr;
  QLabel* label15_ = nullptr;
  QLabel* label16_ = nullptr;
  ImageView* picture1_ = nullptr;
  ImageView* picture4_ = nullptr;
  ImageView* picture5_ = nullptr;
  QWidget* picture2_ = nullptr;
  QAction* menuFileOpen_ = nullptr;
  QAction* menuFileExit_ = nullptr;
  QAction* writeTlmFile_ = nullptr;
  QAction* mnuWritePayloadFile_ = nullptr;
  QAction* mnuWritePayloadFileTime_ = nullptr;
  QAction* mnuInfo_ = nullptr;
  QPointer<InfoWindow> info_;
  QStyle* compactStyle_ = nullptr;
};

}  // namespace norvala
