// The core's observer in the window: the busy pointer, pending events, and
// the progress bar under the EPS panels with the batch's Cancel.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "ui/form1.h"
#include "ui/window_widgets.h"

namespace norvala {

namespace {

// Progress shown in at most this many steps per file.
constexpr int kProgressSteps = 1000;
constexpr qint64 kEventsEveryMs = 50;

}  // namespace

void Form1::BuildProgressBar(QWidget* page) {
  ui_.ProgressBar1 = new QProgressBar(page);
  ui_.ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ui_.ProgressBar1->setGeometry(Twips(120, 5640, 10935, 195));
  ui_.ProgressBar1->setTextVisible(false);
  ui_.ProgressBar1->setRange(0, 100);
  ui_.ProgressBar1->setValue(0);
  ui_.ProgressBar1->hide();
  // The batch's Cancel, at the bar's right end while a batch runs (Escape too).
  ui_.CancelBatch = new QPushButton(QStringLiteral("Cancel"), page);
  ui_.CancelBatch->setObjectName(QStringLiteral("CancelBatch"));
  const QRect bar = ui_.ProgressBar1->geometry();
  constexpr int kButtonWidth = 64;
  ui_.ProgressBar1->setGeometry(bar.adjusted(0, 0, -kButtonWidth - 4, 0));
  ui_.CancelBatch->setGeometry(bar.right() - kButtonWidth + 1, bar.center().y() - 10, kButtonWidth, 20);
  ui_.CancelBatch->setShortcut(QKeySequence(Qt::Key_Escape));
  ui_.CancelBatch->setFocusPolicy(Qt::NoFocus);
  ui_.CancelBatch->hide();
  connect(ui_.CancelBatch, &QPushButton::clicked, this, [this] {
    CancelBatch();
    ui_.CancelBatch->setEnabled(false);
  });
}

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
  progressNext_ = 0;
  ui_.ProgressBar1->setRange(0, static_cast<int>(maximum >> progressShift_));
  ui_.ProgressBar1->setValue(0);
  ui_.ProgressBar1->show();
  if (batchRunning_) ui_.CancelBatch->show();
}

void Form1::ProgressValue(std::uint64_t value) {
  // Called once per frame: the bar moves only when it shows a new step, and
  // no more often than the window answers. The bar repaints itself at once
  // whenever it moves, and moved at every step it cost a tenth of a batch.
  if (progressMax_ == 0 || value < progressNext_) return;
  const std::uint64_t shown = std::min(value, progressMax_);
  const int step = static_cast<int>(shown * kProgressSteps / progressMax_);
  // Below this value the step stays: no division for the frames in between.
  progressNext_ = (static_cast<std::uint64_t>(step + 1) * progressMax_ + kProgressSteps - 1) / kProgressSteps;
  if (step == progressStep_) return;
  progressStep_ = step;
  if (eventsClock_->elapsed() < kEventsEveryMs) return;
  eventsClock_->restart();
  ui_.ProgressBar1->setValue(static_cast<int>(shown >> progressShift_));
  // A batch lets the window answer (Cancel, repaints) a few times a second.
  if (batchRunning_) QCoreApplication::processEvents();
}

}  // namespace norvala
