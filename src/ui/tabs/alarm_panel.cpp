/*
 * Loads a limits table, passes every record of the window's core to an AlarmMonitor built on that
 * table, and shows the level changes it reports, which are kept in an AlarmList. The list is shown
 * through AlarmsModel in the Alarms tab, a count line and a tinted badge on the status line.
 * WindowAlarms owns the table, the monitor and the list. LoadFrom drops the monitor before the
 * table it reads, rebuilds both, then has the host reattach the record sink and redraw the box
 * marks and chart lines. New changes reach the screen only when Show runs; it calls
 * AlarmsModel::Sync, which turns the list's Total and Size into row insertions, removals or a
 * reset. The Limits dialog is built on first use and refilled on each load.
 */
#include "ui/tabs/alarm_panel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableView>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "base/read_file.h"
#include "base/replacing_file.h"
#include "core/decode/decoder_core.h"
#include "core/decode/export_names.h"
#include "decoders/box_format.h"
#include "ui/tabs/alarm_panel_host.h"
#include "ui/data_export_actions.h"
#include "ui/local_path.h"
#include "ui/user_settings.h"
#include "ui/window_widgets.h"

namespace norvala {

namespace {

QString LevelName(AlarmLevel level) { return QString::fromLatin1(AlarmLevelName(level).data()); }


// Formats through the core's AppendNumber; used where a value has no box, for tooltips that show
// it whole, and for the Limits table's bounds.
QString NumberText(double v) {
  std::string text;
  AppendNumber(text, v);
  return QString::fromStdString(text);
}

// A value as its channel's box shows it (two decimals for most), else whole.
QString BoxText(int channel, double v) {
  // A channel outside 0..kChannelCount-1 never indexes ChannelTable; either that or FormatBox
  // giving no text falls back to NumberText.
  const std::optional<std::string> text =
      channel >= 0 && channel < kChannelCount ? FormatBox(ChannelTable[static_cast<std::size_t>(channel)].box, v)
                                              : std::nullopt;
  return text ? QString::fromStdString(*text) : NumberText(v);
}

// Read on each call, so the tints follow a palette changed while the program runs.
bool OnDarkPalette() { return IsDark(QApplication::palette()); }

}  // namespace

// --- The list ----------------------------------------------------------------

int AlarmsModel::rowCount(const QModelIndex& parent) const {
  // A flat table: child indexes have no rows. The count is shownSize_, not the list's size, so the
  // view sees only rows that Sync has announced.
  return parent.isValid() ? 0 : static_cast<int>(shownSize_);
}

int AlarmsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant AlarmsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0) return {};
  // arriving_ skips list rows that Sync has not yet announced. Example: 3 rows shown and 2 new
  // changes; while the oldest are removed, view row 0 reads list row 2.
  const std::size_t row = static_cast<std::size_t>(index.row() + arriving_);
  if (row >= list_.Size()) return {};
  const AlarmEntry& e = list_.Row(row);
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
    switch (index.column()) {
      case Time:
        return Latin1(e.timeText);
      case Channel:
        return QString::fromStdString(AlarmName(e.change));
      case Value:
        // Shown as the value boxes show it; the tooltip holds it whole. A
        // pass's value is its maximum elevation, which has no box.
        return role == Qt::ToolTipRole || e.change.channel == kPassAlarm ? NumberText(e.change.value)
                                                                          : BoxText(e.change.channel, e.change.value);
      case Previous:
        return LevelName(e.change.previous);
      case Level: {
        const QString mark = LookOf(e.change.level, false).mark;
        return mark.isEmpty() ? LevelName(e.change.level) : mark + QLatin1Char(' ') + LevelName(e.change.level);
      }
      case Acknowledged:
        // An unacknowledged row leaves the cell blank.
        return e.acknowledged ? QStringLiteral("yes") : QString();
      default:
        return {};
    }
  }
  // Ok has no tint: the view's own colours, light or dark.
  if (role == Qt::BackgroundRole && index.column() == Level) {
    const QColor tint = LookOf(e.change.level, OnDarkPalette()).tint;
    return tint.isValid() ? QVariant(tint) : QVariant();
  }
  if (role == Qt::TextAlignmentRole && index.column() == Value) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  // Unacknowledged rows above Ok are bold, which is why the constructor measures column widths in
  // the bold face.
  if (role == Qt::FontRole && !e.acknowledged && e.change.level != AlarmLevel::Ok) {
    QFont bold;
    bold.setBold(true);
    return bold;
  }
  return {};
}

