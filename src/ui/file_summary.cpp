// The summary after a file and after each live tick: the value boxes, the
// on-board time and the lists. The core has already written the box texts
// and the on-board time; the window shows them.

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <algorithm>
#include <climits>

#include "ui/alarm_panel.h"
#include "ui/form1.h"
#include "ui/window_widgets.h"
#include "ui/list_models.h"

namespace norvala {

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
