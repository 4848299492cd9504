/*
 * Adds Export CSV and Save picture to a host's File menu and Log report to its Telemetry menu, and
 * does the work behind them. Folder and save-file questions go through a replaceable pair of
 * prompts, which by default are file dialogs remembering the last folder. CSV export and the log
 * report both start from what the host shows. A live session's kept records go straight to the
 * sink, and otherwise the shown logs are decoded again on a worker thread by
 * ReadAgainWithProgress, while a progress dialog polls shared atomic counters and passes Cancel
 * back. Save picture writes FITS or PNG, chosen by the path's suffix.
 */
#include "ui/data_export_actions.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <memory>
#include <sstream>
#include <thread>

#include "base/replacing_file.h"
#include "core/health/log_report.h"
#include "core/out/csv_export.h"
#include "core/decode/time_text.h"
#include "images/fits_file.h"
#include "images/png_file.h"
#include "ui/user_settings.h"
#include "ui/local_path.h"

namespace norvala {

namespace {

// Each default prompt remembers the folder of whatever was chosen, so the next dialog opens there.
DataExportPrompts DefaultPrompts() {
  return {[](const QString& title) {
            const QString folder = QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, LastFolder());
            RememberFolderOf(folder);
            return folder;
          },
          [](const QString& title, const QString& filters, QString* chosen) {
            const QString path =
                QFileDialog::getSaveFileName(QApplication::activeWindow(), title, LastFolder(), filters, chosen);
            RememberFolderOf(path);
            return path;
          }};
}

DataExportPrompts& Prompts() {
  // A function-local static, built on first use and then replaced only through
  // SetDataExportPrompts.
  static DataExportPrompts prompts = DefaultPrompts();
  return prompts;
}


// Where a reading on the worker thread stands, for the progress dialog.
struct JobProgress {
  // done is written by the worker and read by the dialog's poll, and cancel is set by the GUI
  // thread and read by the worker's hook. total is written before the thread starts, so a plain
  // field is enough.
  std::atomic<std::uint64_t> done{0};
  std::uint64_t total = 1;
  std::atomic<bool> cancel{false};
};

// Counts the bytes the worker's core has read over all files.
class JobObserver : public CoreObserver {
 public:
  explicit JobObserver(JobProgress& progress) : progress_(progress) {}
  // Each new file adds the previous file's whole maximum to the base, so done keeps growing across
  // files. With files of 100 and 50 bytes, value 20 in the second file gives 120.
  void ProgressStart(std::uint64_t maximum) override {
    base_ += lastMax_;
    lastMax_ = maximum;
    progress_.done = base_;
  }
  void ProgressValue(std::uint64_t value) override { progress_.done.store(base_ + value, std::memory_order_relaxed); }

 private:
  JobProgress& progress_;
  std::uint64_t base_ = 0;
  std::uint64_t lastMax_ = 0;
};

// Each source counts its length past its start offset, so a 1000-byte file read from byte 200
// counts 800. Missing or empty files and offsets past the end count nothing. The result is at
// least 1, so the percentage division never divides by zero.
std::uint64_t BytesToRead(const std::vector<BatchSource>& sources) {
  std::uint64_t total = 0;
  for (const BatchSource& s : sources) {
    const qint64 size = QFileInfo(PathText(s.path)).size();
    if (size > 0 && static_cast<std::uint64_t>(size) > s.from) total += static_cast<std::uint64_t>(size) - s.from;
  }
  return std::max<std::uint64_t>(total, 1);
}

}  // namespace

