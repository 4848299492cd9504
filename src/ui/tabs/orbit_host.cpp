// Form1's side of the Orbit tab (ui/tabs/orbit_tab.h): the tab built on its
// page, and a record chosen on its map shown in the other tabs: marked in
// the value chart, the ADCS slider at the ADCS record nearest its time and
// the HexDump list at the first frame of its time.

#include <QAction>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <cmath>
#include <limits>

#include "core/decode/time_text.h"
#include "ui/form1.h"
#include "ui/list_models.h"
#include "ui/live_session.h"
#include "ui/status_line.h"
#include "ui/tabs/chart_control.h"
#include "ui/tabs/hexdump_tab.h"
#include "ui/tabs/orbit_tab.h"
#include "ui/dialogs/network_sharing.h"

namespace norvala {

void Form1::BuildOrbitTab(QMenu* telemetry) {
  orbit_ = new OrbitTab(*this, telemetry, orbitPage_, statusLine_);
  statusLine_->AddPart(orbit_->Countdown());
  // The station dialog may move the station or choose another satellite.
  if (sharing_ != nullptr) connect(sharing_->SettingsAction(), &QAction::triggered, orbit_, &OrbitTab::ReloadStation);
}

bool Form1::ReplayActive() const { return live_ != nullptr && live_->Replaying(); }

void Form1::ShowMessage(const QString& text) { messageBox_(this, text); }

int Form1::ChartedChannel() const { return SelectedChannel(); }

void Form1::ChartChannel(int channel) { SelectChannel(channel); }

std::int64_t Form1::RecordsBefore(RecordKind kind) const {
  // A live session's stores keep the newest 500: record 1 moves on.
  const RecordStores& rs = core_.Records();
  return rs.Rolling() ? rs.Count(kind) - rs.StoredCount(kind) : 0;
}

void Form1::ShowRecordTime(RecordKind kind, std::int64_t record, const std::string& timeText) {
  // The value chart, when it shows a channel of that kind.
  marked_ = MarkedRecord{kind, RecordsBefore(kind) + record};
  if (SelectedChannel() >= 1) Draw_Chart(SelectedChannel());

  // The sun chart's ADCS record: this one, or the one nearest in time.
  const RecordStores& rs = core_.Records();
  std::int64_t adcs = 0;
  const std::optional<UtcTime> at = ParseTimeText(timeText);
  if (kind == RecordKind::Adcs) {
    adcs = record;
  } else if (at) {
    double nearest = std::numeric_limits<double>::infinity();
    for (std::int64_t r = 1; r <= rs.StoredCount(RecordKind::Adcs); ++r) {
      const std::string* text = rs.UtcText(RecordKind::Adcs, r);
      const std::optional<UtcTime> t = text != nullptr ? ParseTimeText(*text) : std::nullopt;
      if (t && std::fabs(t->seconds - at->seconds) < nearest) {
        nearest = std::fabs(t->seconds - at->seconds);
        adcs = r;
      }
    }
  }
  if (adcs >= 1) {
    ui_.HScroll4->setValue(static_cast<int>(adcs));
    // As the user's own move: a live session stops following the newest.
    if (live_ != nullptr) live_->AdcsSliderMoved(ui_.HScroll4->value());
  }

  // The HexDump list's first frame of that time.
  QListView* list = hexDump_->List6();
  const int rows = list->model()->rowCount();
  for (int row = 0; row < rows && static_cast<std::size_t>(row) < core_.HexDumpCount(); ++row) {
    if (core_.TimeOf(static_cast<std::size_t>(core_.HexDumpFrame(static_cast<std::size_t>(row)))) == timeText) {
      const QModelIndex index = list->model()->index(row, 0);
      list->setCurrentIndex(index);
      list->scrollTo(index, QAbstractItemView::PositionAtCenter);
      break;
    }
  }
}

}  // namespace norvala