QVariant AlarmsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const kNames[ColumnCount] = {"Time", "Channel", "Value", "Previous", "Level", "Acknowledged"};
  return section >= 0 && section < ColumnCount ? QString::fromLatin1(kNames[section]) : QVariant();
}

void AlarmsModel::Sync() {
  const std::uint64_t total = list_.Total();
  const std::size_t size = list_.Size();
  // Change counts come from the running Total. Example: shown total 40, total now 43, so added is
  // 3.
  const std::uint64_t added = total >= shownTotal_ ? total - shownTotal_ : 0;
  // Changes beyond what the list keeps push the oldest out at the bottom.
  if (total < shownTotal_ || shownSize_ + added < size || shownSize_ + added - size > shownSize_) {
    beginResetModel();
    shownTotal_ = total;
    shownSize_ = size;
    endResetModel();
    return;
  }
  // Until the new rows are announced, the shown rows lie below them in the list.
  arriving_ = static_cast<int>(added);
  // The rows that left are the oldest, at the bottom. Example: 10 shown, 5 added, size 10, so gone
  // is 5 and rows 5..9 are removed.
  if (const std::size_t gone = shownSize_ + added - size; gone > 0) {
    beginRemoveRows(QModelIndex(), static_cast<int>(shownSize_ - gone), static_cast<int>(shownSize_) - 1);
    shownSize_ -= gone;
    endRemoveRows();
  }
  if (added > 0) {
    // arriving_ goes back to 0 and the counts are updated before endInsertRows, so the view reads
    // list rows directly as soon as it learns of the new ones.
    beginInsertRows(QModelIndex(), 0, static_cast<int>(added) - 1);
    arriving_ = 0;
    shownTotal_ = total;
    shownSize_ = size;
    endInsertRows();
  }
  // Acknowledgements change rows in place.
  if (size > 0) emit dataChanged(index(0, 0), index(static_cast<int>(size) - 1, ColumnCount - 1));
}

// --- Limits, list and marks --------------------------------------------------

