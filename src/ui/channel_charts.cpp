// Channel selection, the value chart Draw_Chart and the sun chart
// DrawSunChart.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "ui/chart_control.h"
#include "ui/form1.h"
#include "core/window_rules.h"
#include "ui/window_widgets.h"

namespace norvala {

namespace {

void SetBackColour(QLineEdit* box, const QColor& colour) {
  QPalette pal = box->palette();
  if (pal.color(QPalette::Base) == colour) return;
  pal.setColor(QPalette::Base, colour);
  box->setPalette(pal);
}

}  // namespace

void Form1::SelectChannel(int channel) {
  if (channel < 0 || channel >= kChannelCount) return;
  // 1. to 4.
  selectedChannel_ = channel;
  frames_[5]->SetCaption(Latin1(ChartFrameCaption(channel)));
  // 5. Exclusive over all 99 option buttons, whatever panel they lie in.
  for (int i = 0; i < kChannelCount; ++i) {
    if (i == channel) continue;
    SetBackColour(text1_[static_cast<std::size_t>(i)], kBoxWhite);
    option1_[static_cast<std::size_t>(i)]->setChecked(false);
  }
  // 6.
  option1_[static_cast<std::size_t>(channel)]->setChecked(true);
  SetBackColour(text1_[static_cast<std::size_t>(channel)], kHighlight);
  Draw_Chart(channel);
}

void Form1::Draw_Chart(int index) {
  if (index < 0) return;
  ChartControl& chart = *msChart1_;
  chart.Clear();
  const bool bars = check1_->isChecked();
  chart.SetType(bars ? ChartControl::Type::Bars : ChartControl::Type::Line);
  chart.SetPenWidth(bars ? kBarPenWidth : kLinePenWidth);
  if (index >= 1 && index < kChannelCount) {
    const RecordKind kind = KindOfChannel(index);
    const RecordStores& rs = core_.Records();
    // One row per stored record, at most 500.
    const std::int64_t rows = rs.StoredCount(kind);
    std::vector<ChartControl::Row> out;
    out.reserve(static_cast<std::size_t>(rows));
    for (std::int64_t r = 1; r <= rows; ++r) {
      const auto value = rs.ChannelValue(index, r);
      const std::string* utc = rs.UtcText(kind, r);
      if (!value || utc == nullptr) continue;
      out.push_back({*value, Latin1(ChartRowLabel(*utc, r))});
    }
    chart.SetRows(std::move(out));
  }
  chart.Redraw();
}

void Form1::DrawSunChart(std::int64_t record) {
  ChartControl& chart = *msChart2_;
  chart.Clear();
  // A slider position beyond the store (before the first ADCS record, or
  // past 500) reads no record: an empty chart and an empty Label11.
  const AdcsRecord* rec = core_.Records().Adcs(record);
  if (rec == nullptr) {
    label11_->clear();
    chart.Redraw();
    return;
  }
  label11_->setText(Latin1(SunChartTimeLabel(rec->UtcText)));
  for (int r = 1; r <= 24; ++r) chart.AddRow(rec->Sun[static_cast<std::size_t>(r - 1)], QString::number(r - 1));
  chart.Redraw();
}

}  // namespace norvala
