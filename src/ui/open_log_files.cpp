// File > Open, and the same batch for log files named on the
// command line or dropped onto the window.

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QUrl>

#include "base/path_clash.h"
#include "ui/tabs/alarm_panel.h"
#include "ui/tabs/chart_control.h"
#include "ui/form1.h"
#include "ui/list_models.h"
#include "ui/live_session.h"
#include "ui/local_path.h"
#include "ui/tabs/orbit_tab.h"
#include "core/decode/batch_run.h"
#include "core/view/window_rules.h"

namespace norvala {

namespace {

constexpr char kTooManyFiles[] = "Es wurden zu viele Dateien ausgew\xE4hlt!";

std::vector<std::string> AllPathBytes(const QStringList& paths) {
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(paths.size()));
  for (const QString& p : paths) out.push_back(PathBytes(p));
  return out;
}

QStringList DroppedLogFiles(const QMimeData* mime) {
  QStringList paths;
  if (mime == nullptr || !mime->hasUrls()) return paths;
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile()) paths.push_back(url.toLocalFile());
  }
  return paths;
}

}  // namespace

void Form1::MenuFileOpen_Click() { RunOpen(*dialog_, /*measureRoom=*/true); }

void Form1::OpenFiles(const QStringList& paths) {
  QStringList full;
  for (const QString& p : paths) full.push_back(QFileInfo(p).absoluteFilePath());
  FixedSelection selection(full);
  RunOpen(selection, /*measureRoom=*/false);
}

void Form1::ClearShownValues() {
  BeginStatistics();
  if (alarms_ != nullptr) alarms_->Restart();
  ShowBoxes(1, kLastClearedBox);
  hexDump_->Clear();
  marked_.reset();
  ui_.MSChart1->SetMarkedRecord(std::nullopt);
  if (orbit_ != nullptr) orbit_->BatchBegins();
}

void Form1::BeginSession() {
  ClearShownValues();
  // A live session or a replay starts with the chart showing all of it.
  chartRecords_ = {};
  ui_.MSChart1->ResetZoom();
  liveShown_ = true;
  // A session's statistics count each record as it comes.
  UpdateRecordSink();
}

void Form1::CoreStartedOver() {
  UpdateRecordSink();
  ui_.List2Model->Reload();
}

