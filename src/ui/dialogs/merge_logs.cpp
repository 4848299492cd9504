/*
 * Runs File > "Merge station logs…". Run asks for the logs through pickLogs, then for the output
 * through pickOutput, and passes both to Merge. Merge refuses while a merge or a window batch is
 * running, or when the output is one of the inputs. Otherwise it calls MergeLogFiles synchronously
 * under a window-modal progress dialog, which a ProgressObserver updates and polls for Cancel. The
 * resulting table is shown in a modeless dialog, and only a log that was written is opened in the
 * window through MergeLogsHost::OpenFiles.
 */
#include "ui/dialogs/merge_logs.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QVBoxLayout>
#include <sstream>

#include "core/merge/log_merge.h"
#include "ui/local_path.h"
#include "ui/dialogs/merge_logs_host.h"
#include "ui/user_settings.h"

namespace norvala {

namespace {

// Resolution of the progress bar: bytes read are scaled onto 0..1000, so the dialog's int range
// fits logs of any size.
constexpr int kProgressSteps = 1000;

// Passes MergeLogFiles' callbacks on to the progress dialog. It is built on Merge's stack and
// holds the dialog by reference, so it lives only as long as one merge.
class ProgressObserver : public MergeObserver {
 public:
  explicit ProgressObserver(QProgressDialog& dialog) : dialog_(dialog) {}
  void MergeProgress(std::uint64_t bytesRead, std::uint64_t bytesTotal) override {
    // Scales bytes onto steps: 250 of 1000 bytes gives step 250. A total of 0 stays at step 0
    // instead of dividing by zero.
    const auto step = bytesTotal == 0 ? 0 : static_cast<int>(bytesRead * kProgressSteps / bytesTotal);
    dialog_.setValue(std::min(step, kProgressSteps - 1));  // the maximum would close the dialog
    // Pumping events here lets the Cancel button be clicked and the dialog repaint while the merge
    // runs inside this call.
    QCoreApplication::processEvents();
  }
  // Polled by the merge; once Cancel has been clicked, it answers true on every later call.
  bool MergeCancelled() override { return dialog_.wasCanceled(); }

 private:
  QProgressDialog& dialog_;
};

// Shows the merge table read-only, in a fixed-width font without wrapping, so its columns line up.
// The dialog is modeless and deletes itself on close, so Merge returns without waiting for it.
void ShowTable(QWidget* parent, const QString& text) {
  auto* dialog = new QDialog(parent);
  dialog->setObjectName(QStringLiteral("MergeTable"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QStringLiteral("Merged station logs"));
  auto* view = new QPlainTextEdit(text, dialog);
  view->setReadOnly(true);
  view->setLineWrapMode(QPlainTextEdit::NoWrap);
  view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(view);
  dialog->resize(900, 320);
  dialog->show();
}

}  // namespace

MergeLogsAction::MergeLogsAction(MergeLogsHost& window, QMenu* file, QAction* before)
    : QObject(window.Widget()), window_(window) {
  action_ = new QAction(QStringLiteral("&Merge station logs\u2026"), this);
  action_->setObjectName(QStringLiteral("MenuFileMerge"));
  // The item goes in first and the separator after it, both before `before`, so the separator ends
  // up between the new item and `before`.
  file->insertAction(before, action_);
  file->insertSeparator(before);
  QObject::connect(action_, &QAction::triggered, this, &MergeLogsAction::Run);
  // The default prompts are the toolkit's file dialogs and a warning box; tests replace these
  // members.
  pickLogs = [this] {
    const QStringList logs =
        QFileDialog::getOpenFileNames(window_.Widget(), QStringLiteral("Merge station logs"), LastFolder(),
                                      QStringLiteral("KISS logs (*.kss *.KSS);;All files (*)"));
    // Only the first chosen file's folder is remembered for the next dialog.
    if (!logs.isEmpty()) RememberFolderOf(logs.front());
    return logs;
  };
  tell = [this](const QString& text) {
    QMessageBox::warning(window_.Widget(), QStringLiteral("Merge station logs"), text);
  };
  pickOutput = [this](const QStringList& logs) {
    // Proposes merged.kss beside the first chosen log. Run calls this only with a non-empty list,
    // so front() exists.
    const QString folder = QFileInfo(logs.front()).absolutePath();
    return QFileDialog::getSaveFileName(window_.Widget(), QStringLiteral("Write the merged log to"),
                                        QDir(folder).filePath(QStringLiteral("merged.kss")),
                                        QStringLiteral("KISS logs (*.kss);;All files (*)"));
  };
}

void MergeLogsAction::Run() {
  // A silent no-op while a merge or a window batch is running.
  if (running_ || window_.BatchRunning()) return;
  const QStringList logs = pickLogs();
  if (logs.isEmpty()) return;
  const QString out = pickOutput(logs);
  if (out.isEmpty()) return;
  Merge(logs, out);
}

bool MergeLogsAction::Merge(const QStringList& logs, const QString& out) {
  // Checked again here because Merge is public and can be called without going through Run.
  if (running_ || window_.BatchRunning()) return false;
  std::vector<std::string> paths;
  for (const QString& log : logs) paths.push_back(PathBytes(log));
  const std::string outPath = PathBytes(out);
  // The check runs on the byte paths that MergeLogFiles is given, so it compares the same names
  // the merge will open.
  if (MergeOutputIsInput(outPath, paths)) {
    tell(QStringLiteral("The merged log cannot be written over one of the logs it merges."));
    return false;
  }
  // Set before the progress dialog pumps events, so a second trigger arriving through
  // processEvents is refused.
  running_ = true;
  QProgressDialog progress(QStringLiteral("Merging %1 logs\u2026").arg(logs.size()), QStringLiteral("Cancel"), 0,
                           kProgressSteps, window_.Widget());
  progress.setObjectName(QStringLiteral("MergeProgress"));
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(0);
  progress.setAutoClose(false);
  progress.setValue(0);
  ProgressObserver observer(progress);
  const MergeResult result = MergeLogFiles(paths, outPath, norvala::kDefaultMergeWindowSeconds, &observer);
  // The dialog never auto-closes, so it is closed here once the merge has returned.
  progress.close();
  running_ = false;
  // A cancelled merge shows nothing and opens nothing.
  if (result.cancelled) return false;

  std::ostringstream table;
  WriteMergeTable(result, table);
  QString text = QString::fromStdString(table.str());
  // The table is still shown when writing failed, with the output path and the reason appended.
  if (!result.written.ok()) {
    text += QStringLiteral("\nNot written: %1: %2\n").arg(out, QString::fromStdString(result.written.error()));
  }
  ShowTable(window_.Widget(), text);
  if (!result.written.ok()) return false;
  // Only a written log is opened, as a single batch.
  window_.OpenFiles({out});
  return true;
}

}  // namespace norvala
