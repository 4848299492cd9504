// The summary after a file, and the rest of the core's observer (busy
// pointer, pending events, the progress bar under the EPS panels); the
// Outputs tab, whose list and count the summary brings up to date. The core
// has already written the box texts and the on-board time; the window shows
// them.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QScrollBar>
#include <algorithm>
#include <climits>

#include "ui/alarm_panel.h"
#include "ui/form1.h"
#include "ui/window_widgets.h"
#include "ui/list_models.h"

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

void Form1::BuildOutputsTab(QWidget* page) {
  ui_.List2Model = new OutputsModel(core_, this);
  // The list ends above the count, so that the count never covers a line.
  ui_.List2 = MakeList(page, ui_.List2Model, Twips(120, 480, 10935, 4680));
  ui_.List2->setObjectName(QStringLiteral("List2"));
  ui_.List2->setItemDelegate(
      new WidestLineDelegate([model = ui_.List2Model] { return model->WidestLine(); }, ui_.List2));
  // The count of output lines, under the list's lower right corner.
  ui_.Label8 = MakeLabel(page, QString(), Twips(9840, 5280, 615, 255), Qt::AlignRight);
  ui_.Label8->setObjectName(QStringLiteral("Label8"));
  ui_.Label8->raise();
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
  ui_.ProgressBar1->setRange(0, static_cast<int>(maximum >> progressShift_));
  ui_.ProgressBar1->setValue(0);
  ui_.ProgressBar1->show();
  if (batchRunning_) ui_.CancelBatch->show();
}

void Form1::ProgressValue(std::uint64_t value) {
  // Called once per frame: the bar moves only when it shows a new step.
  if (progressMax_ == 0) return;
  const int step = static_cast<int>(std::min<std::uint64_t>(value, progressMax_) * kProgressSteps / progressMax_);
  if (step == progressStep_) return;
  progressStep_ = step;
  ui_.ProgressBar1->setValue(static_cast<int>(std::min(value, progressMax_) >> progressShift_));
  // A batch lets the window answer (Cancel, repaints) a few times a second.
  if (batchRunning_ && eventsClock_->elapsed() >= kEventsEveryMs) {
    eventsClock_->restart();
    QCoreApplication::processEvents();
  }
}

void Form1::ShowBoxes(int first, int last) {
  for (int ch = first; ch <= last; ++ch) {
    // In a face small enough for the whole value, which is its tooltip too.
    ShowFitted(ui_.Text1[static_cast<std::size_t>(ch)], Latin1(core_.BoxText(ch)));
    if (alarms_ != nullptr) alarms_->ShowBoxLevel(ui_.Text1[static_cast<std::size_t>(ch)], ch);
  }
}

void Form1::SyncLists() {
  ui_.List2Model->Sync();
  ui_.List6Model->Sync();
  ShowFitted(ui_.Label13, QString::number(ui_.List6Model->rowCount()));
}

void Form1::ShowValues() {
  const RecordStores& rs = core_.Records();
  // The boxes of every kind with records, and the on-board time (the core
  // keeps the texts; a kind without records leaves its boxes alone).
  if (rs.CdhsCount > 0) ShowBoxes(kCdhsFirst, kCdhsLast);
  if (rs.ComCount > 0) ShowBoxes(kComFirst, kComLast);
  if (rs.EpsCount > 0) {
    ShowBoxes(1, kEpsLast);
    ui_.Label4->setText(Latin1(core_.ObcLabel()));
  }
  if (rs.AdcsCount > 0) ShowBoxes(kAdcsFirst, kAdcsLast);
  // The ADCS decoders set the record slider's maximum.
  if (rs.AdcsSelectorMax) {
    ui_.HScroll4->setMaximum(static_cast<int>(std::clamp<std::int64_t>(*rs.AdcsSelectorMax, INT_MIN, INT_MAX)));
  }
  SyncLists();
  if (alarms_ != nullptr) alarms_->Show();
  ShowFitted(ui_.Label8, QString::number(core_.Outputs().size()));
  ShowFitted(ui_.Text2, QString::number(core_.FramesInFile()));
}

void Form1::FileSummary() {
  ShowValues();
  DrawSunChart(ui_.HScroll4->value());
  // The bar goes and the pointer is the default one again.
  ui_.ProgressBar1->setValue(0);
  ui_.ProgressBar1->hide();
  progressMax_ = 0;
  unsetCursor();
  // Channel 3, as if clicked, whatever was selected before: the end of a
  // file's reading only, never a live refresh.
  SelectChannel(3);
  emit FileSummaryShown();
}

}  // namespace norvala
