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
#include <QScrollBar>
#include <QUrl>

#include "ui/form1.h"
#include "ui/list_models.h"
#include "core/window_rules.h"

namespace norvala {

namespace {

constexpr char kTooManyFiles[] = "Es wurden zu viele Dateien ausgew\xE4hlt!";

std::vector<std::string> LocalPaths(const QStringList& paths) {
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(paths.size()));
  for (const QString& p : paths) out.push_back(QFile::encodeName(p).toStdString());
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

void Form1::RunOpen(LogFileDialog& dialog, bool measureRoom) {
  // A batch that waits between files refuses a second one.
  if (batchRunning_) return;
  batchRunning_ = true;
  menuFileOpen_->setEnabled(false);
  struct Done {
    Form1* f;
    ~Done() {
      f->batchRunning_ = false;
      f->menuFileOpen_->setEnabled(true);
    }
  } done{this};

  // 1. Clear before asking: records, counters and boxes 1..97, the image
  // store (every pixel 0), FramesInFile, List6; Text6 emptied (its change
  // handling runs when it held text); Check2 unticked.
  core_.BeginBatch();
  ShowBoxes(1, 97);
  hexDumpModel_->Reload();
  text6_->clear();
  check2_->setChecked(false);

  // 2. and 3. The dialog and its outcome.
  const DialogOutcome outcome = dialog.Ask(this);
  switch (outcome.kind) {
    case DialogOutcome::Kind::Confirmed:
      if (measureRoom && !FitsOldDialogRoom(LocalPaths(outcome.paths))) {
        // Names that do not fit the old dialog's 2048 characters: the one
        // message of the command; nothing is decoded, List3 stays.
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

  // 4. Each file in order: CurrentLogPath, the status line, pending events
  // once, then DecodeLogFile (which ends with the summary after a file).
  const QStringList paths = list3_;
  const int n = static_cast<int>(paths.size());
  for (int i = 0; i < n && !closing_; ++i) {
    const std::string path = QFile::encodeName(paths[i]).toStdString();
    core_.SetCurrentLogPath(path);
    label3_->setText(QStringLiteral("File: ") + paths[i] + QStringLiteral(" (") + QString::number(i + 1) +
                     QStringLiteral("/") + QString::number(n) + QStringLiteral(")"));
    QCoreApplication::processEvents();
    if (closing_) break;
    core_.DecodeLogFile(path);
  }
  if (closing_) return;

  // 5. to 7.
  label3_->setText(QStringLiteral("done ..."));
  hScroll5_->setValue(2);  // its change handling renders slot 2 when the value changes
  RenderImage(2);
  emit BatchDone();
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