WindowAlarms::WindowAlarms(AlarmPanelHost& window, QMenu* telemetry, QWidget* page, QWidget* statusLine)
    : QObject(window.Widget()), window_(window) {
  // Defaults for the window; tests replace these three functions.
  bell = [] { QApplication::beep(); };
  openFile = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
  askCsvPath = [](QWidget* parent) {
    QString chosen;
    // The dialog opens in the last folder used, and the folder of the answer is remembered.
    const QString asked = QFileDialog::getSaveFileName(parent, QStringLiteral("Export alarms as CSV"), LastFolder(),
                                                       QStringLiteral("CSV (*.csv)"), &chosen);
    RememberFolderOf(asked);
    return asked;
  };

  limitsAction_ = telemetry->addAction(QStringLiteral("&Limits…"));
  limitsAction_->setObjectName(QStringLiteral("MnuLimits"));
  connect(limitsAction_, &QAction::triggered, this, &WindowAlarms::ShowLimitsWindow);

  model_ = new AlarmsModel(list_, this);
  view_ = new QTableView(page);
  view_->setObjectName(QStringLiteral("AlarmsList"));
  view_->setModel(model_);
  view_->setGeometry(Twips(120, 480, 10935, 4680));
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->verticalHeader()->hide();
  view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 4);
  // Every column as wide as its header and the widest text it shows, in the
  // bold face of rows not yet acknowledged; the channel's name takes the
  // rest, so that no header and no cell is cut at the window's least size.
  QFont bold = view_->font();
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  QHeaderView* header = view_->horizontalHeader();
  header->setStretchLastSection(false);
  // Each width is the larger of the header's hint and every sample's bold width plus 12 pixels of
  // margin.
  const auto fit = [&](AlarmsModel::Column column, const QStringList& widest) {
    int width = header->sectionSizeHint(column);
    for (const QString& text : widest) width = std::max(width, metrics.horizontalAdvance(text) + 12);
    view_->setColumnWidth(column, width);
  };
  QStringList levels;
  QStringList marked;
  // One entry per level from 0 to kAlarmLevelCount-1, both plain and with its mark, as the
  // Previous and Level columns show them.
  for (int l = 0; l < kAlarmLevelCount; ++l) {
    const auto level = static_cast<AlarmLevel>(l);
    levels << LevelName(level);
    marked << LookOf(level, false).mark + QLatin1Char(' ') + LevelName(level);
  }
  fit(AlarmsModel::Time, {QStringLiteral("30-May-2024 23:59:59.99 UTC")});
  // Counters up to 32 bits, scaled readings with two decimals, eight bits.
  fit(AlarmsModel::Value, {QStringLiteral("4294967295"), QStringLiteral("-99999.99"), QStringLiteral("10110100")});
  fit(AlarmsModel::Previous, levels);
  fit(AlarmsModel::Level, marked);
  fit(AlarmsModel::Acknowledged, {QStringLiteral("yes")});
  header->setSectionResizeMode(AlarmsModel::Channel, QHeaderView::Stretch);
  // A view row is a list row whenever Sync is not running, so the row number goes straight to the
  // list.
  connect(view_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) { Acknowledge(index.row()); });

  auto button = [page](const QString& text, const char* name, QRect place) {
    auto* b = new QPushButton(text, page);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(place);
    return b;
  };
  connect(button(QStringLiteral("&Acknowledge"), "AcknowledgeAlarm", Twips(120, 5250, 1500, 330)),
          &QPushButton::clicked, this, &WindowAlarms::AcknowledgeSelected);
  connect(button(QStringLiteral("Acknowledge a&ll"), "AcknowledgeAllAlarms", Twips(1680, 5250, 1700, 330)),
          &QPushButton::clicked, this, &WindowAlarms::AcknowledgeAll);
  connect(button(QStringLiteral("E&xport CSV…"), "ExportAlarms", Twips(3440, 5250, 1500, 330)), &QPushButton::clicked,
          this, &WindowAlarms::ExportCsvAsked);
  countLine_ = MakeLabel(page, QString(), Twips(5100, 5295, 5955, 255), Qt::AlignRight | Qt::AlignVCenter);
  countLine_->setObjectName(QStringLiteral("AlarmsCount"));

  // The count of unacknowledged alarms is a part of the status line; the
  // window gives it its place there.
  statusCount_ = new QLabel(statusLine);
  statusCount_->setObjectName(QStringLiteral("AlarmStatus"));
  statusCount_->setAutoFillBackground(true);
  statusCount_->hide();

  // Reload calls back into the host, so the host must accept UpdateRecordSink, SetStatus and
  // ShowNewLimits before this constructor returns.
  Reload();
}

WindowAlarms::~WindowAlarms() = default;

QString WindowAlarms::UserLimitsPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/norvala-decoder/limits.csv");
}

QString WindowAlarms::DefaultLimitsPath() {
  // The package puts the programs in PREFIX/bin and the data in
  // PREFIX/share/norvala-decoder; a build's program has no such folder.
  const QString installed =
      QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/norvala-decoder/limits.csv"));
  // An empty string stands for "no installed file"; LoadFrom then leaves no limits and no problem.
  return QFileInfo::exists(installed) ? installed : QString();
}

QString WindowAlarms::LimitsPath() {
  const QString user = UserLimitsPath();
  // An existing user file wins even when it cannot be read; the load then reports the problem and
  // does not fall back to the installed file.
  return QFileInfo::exists(user) ? user : DefaultLimitsPath();
}

void WindowAlarms::Reload() { LoadFrom(LimitsPath()); }

void WindowAlarms::LoadFrom(const QString& path) {
  // The monitor reads the table it was made with: it goes first.
  monitor_.reset();
  limits_.reset();
  path_ = path;
  problem_.clear();
  if (!path.isEmpty()) {
    // On failure limits_ stays empty: there is no monitor, no box marks and no chart lines, and
    // problem_ names the reason.
    Result<LimitsTable> load = LoadLimitsFile(PathBytes(path));
    if (load.ok()) {
      limits_ = std::move(load).value();
    } else {
      problem_ = QStringLiteral("limits not used: ") + PathText(load.error());
    }
  }
  if (limits_) {
    monitor_ = std::make_unique<AlarmMonitor>(*limits_);
    monitor_->AddListener(this);
  }
  // Called whether or not a table loaded, so the host always reattaches to the current state.
  window_.UpdateRecordSink();
  if (!problem_.isEmpty()) window_.SetStatus(problem_);
  FillLimitsWindow();
  // The boxes and the chart show the new limits at once.
  window_.ShowNewLimits();
}