// Returns true unless the run was cancelled. The sink is fed from the worker thread while the
// local loop runs, so the caller must not touch it until this returns.
bool ReadAgainWithProgress(DataExportHost& host, const QString& title, const ShownData& shown, RecordSink& sink) {
  JobProgress progress;
  progress.total = BytesToRead(shown.sources);
  constexpr int kSteps = 1000;
  QProgressDialog dialog(shown.description, QStringLiteral("Cancel"), 0, kSteps, host.HostWidget());
  dialog.setObjectName(QStringLiteral("ExportProgress"));
  dialog.setWindowTitle(title);
  // Window-modal, so the host ignores input while the local event loop below runs.
  dialog.setWindowModality(Qt::WindowModal);
  // With auto close or reset, reaching the maximum would hide or reset the dialog before the
  // worker has finished.
  dialog.setAutoClose(false);
  dialog.setAutoReset(false);
  dialog.setMinimumDuration(0);
  // One size for the whole run: the label never changes, nor does the box.
  dialog.setFixedWidth(std::max(440, dialog.sizeHint().width()));
  dialog.setFixedHeight(dialog.sizeHint().height());
  dialog.setValue(0);
  dialog.show();

  std::atomic<bool> finished{false};
  // Captures locals by reference; this is sound because the worker is joined before they go out of
  // scope.
  std::thread worker([&] {
    DecoderCore core;
    JobObserver observer(progress);
    core.SetObserver(&observer);
    core.SetRecordSink(&sink);
    core.BeginBatch();
    BatchHooks hooks;
    hooks.cancelled = [&progress] { return progress.cancel.load(std::memory_order_relaxed); };
    DecodeSources(core, shown.sources, hooks);
    // The sink is detached before finished is set, so the core holds no pointer to it once the GUI
    // thread moves on.
    core.SetRecordSink(nullptr);
    finished = true;
  });
  // The local loop keeps the window painting and Cancel answering; the poll checks every 30 ms.
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(30);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (dialog.wasCanceled()) progress.cancel = true;
    // done is capped at total, because a file's maximum can exceed the bytes counted from its
    // offset. For example, 400 of 800 bytes shows step 500 of 1000.
    const std::uint64_t done = std::min(progress.done.load(std::memory_order_relaxed), progress.total);
    dialog.setValue(static_cast<int>(done * kSteps / progress.total));
    // finished is checked after the last update, so the final value is drawn before the loop
    // quits.
    if (finished) loop.quit();
  });
  poll.start();
  loop.exec();
  worker.join();
  // A cancel pressed at the very end still counts: nothing is then kept.
  if (dialog.wasCanceled()) progress.cancel = true;
  return !progress.cancel;
}

