#include "ui/data_export_actions.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <memory>
#include <sstream>

#include "base/replacing_file.h"
#include "core/batch_json.h"
#include "core/log_report.h"
#include "core/record_export.h"
#include "core/time_text.h"
#include "images/fits_file.h"
#include "images/image_render.h"
#include "images/png_file.h"
#include "ui/form1.h"
#include "ui/window_widgets.h"

namespace norvala {

namespace {

DataExportPrompts& Prompts() {
  static DataExportPrompts prompts{
      [](const QString& title) { return QFileDialog::getExistingDirectory(QApplication::activeWindow(), title); },
      [](const QString& title, const QString& filters, QString* chosen) {
        return QFileDialog::getSaveFileName(QApplication::activeWindow(), title, QString(), filters, chosen);
      }};
  return prompts;
}

std::vector<std::string> LocalPaths(const QStringList& paths) {
  std::vector<std::string> out;
  for (const QString& p : paths) out.push_back(QFile::encodeName(p).toStdString());
  return out;
}

QString Local(const std::string& s) { return QFile::decodeName(QByteArray::fromStdString(s)); }

// Moves a progress dialog along while a second core reads the logs again.
class ProgressObserver : public CoreObserver {
 public:
  explicit ProgressObserver(QProgressDialog& dialog) : dialog_(dialog) {}
  void ProgressStart(std::uint64_t maximum) override {
    scale_ = maximum > 1000000 ? maximum / 1000000 + 1 : 1;
    dialog_.setMaximum(static_cast<int>(maximum / scale_));
    dialog_.setValue(0);
  }
  void ProgressValue(std::uint64_t value) override {
    // Events only every few thousand frames: the dialog must not slow the reading.
    if (++calls_ % 4096 != 0) return;
    dialog_.setValue(static_cast<int>(value / scale_));
    QCoreApplication::processEvents();
  }

 private:
  QProgressDialog& dialog_;
  std::uint64_t scale_ = 1;
  std::uint64_t calls_ = 0;
};

// Passes records on until cancelled.
class CancellableSink : public RecordSink {
 public:
  CancellableSink(RecordSink& inner, QProgressDialog& dialog) : inner_(inner), dialog_(dialog) {}
  bool Cancelled() const { return dialog_.wasCanceled(); }
  void OnEps(const RecordPlace& at, const EpsRecord& r) override { if (!Cancelled()) inner_.OnEps(at, r); }
  void OnCom(const RecordPlace& at, const ComRecord& r) override { if (!Cancelled()) inner_.OnCom(at, r); }
  void OnCdhs(const RecordPlace& at, const CdhsRecord& r) override { if (!Cancelled()) inner_.OnCdhs(at, r); }
  void OnAdcs(const RecordPlace& at, const AdcsRecord& r) override { if (!Cancelled()) inner_.OnAdcs(at, r); }