void WindowAlarms::Restart() {
  // A new monitor from the same table starts every channel at Ok. Show then syncs the view; Sync
  // reads a Total below the shown one as a cleared list and resets.
  if (limits_) {
    monitor_ = std::make_unique<AlarmMonitor>(*limits_);
    monitor_->AddListener(this);
  }
  list_.Clear();
  Show();
}

void WindowAlarms::OnRecord(const RecordPlace& at, const RecordSeen& r) {
  // Without limits there is no monitor, and records are dropped here.
  if (monitor_) monitor_->OnRecord(at, r);
}

void WindowAlarms::OnAlarm(const RecordPlace& at, const AlarmChange& change) {
  list_.OnAlarm(at, change);
  // Only a pass coming in now calls the operator; a log read from files is history.
  if (window_.LiveSessionActive() && change.level >= AlarmLevel::Critical && BellOnAlarms() && bell) bell();
}

void WindowAlarms::Show() {
  // A view scrolled down from the newest change keeps its rows in sight as
  // changes arrive above them; one at the top shows the newest.
  const int top = view_->verticalScrollBar()->value() > 0 ? view_->rowAt(0) : -1;
  const std::uint64_t shownTotal = model_->ShownTotal();
  model_->Sync();
  if (top >= 0 && list_.Total() > shownTotal) {
    // The old top row moves down by the number of new changes. Example: top row 4 with 3 new
    // changes gives row 7.
    const std::uint64_t row = static_cast<std::uint64_t>(top) + (list_.Total() - shownTotal);
    // Laid out now, so that the scroll range holds the new rows.
    view_->doItemsLayout();
    // A row beyond what the list keeps has left the list, so the view is not scrolled.
    if (row < list_.Size()) view_->scrollTo(model_->index(static_cast<int>(row), 0), QAbstractItemView::PositionAtTop);
  }
  QString count = QStringLiteral("%1 changes").arg(list_.Size());
  if (list_.Dropped() > 0) count += QStringLiteral(" | %1 older changes not kept").arg(list_.Dropped());
  countLine_->setText(count);

  const std::optional<AlarmLevel> worst = list_.WorstUnacknowledged();
  // With nothing unacknowledged, the badge is hidden and emptied.
  if (!worst) {
    statusCount_->hide();
    statusCount_->clear();
    return;
  }
  // On the level's tint, in the text colour the tints are made for.
  const QPalette around = QApplication::palette();
  const LevelLook look = LookOf(*worst, IsDark(around));
  statusCount_->setText(
      QStringLiteral(" %1 %2 %3 ").arg(look.mark).arg(list_.Unacknowledged(*worst)).arg(LevelName(*worst)));
  statusCount_->setToolTip(QStringLiteral("Unacknowledged alarms at the worst level; the Alarms tab lists them"));
  QPalette pal = statusCount_->palette();
  pal.setColor(QPalette::Window, look.tint);
  // The text takes the palette's Text colour, the colour the tints are chosen to go with.
  pal.setColor(QPalette::WindowText, around.color(QPalette::Text));
  statusCount_->setPalette(pal);
  statusCount_->show();
}

AlarmLevel WindowAlarms::BoxRawLevel(int channel) const {
  // Only channels 1..kChannelCount-1 are judged; channel 0, out-of-range channels and a box with
  // no value are Ok.
  if (!limits_ || channel < 1 || channel >= kChannelCount) return AlarmLevel::Ok;
  const std::optional<double> value = window_.ShownCore().BoxValue(channel);
  return value ? limits_->RawLevelOf(channel, *value) : AlarmLevel::Ok;
}

void WindowAlarms::ShowBoxLevel(QLineEdit* box, int channel) const {
  if (box == nullptr) return;
  const AlarmLevel level = BoxRawLevel(channel);
  // Ok is stored as an empty QVariant, clearing the property. The box is restyled only when the
  // property changes.
  const QVariant shown = level == AlarmLevel::Ok ? QVariant() : QVariant(static_cast<int>(level));
  if (box->property(kBoxLevel) != shown) {
    box->setProperty(kBoxLevel, shown);
    ShowValueBox(box);
  }
  // The note is rewritten on every call; an empty note stands for Ok.
  SetBoxNote(box, kLevelNote,
             level == AlarmLevel::Ok ? QString() : LookOf(level, false).mark + QLatin1Char(' ') + LevelName(level));
}

