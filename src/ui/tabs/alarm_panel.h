#pragma once
// Limits and alarms in the window: the limits file it reads (the user's own,
// else the installed example), Telemetry > "Limits…" with the health
// settings, the Alarms tab (a view over the core's AlarmList), the count of
// unacknowledged alarms at the status line's right end, the value boxes'
// level marks, the chart's limit lines and the bell of a live session.

#include <QAbstractTableModel>
#include <QColor>
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/health/alarm_list.h"
#include "core/health/alarms.h"
#include "core/health/limits.h"
#include "ui/colours.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;

namespace norvala {

class AlarmPanelHost;

// The Alarms list, newest first: time, channel, value, previous level,
// level, acknowledged.
class AlarmsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { Time, Channel, Value, Previous, Level, Acknowledged, ColumnCount };
  explicit AlarmsModel(const AlarmList& list, QObject* parent = nullptr) : QAbstractTableModel(parent), list_(list) {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // The list changed: new changes come in at the top and the changes the
  // list no longer keeps leave at the bottom, so that the rows the user
  // selected stay selected and a view at the top stays on the newest; a
  // cleared list is read anew.
  void Sync();
  // The list's Total() when it was last synced.
  std::uint64_t ShownTotal() const { return shownTotal_; }

 private:
  const AlarmList& list_;
  std::uint64_t shownTotal_ = 0;
  std::size_t shownSize_ = 0;
  int arriving_ = 0;  // rows the list holds above the shown ones, while the oldest are taken out
};

// A horizontal line of the chart: one side of one level's allowed range.
struct LimitLine {
  double value = 0;
  AlarmLevel level = AlarmLevel::Ok;
};

class WindowAlarms : public QObject, public RecordSink, public AlarmListener {
  Q_OBJECT

 public:
  // Adds "Limits…" to telemetry and the list to page (the Alarms tab); the
  // count of unacknowledged alarms is StatusCount(), a child of `statusLine`
  // that the window places.
  WindowAlarms(AlarmPanelHost& window, QMenu* telemetry, QWidget* page, QWidget* statusLine);
  ~WindowAlarms() override;

  // $XDG_CONFIG_HOME/norvala-decoder/limits.csv (~/.config/... when unset).
  static QString UserLimitsPath();
  // The installed example, share/norvala-decoder/limits.csv beside the
  // program's bin folder; "" when the program is not installed (a build).
  static QString DefaultLimitsPath();
  // The user's file when it exists, else the installed one ("" when neither).
  static QString LimitsPath();

  // Reads the limits file again; a file that cannot be used leaves no
  // limits, and the status line and the Limits window name the place.
  void Reload();
  // Reads `path` in place of LimitsPath() (tests, and the reload after the
  // user's file was made).
  void LoadFrom(const QString& path);
  bool HasLimits() const { return limits_.has_value(); }
  const LimitsTable* Limits() const { return limits_ ? &*limits_ : nullptr; }
  const QString& LoadedPath() const { return path_; }
  // Why the file was not used ("" when it was, or there is none).
  const QString& Problem() const { return problem_; }

  // A batch or a live session begins: every level ok, the list emptied.
  void Restart();
  // RecordSink: every record of the window's core goes to the monitor of
  // the limits loaded now (none without limits).
  void OnRecord(const RecordPlace& at, const RecordSeen& r) override;
  bool ReadsOutputsLines() const override { return false; }

  // AlarmListener: each change, as the monitor finds it.
  void OnAlarm(const RecordPlace& at, const AlarmChange& change) override;

  // The list, its count line and the status count from the list's state.
  void Show();
  // The raw level of the value a box shows (LimitsTable::RawLevelOf): a box
  // marks its own value at once, the Alarms list waits for min_violations.
  AlarmLevel BoxRawLevel(int channel) const;
  // The box's level mark: its tint and border (style and width per level),
  // and the level in its tooltip.
  void ShowBoxLevel(QLineEdit* box, int channel) const;
  // The limit lines of a channel; none without limits.
  std::vector<LimitLine> LinesOf(int channel) const;

  const AlarmList& List() const { return list_; }
  AlarmsModel* Model() const { return model_; }
  QTableView* View() const { return view_; }
  QLabel* CountLine() const { return countLine_; }
  QLabel* StatusCount() const { return statusCount_; }
  void Acknowledge(int row);
  void AcknowledgeSelected();
  void AcknowledgeAll();
  // Writes the list as CSV (whole or not at all); false with the reason in
  // the status line.
  bool ExportCsv(const QString& path);
  void ExportCsvAsked();

  // Telemetry > "Limits…" (non-modal; the same window again when open).
  void ShowLimitsWindow();
  QDialog* LimitsWindow() const { return limitsWindow_; }
  // Copies the installed example to the user's path when the user has no
  // file yet, then opens it in the user's editor.
  void EditLimitsFile();
  QAction* LimitsAction() const { return limitsAction_; }

  // Rings the bell; tests count the rings here.
  std::function<void()> bell;
  // Opens a file in the user's program for it; tests record it here.
  std::function<bool(const QString& path)> openFile;
  // Asks where to save the CSV ("" when cancelled); tests answer it.
  std::function<QString(QWidget* parent)> askCsvPath;

 private:
  void FillLimitsWindow();
  void SayProblem();

  AlarmPanelHost& window_;
  std::optional<LimitsTable> limits_;
  std::unique_ptr<AlarmMonitor> monitor_;
  AlarmList list_;
  QString path_;
  QString problem_;
  AlarmsModel* model_ = nullptr;
  QTableView* view_ = nullptr;
  QLabel* countLine_ = nullptr;
  QLabel* statusCount_ = nullptr;
  QAction* limitsAction_ = nullptr;
  QPointer<QDialog> limitsWindow_;
};

}  // namespace norvala