 private:
  RecordSink& inner_;
  QProgressDialog& dialog_;
};

void ShowReport(Form1& window, const QString& text) {
  auto* dialog = new QDialog(&window);
  dialog->setObjectName(QStringLiteral("LogReport"));
  dialog->setWindowTitle(QStringLiteral("Log report"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto* view = new QPlainTextEdit(dialog);
  view->setReadOnly(true);
  view->setLineWrapMode(QPlainTextEdit::NoWrap);
  view->setPlainText(text);
  view->setFont(QFont(QStringLiteral("monospace")));
  auto* save = new QPushButton(QStringLiteral("Save..."), dialog);
  auto* close = new QPushButton(QStringLiteral("Close"), dialog);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(save);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(view);
  layout->addLayout(buttons);
  dialog->resize(720, 560);
  QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::close);
  QObject::connect(save, &QPushButton::clicked, dialog, [&window, text] {
    const QString path = Prompts().saveFile(QStringLiteral("Save log report"), QStringLiteral("Text (*.txt)"), nullptr);
    if (path.isEmpty()) return;
    const QByteArray bytes = text.toUtf8();
    ReplacingFile file(QFile::encodeName(path).toStdString());
    const bool ok = file.Open() && file.Write(bytes.constData(), static_cast<std::size_t>(bytes.size())) &&
                    file.Commit(true);
    window.Ui().Label3->setText(ok ? path + QStringLiteral(" saved")
                                : path + QStringLiteral(" not saved: ") + Local(file.Error()));
  });
  dialog->show();
}

}  // namespace

void SetDataExportPrompts(DataExportPrompts prompts) { Prompts() = std::move(prompts); }

bool ExportBatchCsv(Form1& window, const QString& folder) {
  CsvExport csv(QFile::encodeName(folder).toStdString());
  if (!csv.Open()) {
    window.Ui().Label3->setText(QStringLiteral("CSV not written: ") + Local(csv.Error()));
    return false;
  }
  QProgressDialog progress(QStringLiteral("Exporting CSV..."), QStringLiteral("Cancel"), 0, 100, &window);
  progress.setObjectName(QStringLiteral("ExportProgress"));
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(0);
  ProgressObserver observer(progress);
  CancellableSink sink(csv, progress);
  auto core = std::make_unique<DecoderCore>();
  core->SetObserver(&observer);
  core->SetRecordSink(&sink);
  core->BeginBatch();
  for (const std::string& path : LocalPaths(window.List3())) {
    if (sink.Cancelled()) break;
    core->SetCurrentLogPath(path);
    core->DecodeLogFile(path);
  }
  core->SetRecordSink(nullptr);
  if (sink.Cancelled()) {
    window.Ui().Label3->setText(QStringLiteral("CSV export cancelled"));
    return false;  // the temporary files go with csv
  }
  progress.setValue(progress.maximum());
  if (!csv.Finish()) {
    window.Ui().Label3->setText(QStringLiteral("CSV not written: ") + Local(csv.Error()));
    return false;
  }
  window.Ui().Label3->setText(QStringLiteral("CSV written to ") + folder);
  return true;
}

bool SavePicture(Form1& window, const QString& path) {
  const int slot = window.Ui().HScroll5->value();
  const std::string target = QFile::encodeName(path).toStdString();
  std::string error;
  bool ok = false;
  if (path.endsWith(QStringLiteral(".fits"), Qt::CaseInsensitive)) {
    const DecoderCore& core = window.Core();
    const auto time = ParseTimeText(core.Coverage().LastTimeText(slot));
    ok = WriteSlotFits(core.Images(), SlotInfo(core.Coverage(), slot, time ? time->iso : std::string()), target, error);
  } else {
    const RenderGains gains =
        GainsFromSliders(window.Ui().HScroll1->value(), window.Ui().HScroll2->value(), window.Ui().HScroll3->value());
    ok = WritePng(RenderFullSlot(window.Core().Images(), slot, gains), target, error);
  }
  window.Ui().Label3->setText(ok ? path + QStringLiteral(" saved") : path + QStringLiteral(" not saved: ") + Local(error));
  return ok;
}

std::string BatchReportText(const QStringList& paths) {
  auto core = std::make_unique<DecoderCore>();
  LogReportSink report;
  core->SetRecordSink(&report);
  RunBatch(*core, LocalPaths(paths));
  core->SetRecordSink(nullptr);
  std::ostringstream text;
  WriteLogReport(report.Report(), text);
  return text.str();
}

void AddDataExportActions(Form1& window, QMenu* file, QMenu* telemetry) {
  QAction* before = file->actions().isEmpty() ? nullptr : file->actions().back();  // ahead of "Exit"
  auto* exportCsv = new QAction(QStringLiteral("Export CSV..."), file);
  exportCsv->setObjectName(QStringLiteral("MnuExportCsv"));
  QObject::connect(exportCsv, &QAction::triggered, &window, [&window] {
    if (window.BatchRunning() || window.List3().isEmpty()) return;
    const QString folder = Prompts().folder(QStringLiteral("Export CSV into folder"));
    if (!folder.isEmpty()) ExportBatchCsv(window, folder);
  });
  auto* savePicture = new QAction(QStringLiteral("Save picture..."), file);
  savePicture->setObjectName(QStringLiteral("MnuSavePicture"));
  QObject::connect(savePicture, &QAction::triggered, &window, [&window] {
    QString chosen;
    QString path = Prompts().saveFile(QStringLiteral("Save picture"),
                                      QStringLiteral("FITS (*.fits);;PNG (*.png)"), &chosen);
    if (path.isEmpty()) return;
    if (!path.contains(QLatin1Char('.'))) path += chosen.startsWith(QStringLiteral("PNG")) ? ".png" : ".fits";
    SavePicture(window, path);
  });
  file->insertAction(before, exportCsv);
  file->insertAction(before, savePicture);
  file->insertSeparator(before);

  // The picture's context menu offers the same command.
  window.Ui().Picture1->setContextMenuPolicy(Qt::ActionsContextMenu);
  window.Ui().Picture1->addAction(savePicture);

  auto* report = telemetry->addAction(QStringLiteral("Log report..."));
  report->setObjectName(QStringLiteral("MnuLogReport"));
  QObject::connect(report, &QAction::triggered, &window, [&window] {
    if (window.BatchRunning()) return;
    ShowReport(window, QString::fromStdString(BatchReportText(window.List3())));
  });
}

}  // namespace norvala