std::vector<LimitLine> WindowAlarms::LinesOf(int channel) const {
  std::vector<LimitLine> lines;
  const ChannelLimits* l = limits_ ? limits_->For(channel) : nullptr;
  if (l == nullptr) return lines;
  for (std::size_t i = 0; i < l->ranges.size(); ++i) {
    // ranges[i] belongs to level i+1, so the first range is the first level above Ok. Each bound
    // that is set gives one line, and an open side gives none.
    const auto level = static_cast<AlarmLevel>(i + 1);
    if (l->ranges[i].low) lines.push_back({*l->ranges[i].low, level});
    if (l->ranges[i].high) lines.push_back({*l->ranges[i].high, level});
  }
  return lines;
}

void WindowAlarms::Acknowledge(int row) {
  if (row < 0) return;
  list_.Acknowledge(static_cast<std::size_t>(row));
  Show();
}

void WindowAlarms::AcknowledgeSelected() {
  if (view_->selectionModel() == nullptr) return;
  // All selected rows are acknowledged before a single Show; the model is not synced in between,
  // so the row numbers stay valid.
  for (const QModelIndex& index : view_->selectionModel()->selectedRows())
    list_.Acknowledge(static_cast<std::size_t>(index.row()));
  Show();
}

void WindowAlarms::AcknowledgeAll() {
  list_.AcknowledgeAll();
  Show();
}

bool WindowAlarms::ExportCsv(const QString& path) {
  // The whole CSV goes out in one write with syncToDisk set; on error the status line gets the
  // reason and the caller gets false.
  if (const Status written = WriteWholeFile(PathBytes(path), list_.Csv(), /*syncToDisk=*/true); !written.ok()) {
    window_.SetStatus(QStringLiteral("Alarms not exported: ") + PathText(written.error()));
    return false;
  }
  window_.SetStatus(path + QStringLiteral(" written"));
  return true;
}

void WindowAlarms::ExportCsvAsked() {
  const QString path = askCsvPath ? askCsvPath(window_.Widget()) : QString();
  // A cancelled dialog returns an empty path and nothing is written. The same filter string the
  // dialog offered is passed to WithFilterSuffix.
  if (!path.isEmpty()) ExportCsv(WithFilterSuffix(path, QStringLiteral("CSV (*.csv)")));
}

// --- Telemetry > "Limits…" ---------------------------------------------------