namespace {

// The records the stores of a live session hold, to a sink, kind by kind.
void FeedKeptRecords(const DecoderCore& core, const std::string& name, RecordSink& sink) {
  // Records go kind by kind, EPS, COM, CDHS, then ADCS, each from row 1 to its stored count, so
  // the sink sees one kind's records before the next kind's, not all in time order.
  const RecordStores& rs = core.Records();
  const auto place = [&name](const std::string& time) { return RecordPlace{name, 0, time}; };
  for (std::int64_t r = 1; r <= rs.StoredCount(RecordKind::Eps); ++r) {
    sink.OnRecord(place(rs.Eps(r)->UtcText), RecordSeen(*rs.Eps(r)));
  }
  for (std::int64_t r = 1; r <= rs.StoredCount(RecordKind::Com); ++r) {
    sink.OnRecord(place(rs.Com(r)->UtcText), RecordSeen(*rs.Com(r)));
  }
  for (std::int64_t r = 1; r <= rs.StoredCount(RecordKind::Cdhs); ++r) {
    sink.OnRecord(place(rs.Cdhs(r)->UtcText), RecordSeen(*rs.Cdhs(r)));
  }
  for (std::int64_t r = 1; r <= rs.StoredCount(RecordKind::Adcs); ++r) {
    sink.OnRecord(place(rs.Adcs(r)->UtcText), RecordSeen(*rs.Adcs(r)));
  }
}

// What a finished report covers, for its heading: the progress dialog's
// "Reading ... again" is about the work, not about the report.
QString ReportHeading(const ShownData& shown) {
  // For example, three sources a.log, b.log and c.log, read from the start, give "Log report of
  // a.log and 2 more logs"; two sources give "and 1 more log".
  if (shown.sources.empty()) return QStringLiteral("Log report");
  const BatchSource& first = shown.sources.front();
  QString heading = QStringLiteral("Log report of ");
  if (shown.kind == ShownData::Kind::Recording) heading += QStringLiteral("the live session, from the recording ");
  heading += QFileInfo(PathText(first.path)).fileName();
  if (first.from > 0) heading += QStringLiteral(" from byte %1 on").arg(first.from);
  if (shown.sources.size() > 1) {
    heading += QStringLiteral(" and %1 more log%2").arg(shown.sources.size() - 1).arg(shown.sources.size() > 2 ? "s" : "");
  }
  return heading;
}

// The dialog is modeless, parented to the host widget and deleted on close. The Save handler
// copies the text, but holds the host by reference, so the host must outlive the dialog.
void ShowReport(DataExportHost& host, const QString& source, const QString& text) {
  auto* dialog = new QDialog(host.HostWidget());
  dialog->setObjectName(QStringLiteral("LogReport"));
  dialog->setWindowTitle(QStringLiteral("Log report"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto* from = new QLabel(source, dialog);
  from->setObjectName(QStringLiteral("LogReportSource"));
  from->setWordWrap(true);
  auto* view = new QPlainTextEdit(dialog);
  view->setReadOnly(true);
  view->setLineWrapMode(QPlainTextEdit::NoWrap);
  view->setPlainText(text);
  view->setFont(QFont(QStringLiteral("monospace")));
  auto* save = new QPushButton(QStringLiteral("&Save..."), dialog);
  auto* close = new QPushButton(QStringLiteral("&Close"), dialog);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(save);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(from);
  layout->addWidget(view);
  layout->addLayout(buttons);
  dialog->resize(720, 560);
  QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::close);
  QObject::connect(save, &QPushButton::clicked, dialog, [&host, text] {
    QString chosen = QStringLiteral("Text (*.txt)");
    const QString asked = Prompts().saveFile(QStringLiteral("Save log report"), QStringLiteral("Text (*.txt)"), &chosen);
    // A name typed without a suffix gets .txt from the filter; an empty path means the prompt was
    // cancelled.
    const QString path = WithFilterSuffix(asked, chosen);
    if (path.isEmpty()) return;
    const QByteArray bytes = text.toUtf8();
    const Status saved = WriteWholeFile(PathBytes(path),
                                        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                        /*syncToDisk=*/true);
    host.SetStatus(saved.ok() ? path + QStringLiteral(" saved") : path + QStringLiteral(" not saved: ") + PathText(saved.error()));
  });
  dialog->show();
}

}  // namespace

// An empty member falls back to its file dialog, so a caller can replace just one prompt.
void SetDataExportPrompts(DataExportPrompts prompts) {
  const DataExportPrompts real = DefaultPrompts();
  if (!prompts.folder) prompts.folder = real.folder;
  if (!prompts.saveFile) prompts.saveFile = real.saveFile;
  Prompts() = std::move(prompts);
}

// For example, "report" with "Text (*.txt)" gives "report.txt". A path that already has a suffix,
// an empty path, or a filter without a "*.ext" pattern is returned as it is, and only the filter's
// first suffix is used.
QString WithFilterSuffix(const QString& path, const QString& chosenFilter) {
  if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty()) return path;
  static const QRegularExpression firstSuffix(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
  const QRegularExpressionMatch m = firstSuffix.match(chosenFilter);
  return m.hasMatch() ? path + QLatin1Char('.') + m.captured(1) : path;
}

bool ExportBatchCsv(DataExportHost& host, const QString& folder) {
  // The host is asked to show everything received before it is asked what it shows, so the export
  // covers that view.
  host.ShowAllReceived();
  const ShownData shown = host.WhatIsShown();
  if (shown.kind == ShownData::Kind::Nothing) return false;
  CsvExport csv(PathBytes(folder));
  if (const Status opened = csv.Open(); !opened.ok()) {
    host.SetStatus(QStringLiteral("CSV not written: ") + PathText(opened.error()));
    return false;
  }
  if (shown.kind == ShownData::Kind::KeptRecords) {
    FeedKeptRecords(host.ShownCore(), host.ShownCore().CurrentLogPath(), csv);
  } else if (!ReadAgainWithProgress(host, QStringLiteral("Export CSV"), shown, csv)) {
    host.SetStatus(QStringLiteral("CSV export cancelled"));
    return false;  // the temporary files go with csv
  }
  if (const Status finished = csv.Finish(); !finished.ok()) {
    host.SetStatus(QStringLiteral("CSV not written: ") + PathText(finished.error()));
    return false;
  }
  QString done = QStringLiteral("CSV written to ") + folder;
  if (shown.kind == ShownData::Kind::KeptRecords) done += QStringLiteral(" (") + shown.description + QStringLiteral(")");
  host.SetStatus(done);
  return true;
}

bool SavePicture(DataExportHost& host, const QString& path) {
  const int slot = host.ShownSlot();
  const std::string target = PathBytes(path);
  const DecoderCore& core = host.ShownCore();
  Status saved;
  // The suffix is matched without case; any other path is written as PNG, with the host's gains.
  if (path.endsWith(QStringLiteral(".fits"), Qt::CaseInsensitive)) {
    // If the coverage time does not parse, the FITS header gets an empty ISO time.
    const auto time = ParseTimeText(core.CoverageTime(slot));
    saved = WriteSlotFits(core.Images(), SlotInfo(core.Coverage(), slot, time ? time->iso : std::string()), target);
  } else {
    saved = WritePng(RenderFullSlot(core.Images(), slot, host.ShownGains()), target);
  }
  host.SetStatus(saved.ok() ? path + QStringLiteral(" saved") : path + QStringLiteral(" not saved: ") + PathText(saved.error()));
  return saved.ok();
}

void ShowLogReport(DataExportHost& host) {
  host.ShowAllReceived();
  const ShownData shown = host.WhatIsShown();
  if (shown.kind == ShownData::Kind::Nothing) return;
  if (shown.kind == ShownData::Kind::KeptRecords) {
    // The report counts frames and bytes: without a recording there is nothing to count them in.
    host.SetStatus(QStringLiteral("No log report: this live session is not recorded"));
    return;
  }
  LogReportSink report;
  if (!ReadAgainWithProgress(host, QStringLiteral("Log report"), shown, report)) {
    host.SetStatus(QStringLiteral("Log report cancelled"));
    return;
  }
  std::ostringstream text;
  WriteLogReport(report.Report(), text);
  ShowReport(host, ReportHeading(shown), QString::fromStdString(text.str()));
}

void AddDataExportActions(DataExportHost& host, QMenu* file, QMenu* telemetry) {
  // The new actions go in front of the menu's last action. On an empty menu, before is null and
  // insertAction appends them.
  QAction* before = file->actions().isEmpty() ? nullptr : file->actions().back();  // ahead of "Exit"
  auto* exportCsv = new QAction(QStringLiteral("&Export CSV..."), file);
  exportCsv->setObjectName(QStringLiteral("MnuExportCsv"));
  // Each handler holds the host by reference, with the host widget as its context, so a connection
  // ends when that widget is destroyed.
  QObject::connect(exportCsv, &QAction::triggered, host.HostWidget(), [&host] {
    // Ignored while the host is busy or shows nothing, so no folder prompt appears then.
    if (host.Busy() || host.WhatIsShown().kind == ShownData::Kind::Nothing) return;
    const QString folder = Prompts().folder(QStringLiteral("Export CSV into folder"));
    if (!folder.isEmpty()) ExportBatchCsv(host, folder);
  });
  auto* savePicture = new QAction(QStringLiteral("Save &picture..."), file);
  savePicture->setObjectName(QStringLiteral("MnuSavePicture"));
  QObject::connect(savePicture, &QAction::triggered, host.HostWidget(), [&host] {
    QString chosen;
    const QString asked =
        Prompts().saveFile(QStringLiteral("Save picture"), QStringLiteral("FITS (*.fits);;PNG (*.png)"), &chosen);
    // An empty chosen filter is treated as FITS, so a bare name gets .fits.
    const QString path = WithFilterSuffix(asked, chosen.isEmpty() ? QStringLiteral("FITS (*.fits)") : chosen);
    if (!path.isEmpty()) SavePicture(host, path);
  });
  file->insertAction(before, exportCsv);
  file->insertAction(before, savePicture);
  file->insertSeparator(before);

  // The picture's context menu offers the same command.
  host.PictureView()->setContextMenuPolicy(Qt::ActionsContextMenu);
  // With ActionsContextMenu, right-clicking the picture lists the widget's actions, here the same
  // Save picture action as the menu.
  host.PictureView()->addAction(savePicture);

  auto* report = telemetry->addAction(QStringLiteral("Log &report..."));
  report->setObjectName(QStringLiteral("MnuLogReport"));
  QObject::connect(report, &QAction::triggered, host.HostWidget(), [&host] {
    // Ignored while the host is busy.
    if (!host.Busy()) ShowLogReport(host);
  });
}

}  // namespace norvala