void Form1::RunOpen(LogFileDialog& dialog, bool measureRoom) {
  // A batch that waits between files refuses a second one.
  if (batchRunning_) return;
  if (live_ != nullptr && !live_->AskToDisconnect()) return;
  batchRunning_ = true;
  ui_.MenuFileOpen->setEnabled(false);
  if (live_ != nullptr) {
    live_->StopShowing();
    live_->UpdateActions();
  }
  struct Done {
    Form1* f;
    ~Done() {
      f->batchRunning_ = false;
      f->ui_.MenuFileOpen->setEnabled(true);
      if (f->live_ != nullptr) f->live_->UpdateActions();
    }
  } done{this};

  // Cleared before asking: records, counters and boxes 1..97, the image
  // store (every pixel 0), the frame count, the HexDump list; the filter
  // text emptied (its change handling runs when it held text) and the
  // filter box unticked.
  core_.BeginBatch();
  ClearShownValues();

  // The dialog and its outcome.
  const DialogOutcome outcome = dialog.Ask(this);
  switch (outcome.kind) {
    case DialogOutcome::Kind::Confirmed:
      if (measureRoom && !FitsOldDialogRoom(AllPathBytes(outcome.paths))) {
        // Names that do not fit the old dialog's 2048 characters: the one
        // message of the command; nothing is decoded, the last selection stays.
        messageBox_(this, QString::fromLatin1(kTooManyFiles));
        return;
      }
      list3_ = outcome.paths;
      break;
    case DialogOutcome::Kind::Cancelled:
      break;  // the previous selection is decoded again
    case DialogOutcome::Kind::Failed:
      return;
  }

  // Each file in order: its path to the core, the status line, pending
  // events once, then the decoding (which ends with the summary after a file).
  const QStringList paths = list3_;
  const int n = static_cast<int>(paths.size());
  // No output of the window (export, payload file, snapshot, CSV, picture)
  // may replace a log of the batch.
  std::vector<NamedPath> logs;
  for (const QString& p : paths) logs.push_back({"the log", PathBytes(p)});
  SetProtectedFiles(std::move(logs));
  std::vector<BatchSource> sources;
  for (const QString& p : paths) sources.push_back({PathBytes(p), 0});
  liveShown_ = false;
  UpdateRecordSink();  // without the statistics
  shown_ = {ShownData::Kind::Logs, sources,
            n == 1 ? QStringLiteral("Reading ") + paths.front() + QStringLiteral(" again")
                   : QStringLiteral("Reading the %1 logs of the batch again").arg(n)};
  cancelBatch_ = false;
  ui_.CancelBatch->setEnabled(true);
  BatchHooks hooks;
  hooks.beforeFile = [this, &paths, n](std::size_t i, const BatchSource&) {
    SetStatus(QStringLiteral("File: ") + paths[static_cast<int>(i)] + QStringLiteral(" (") +
              QString::number(i + 1) + QStringLiteral("/") + QString::number(n) + QStringLiteral(")"));
    QCoreApplication::processEvents();
  };
  hooks.cancelled = [this] { return closing_ || cancelBatch_; };
  const BatchOutcome decoded = DecodeSources(core_, sources, hooks);
  ui_.CancelBatch->hide();
  if (closing_) return;
  // Export CSV and the report read again only what is shown.
  if (decoded.cancelled) shown_.sources = SourcesRead(sources, decoded);

  // Done: slot 2 is shown (and its export written) after every batch.
  QString status = decoded.cancelled ? QStringLiteral("cancelled after %1 frames").arg(decoded.dataFrames)
                                     : QStringLiteral("done ...");
  // Files that could not be read are named, with the reason.
  QStringList unread;
  for (const BatchFile& f : decoded.files) {
    if (!f.result.read.ok()) {
      unread << QFileInfo(PathText(f.path)).fileName() + QStringLiteral(" (") +
                    QString::fromLocal8Bit(f.result.read.error().c_str()) + QStringLiteral(")");
    }
  }
  if (!unread.isEmpty()) status += QStringLiteral(" not read: ") + unread.join(QStringLiteral(", "));
  // SatNOGS exports are named as such, with the lines they left out.
  QStringList exports;
  for (const BatchFile& f : decoded.files) {
    if (f.result.form != LogForm::SatnogsExport) continue;
    QString note = QFileInfo(PathText(f.path)).fileName() + QStringLiteral(": SatNOGS export");
    if (f.result.badLines.count > 0) {
      note += QStringLiteral(", ") + QString::fromStdString(ExportBadLinesText(f.result.badLines));
    }
    exports << note;
  }
  if (!exports.isEmpty()) status += QLatin1Char(' ') + exports.join(QStringLiteral("; "));
  SetStatus(status);
  ui_.HScroll5->setValue(2);  // its change handling renders slot 2 when the value changes
  RenderImage(2);
  if (!Views().exportOutcome.header.ok()) {
    SetStatus(status + QStringLiteral(" header.txt not read (") +
              PathText(Views().exportOutcome.header.error()) +
              QStringLiteral("): export without header"));
  }
  emit BatchDone();
}

void Form1::CancelBatch() {
  if (batchRunning_) cancelBatch_ = true;
}

void Form1::dragEnterEvent(QDragEnterEvent* event) {
  if (!batchRunning_ && !DroppedLogFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent* event) {
  const QStringList paths = DroppedLogFiles(event->mimeData());
  if (batchRunning_ || paths.isEmpty()) return;
  event->acceptProposedAction();
  // Decoded after the drop has finished, as one batch.
  QMetaObject::invokeMethod(this, [this, paths] { OpenFiles(paths); }, Qt::QueuedConnection);
}

}  // namespace norvala