void WindowAlarms::ShowLimitsWindow() {
  // WA_DeleteOnClose deletes the dialog when it closes, and the QPointer then reads null, so the
  // next call builds it again.
  if (limitsWindow_ == nullptr) {
    auto* dialog = new QDialog(window_.Widget());
    dialog->setObjectName(QStringLiteral("LimitsWindow"));
    dialog->setWindowTitle(QStringLiteral("Limits"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    auto* source = new QLabel(dialog);
    source->setObjectName(QStringLiteral("LimitsSource"));
    source->setWordWrap(true);
    source->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(source);
    auto* table = new QTableWidget(dialog);
    table->setObjectName(QStringLiteral("LimitsTable"));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    layout->addWidget(table, 1);
    auto* buttons = new QHBoxLayout;
    auto* edit = new QPushButton(QStringLiteral("&Edit file…"), dialog);
    edit->setObjectName(QStringLiteral("EditLimits"));
    connect(edit, &QPushButton::clicked, this, &WindowAlarms::EditLimitsFile);
    auto* reload = new QPushButton(QStringLiteral("&Load again"), dialog);
    reload->setObjectName(QStringLiteral("ReloadLimits"));
    connect(reload, &QPushButton::clicked, this, &WindowAlarms::Reload);
    buttons->addWidget(edit);
    buttons->addWidget(reload);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    auto* settings = new QFormLayout;
    auto* bellBox = new QCheckBox(QStringLiteral("Ring the bell on critical or severe"), dialog);
    bellBox->setObjectName(QStringLiteral("BellOnAlarms"));
    bellBox->setChecked(BellOnAlarms());
    // Settings take effect as soon as they are toggled; no OK button is needed.
    connect(bellBox, &QCheckBox::toggled, this, [](bool on) { SetBellOnAlarms(on); });
    settings->addRow(bellBox);
    auto* stale = new QSpinBox(dialog);
    stale->setObjectName(QStringLiteral("StaleSeconds"));
    // From 1 second up to 86400 seconds, one day.
    stale->setRange(1, 86400);
    stale->setSuffix(QStringLiteral(" s"));
    stale->setValue(StaleSeconds());
    connect(stale, &QSpinBox::valueChanged, this, [](int seconds) { SetStaleSeconds(seconds); });
    settings->addRow(QStringLiteral("Stale after"), stale);
    layout->addLayout(settings);
    dialog->resize(900, 420);
    limitsWindow_ = dialog;
    FillLimitsWindow();
  }
  limitsWindow_->show();
  limitsWindow_->raise();
  limitsWindow_->activateWindow();
}

void WindowAlarms::FillLimitsWindow() {
  if (limitsWindow_ == nullptr) return;
  // Found by the object names set in ShowLimitsWindow; renaming either widget there breaks this
  // lookup.
  auto* source = limitsWindow_->findChild<QLabel*>(QStringLiteral("LimitsSource"));
  auto* table = limitsWindow_->findChild<QTableWidget*>(QStringLiteral("LimitsTable"));
  // Three cases: no file found, a file that failed to load, or the file in use.
  if (path_.isEmpty()) {
    source->setText(QStringLiteral("No limits file: %1 does not exist.").arg(UserLimitsPath()));
  } else if (!problem_.isEmpty()) {
    source->setText(problem_);
  } else {
    source->setText(QStringLiteral("Limits from %1").arg(path_));
  }
  static const char* const kHeader[] = {"channel",  "watch",  "warning",       "distress",
                                        "critical", "severe", "min_violations"};
  table->clear();
  // Seven columns: the channel, one per range, and min_violations. Range i fills column i+1, so
  // five ranges fill columns 1..5.
  table->setColumnCount(7);
  for (int c = 0; c < 7; ++c) table->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromLatin1(kHeader[c])));
  const std::vector<ChannelLimits> rows = limits_ ? limits_->Rows() : std::vector<ChannelLimits>{};
  table->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const ChannelLimits& l = rows[static_cast<std::size_t>(r)];
    table->setItem(r, 0,
                   new QTableWidgetItem(QStringLiteral("%1  %2").arg(l.channel).arg(
                       QString::fromStdString(ChannelExportName(l.channel)))));
    for (std::size_t i = 0; i < l.ranges.size(); ++i) {
      const AllowedRange& range = l.ranges[i];
      // Blank when neither bound is set; an open side shows as "…". Example: low 10 and no high
      // shows "10 to …".
      const QString text = !range.low && !range.high
                               ? QString()
                               : (range.low ? NumberText(*range.low) : QStringLiteral("…")) + QStringLiteral(" to ") +
                                     (range.high ? NumberText(*range.high) : QStringLiteral("…"));
      table->setItem(r, static_cast<int>(i) + 1, new QTableWidgetItem(text));
    }
    table->setItem(r, 6, new QTableWidgetItem(QString::number(l.minViolations)));
  }
  table->resizeColumnsToContents();
}

void WindowAlarms::EditLimitsFile() {
  const QString user = UserLimitsPath();
  // A copy is made only when the user has no file; an existing one is never overwritten.
  if (!QFileInfo::exists(user)) {
    // The team edits its own copy; the installed example stays as shipped.
    const QString example = DefaultLimitsPath();
    // With no installed example, or one that cannot be read, the new file holds only the header
    // row.
    std::string text =
        "channel,watch_low,watch_high,warning_low,warning_high,distress_low,distress_high,critical_low,critical_high,"
        "severe_low,severe_high,min_violations\n";
    if (!example.isEmpty()) {
      if (Result<std::string> shipped = ReadSmallFile(PathBytes(example)); shipped.ok()) text = std::move(shipped).value();
    }
    // The mkpath result is not checked; a folder that cannot be made shows up as the write error
    // below.
    QDir().mkpath(QFileInfo(user).absolutePath());
    if (const Status written = WriteWholeFile(PathBytes(user), text, /*syncToDisk=*/true); !written.ok()) {
      window_.SetStatus(QStringLiteral("%1 not made: %2").arg(user, PathText(written.error())));
      return;
    }
  }
  // Editing does not reload the file; the limits change only on "Load again" or the next Reload.
  if (!openFile || !openFile(user)) window_.SetStatus(QStringLiteral("No program opened %1").arg(user));
}

}  // namespace norvala
