// The summary after a file, and the rest of the core's observer
// (busy pointer, pending events, progress bar). The core has already
// written the box texts and Label4's text; the window shows them.

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <algorithm>
#include <climits>

#include "ui/form1.h"
#include "ui/window_widgets.h"
#include "ui/list_models.h"

namespace norvala {

namespace {

// Progress shown in at most this many steps per file.
constexpr int kProgressSteps = 1000;

}  // namespace

void Form1::BusyPointer(bool busy) {
  if (busy) {
    setCursor(Qt::WaitCursor);
  } else {
    unsetCursor();
  }
}

void Form1::LetEventsRun() {
  SyncLists();
  QCoreApplication::processEvents();
}

void Form1::ProgressStart(std::uint64_t maximum) {
  // The bar's maximum is the file's length; files beyond the bar's integer
  // range count in units of 2^shift bytes.
  progressShift_ = 0;
  while ((maximum >> progressShift_) > static_cast<std::uint64_t>(INT_MAX)) ++progressShift_;
  progressMax_ = maximum;
  progressStep_ = -1;
  progressBar1_->setRange(0, static_cast<int>(maximum >> progressShift_));
  progressBar1_->setValue(0);
  progressBar1_->show();
}

void Form1::ProgressValue(std::uint64_t value) {
  // Called once per frame: the bar moves only when it shows a new step.
  if (progressMax_ == 0) return;
  const int step = static_cast<int>(std::min<std::uint64_t>(value, progressMax_) * kProgressSteps / progressMax_);
  if (step == progressStep_) return;
  progressStep_ = step;
  progressBar1_->setValue(static_cast<int>(std::min(value, progressMax_) >> progressShift_));
}

void Form1::ShowBoxes(int first, int last) {
  for (int ch = first; ch <= last; ++ch) {
    QLineEdit* box = text1_[static_cast<std::size_t>(ch)];
    box->setText(Latin1(core_.BoxText(ch)));
    box->setCursorPosition(0);  // a text longer than the box shows its start
  }
}

void Form1::SyncLists() {
  outputsModel_->Sync();
  hexDumpModel_->Sync();
  // Label13 holds the number of lines in List6.
  label13_->setText(QString::number(hexDumpModel_->rowCount()));
}

void Form1::HexDumpChanged() {
  hexDumpModel_->Reload();
  label13_->setText(QString::number(hexDumpModel_->rowCount()));
}

void Form1::FileSummary() {
  const RecordStores& rs = core_.Records();
  // 1. to 5.: the boxes of every kind with records, and Label4 (the core
  // keeps the texts; a kind without records leaves its boxes alone).
  if (rs.CdhsCount > 0) ShowBoxes(kCdhsFirst, kCdhsLast);
  if (rs.ComCount > 0) ShowBoxes(kComFirst, kComLast);
  if (rs.EpsCount > 0) {
    ShowBoxes(1, kEpsLast);
    label4_->setText(Latin1(core_.ObcLabel()));
  }
  if (rs.AdcsCount > 0) ShowBoxes(kAdcsFirst, kAdcsLast);
  // The ADCS decoders set the record slider's maximum.
  if (rs.AdcsSelectorMax) {
    hScroll4_->setMaximum(static_cast<int>(std::clamp<std::int64_t>(*rs.AdcsSelectorMax, INT_MIN, INT_MAX)));
  }
  // 6.
  DrawSunChart(hScroll4_->value());
  // 7.
  SyncLists();
  label8_->setText(QString::number(core_.Outputs().size()));
  // 8. and 9.
  progressBar1_->setValue(0);
  progressBar1_->hide();
  progressMax_ = 0;
  unsetCursor();
  // 10. Channel 3, as if clicked, whatever was selected before.
  SelectChannel(3);
  // 11.
  text2_->setText(QString::number(core_.FramesInFile()));
  emit FileSummaryShown();
}

}  // namespace norvala
