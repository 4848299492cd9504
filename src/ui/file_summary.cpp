// The window shown from the core's state: after each file of a batch, at each
// live tick and through a replay. The core writes the box texts and the
// on-board time; the window shows them, each fitted to its box.

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QScrollBar>
#include <algorithm>
#include <climits>

#include "ui/tabs/alarm_panel.h"
#include "ui/form1.h"
#include "ui/live_session.h"
#include "ui/window_widgets.h"
#include "ui/list_models.h"
#include "ui/tabs/orbit_tab.h"

namespace norvala {

void Form1::ShowBoxes(int first, int last) {
  for (int ch = first; ch <= last; ++ch) {
    // In a face small enough for the whole value, which is its tooltip too.
    ShowFitted(ui_.Text1[static_cast<std::size_t>(ch)], Latin1(core_.BoxText(ch)));
    if (alarms_ != nullptr) alarms_->ShowBoxLevel(ui_.Text1[static_cast<std::size_t>(ch)], ch);
  }
}

void Form1::SyncLists() {
  // In a live session a list left at its newest row stays there.
  const bool live = live_ != nullptr && live_->Active();
  const bool outputsAtEnd = live && AtListEnd(*ui_.List2);
  const bool hexDumpAtEnd = live && AtListEnd(*hexDump_->List6());
  ui_.List2Model->Sync();
  hexDump_->Sync();
  if (outputsAtEnd) ui_.List2->scrollToBottom();
  if (hexDumpAtEnd) hexDump_->List6()->scrollToBottom();
}

void Form1::ShowCoreState() {
  // Every box mirrors the core's text: the core alone decides which records
  // fill which boxes (a kind without records keeps what its boxes held).
  core_.UpdateBoxes();
  ShowBoxes(1, kChannelCount - 1);
  // The on-board time of the last EPS record; a batch without EPS records
  // leaves the last one shown.
  const RecordStores& rs = core_.Records();
  if (rs.EpsCount > 0) ui_.Label4->setText(Latin1(core_.ObcLabel()));
  // The ADCS decoders set the record slider's maximum.
  if (rs.AdcsSelectorMax) {
    ui_.HScroll4->setMaximum(static_cast<int>(std::clamp<std::int64_t>(*rs.AdcsSelectorMax, INT_MIN, INT_MAX)));
  }
  SyncLists();
  if (alarms_ != nullptr) alarms_->Show();
  ShowFitted(ui_.Label8, QString::number(core_.Outputs().size()));
  ShowFitted(ui_.Text2, QString::number(core_.FramesInFile()));
  if (orbit_ != nullptr) orbit_->CoreChanged();
}

void Form1::FileSummary() {
  ShowCoreState();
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
