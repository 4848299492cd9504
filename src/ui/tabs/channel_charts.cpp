// The value chart below the tabs with its bar/line box "B" and the channel
// it shows (a click on a channel row selects it, a Ctrl+click lays another
// over it), and the ADCS tab's sun chart with the slider that picks its record.

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>

#include "core/decode/export_names.h"
#include "core/decode/time_text.h"
#include "core/view/window_rules.h"
#include "ui/tabs/alarm_panel.h"
#include "ui/tabs/channel_panels.h"
#include "ui/tabs/chart_control.h"
#include "ui/colours.h"
#include "ui/data_export_actions.h"
#include "ui/form1.h"
#include "ui/live_session.h"
#include "ui/tabs/orbit_tab.h"
#include "ui/window_widgets.h"

namespace norvala {
namespace {

// Records further apart than this belong to different passes.
constexpr double kPassGapSeconds = 600;

// A chart filling its frame, with the tooltip both charts carry.
ChartControl* MakeChart(QWidget* frame, const QString& name, const QRect& geometry) {
  auto* chart = new ChartControl(frame);
  chart->setObjectName(name);
  chart->setGeometry(geometry);
  chart->setToolTip(QStringLiteral("graphical value"));
  return chart;
}

}  // namespace

void Form1::BuildValueChart() {
  auto* frame5 = new Panel(QString(), ui_.Client);
  frame5->setObjectName(QStringLiteral("Frame5"));
  frame5->setGeometry(Twips(120, 6360, 11175, 5175));
  ui_.Frame[5] = frame5;
  ui_.MSChart1 = MakeChart(frame5, QStringLiteral("MSChart1"), Twips(240, 240, 10815, 4815));

  ui_.Check1 = new QCheckBox(QStringLiteral("B"), ui_.Client);
  ui_.Check1->setObjectName(QStringLiteral("Check1"));
  ui_.Check1->setGeometry(Twips(10800, 11280, 375, 195));
  ui_.Check1->setChecked(true);
  ui_.Check1->raise();
  // "B" lies over the chart's lower right corner.
  ui_.MSChart1->SetRightReserve(ui_.MSChart1->mapTo(ui_.Client, QPoint(ui_.MSChart1->width(), 0)).x() -
                                ui_.Check1->x());
  connect(ui_.Check1, &QCheckBox::clicked, this, [this] { Draw_Chart(SelectedChannel()); });
  // Saved or not, copied: said in the status line (made after the charts).
  for (ChartControl* chart : {ui_.MSChart1, ui_.MSChart2}) {
    connect(chart, &ChartControl::StatusMessage, this, [this](const QString& text) { SetStatus(text); });
  }
  ui_.MSChart1->SetMenuExtension([this](QMenu* menu) {
    QAction* statistics = menu->addAction(QStringLiteral("S&tatistics..."), this,
                                          [this, channel = SelectedChannel()] { ShowStatistics(channel); });
    statistics->setObjectName(QStringLiteral("ChartStatistics"));
    statistics->setEnabled(HasStatistics(SelectedChannel()));
  });
}

int Form1::SelectedChannel() const { return panels_->Selected(); }

void Form1::SelectChannel(int channel) {
  if (channel < 0 || channel >= kChannelCount) return;
  overlayChannel_ = 0;
  ui_.MSChart1->ResetZoom();
  ui_.Frame[5]->SetCaption(Latin1(ChartFrameCaption(channel)));
  panels_->Select(channel);
  Draw_Chart(channel);
  if (orbit_ != nullptr) orbit_->ChannelCharted(channel);
}

void Form1::OverlayChannel(int channel) {
  if (channel < 0 || channel >= kChannelCount) return;
  // The click toggled the button; only the selection keeps one ticked.
  panels_->KeepSelectionTicked(channel);
  const int selected = SelectedChannel();
  if (channel == overlayChannel_ || channel == selected || channel == 0) {
    overlayChannel_ = 0;
  } else if (selected < 1 || KindOfChannel(channel) != KindOfChannel(selected)) {
    // The chart's rows are one kind's records; another kind has other times.
    SetStatus(QStringLiteral("Only a channel of the same packet kind can be laid over the chart"));
    return;
  } else {
    overlayChannel_ = channel;
  }
  Draw_Chart(selected);
}

namespace {

// Numbers as --report writes them, so that both show the same figures.
QString ReportNumber(double v) {
  std::string text;
  AppendNumber(text, v);
  return QString::fromStdString(text);
}

}  // namespace

QDialog* Form1::StatisticsWindow() const { return statisticsWindow_.data(); }

bool Form1::HasStatistics(int channel) const {
  if (channel < 1 || channel >= kChannelCount) return false;
  // A batch counts the records of each kind in the core as they come.
  return liveShown_ ? statistics_.Of(channel).count > 0 : core_.Records().Count(KindOfChannel(channel)) > 0;
}

const ChannelStatistics* Form1::Statistics() {
  if (liveShown_) return &statistics_;
  if (!batchStatistics_) {
    auto figures = std::make_unique<ChannelStatistics>();
    const ShownData shown = WhatIsShown();
    if (!shown.sources.empty() && !ReadAgainWithProgress(*this, QStringLiteral("Statistics"), shown, *figures)) {
      return nullptr;
    }
    batchStatistics_ = std::move(figures);
  }
  return batchStatistics_.get();
}

QDialog* Form1::ShowStatistics(int channel) {
  if (channel < 1 || channel >= kChannelCount) return nullptr;
  const ChannelStatistics* figures = Statistics();
  if (figures == nullptr) return nullptr;
  const ChannelStats s = figures->Of(channel);
  // Read again, a batch's logs must hold what was decoded from them.
  const bool changed = !liveShown_ && s.count != static_cast<std::uint64_t>(core_.Records().Count(KindOfChannel(channel)));
  // One window, showing the latest channel asked for: the figures as they
  // stand when asked (a live session goes on without it).
  delete statisticsWindow_.data();
  auto* dialog = new QDialog(this);
  statisticsWindow_ = dialog;
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setObjectName(QStringLiteral("StatisticsWindow"));
  dialog->setWindowTitle(QStringLiteral("Statistics: ") + QString::fromStdString(ChannelExportName(channel)));
  auto* form = new QFormLayout(dialog);
  const auto row = [&](const QString& caption, const QString& name, const QString& value) {
    auto* label = new QLabel(value, dialog);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(caption, label);
  };
  const QString none = QStringLiteral("-");
  row(QStringLiteral("Channel:"), QStringLiteral("StatChannel"), QString::fromStdString(ChannelExportName(channel)));
  row(QStringLiteral("Records:"), QStringLiteral("StatRecords"), QString::number(s.count));
  row(QStringLiteral("Minimum:"), QStringLiteral("StatMinimum"), s.count ? ReportNumber(s.minimum) : none);
  row(QStringLiteral("  first at:"), QStringLiteral("StatMinimumTime"), s.count ? Latin1(s.minimumTime) : none);
  row(QStringLiteral("Maximum:"), QStringLiteral("StatMaximum"), s.count ? ReportNumber(s.maximum) : none);
  row(QStringLiteral("  first at:"), QStringLiteral("StatMaximumTime"), s.count ? Latin1(s.maximumTime) : none);
  row(QStringLiteral("Mean:"), QStringLiteral("StatMean"), s.count ? ReportNumber(s.Mean()) : none);
  row(QStringLiteral("Standard deviation (n - 1):"), QStringLiteral("StatDeviation"),
      s.count > 1 ? ReportNumber(s.StandardDeviation()) : none);
  auto* note = new QLabel(changed ? QStringLiteral("The logs changed since they were decoded: these figures are of the logs "
                                                   "as they are now.")
                                  : QStringLiteral("Over every record of the batch or live session, not only the 500 kept."),
                          dialog);
  note->setWordWrap(true);
  form->addRow(note);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
  connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
  form->addRow(buttons);
  dialog->show();
  return dialog;
}

void Form1::BuildSunChart(QWidget* page) {
  ui_.Label11 = MakeLabel(page, QString(), Twips(8880, 2640, 2175, 255), Qt::AlignRight);
  ui_.Label11->setObjectName(QStringLiteral("Label11"));
  // Up to the slider's default maximum until the ADCS decoders set it.
  ui_.HScroll4 = MakeSlider(page, 1, 32767, 1, Twips(10080, 3000, 975, 255));
  ui_.HScroll4->setObjectName(QStringLiteral("HScroll4"));
  connect(ui_.HScroll4, &QScrollBar::valueChanged, this, [this](int value) { DrawSunChart(value); });
  auto* frame14 = new Panel(QStringLiteral("24 hours sun sensor values"), page);
  frame14->setObjectName(QStringLiteral("Frame14"));
  frame14->setGeometry(Twips(120, 3360, 10935, 2535));
  ui_.Frame[14] = frame14;
  ui_.MSChart2 = MakeChart(frame14, QStringLiteral("MSChart2"), Twips(120, 240, 10695, 2055));
}

void Form1::Draw_Chart(int index) {
  if (index < 0) return;
  ChartControl& chart = *ui_.MSChart1;
  chart.Clear();
  const bool bars = ui_.Check1->isChecked();
  chart.SetType(bars ? ChartControl::Type::Bars : ChartControl::Type::Line);
  chart.SetPenWidth(bars ? kBarPenWidth : kLinePenWidth);
  if (index >= 1 && index < kChannelCount) {
    const RecordKind kind = KindOfChannel(index);
    const RecordStores& rs = core_.Records();
    const int overlay = overlayChannel_ >= 1 && KindOfChannel(overlayChannel_) == kind ? overlayChannel_ : 0;
    // The full channel names (panel, caption, unit) name the series in the
    // tooltip, the legend, the copied CSV and a saved picture; the frame
    // caption above the chart stays the short one.
    chart.SetValueName(QString::fromStdString(ChannelExportName(index)));
    if (overlay != 0) chart.SetOverlayName(QString::fromStdString(ChannelExportName(overlay)));
    // One row per stored record, at most 500.
    const std::int64_t rows = rs.StoredCount(kind);
    std::vector<ChartControl::Row> out;
    std::vector<int> separators;
    std::optional<double> lastSeconds;
    out.reserve(static_cast<std::size_t>(rows));
    for (std::int64_t r = 1; r <= rows; ++r) {
      const auto value = rs.ChannelValue(index, r);
      const std::string* utc = rs.UtcText(kind, r);
      if (!value || utc == nullptr) continue;
      // A new pass: the time goes back, or jumps on by more than 10 minutes.
      if (const auto time = ParseTimeText(*utc)) {
        if (lastSeconds && (time->seconds < *lastSeconds || time->seconds - *lastSeconds > kPassGapSeconds)) {
          separators.push_back(static_cast<int>(out.size()));
        }
        lastSeconds = time->seconds;
      }
      out.push_back({*value, Latin1(ChartRowLabel(*utc, r)), r, Latin1(*utc),
                     overlay != 0 ? rs.ChannelValue(overlay, r) : std::nullopt});
    }
    chart.SetRows(std::move(out));
    // While records arrive, a zoom on the newest follows them.
    const ChartRecords shown{kind, rs.Count(kind), rs.Count(kind) - rows};
    if (live_ != nullptr && live_->Active() && chartRecords_.kind == kind && chartRecords_.count >= 0) {
      chart.RowsMoved(static_cast<int>(shown.count - chartRecords_.count),
                      static_cast<int>(shown.before - chartRecords_.before));
    }
    chartRecords_ = shown;
    // A record chosen on the Orbit tab's map, while it is still kept.
    chart.SetMarkedRecord(marked_ && marked_->kind == kind ? std::optional(marked_->number - RecordsBefore(kind))
                                                           : std::nullopt);
    chart.SetSeparators(std::move(separators));
    if (alarms_ != nullptr) {
      std::vector<ChartControl::LevelLine> lines;
      const bool dark = IsDark(CurrentPalette(this));
      for (const LimitLine& l : alarms_->LinesOf(index)) {
        const LevelLook look = LookOf(l.level, dark);
        // Dashes that shorten with the severity tell the levels apart without colour.
        const Qt::PenStyle style = l.level >= AlarmLevel::Critical ? Qt::SolidLine
                                   : l.level >= AlarmLevel::Warning ? Qt::DashLine
                                                                    : Qt::DotLine;
        lines.push_back({l.value, look.strong, style, look.mark});
      }
      chart.SetLevelLines(std::move(lines));
    }
  }
  chart.Redraw();
}

void Form1::DrawSunChart(std::int64_t record) {
  ChartControl& chart = *ui_.MSChart2;
  chart.Clear();
  // A slider position beyond the store (before the first ADCS record, or
  // past 500) reads no record: an empty chart and an empty time label.
  const AdcsRecord* rec = core_.Records().Adcs(record);
  if (rec == nullptr) {
    ui_.Label11->clear();
    chart.Redraw();
    return;
  }
  ui_.Label11->setText(Latin1(SunChartTimeLabel(rec->UtcText)));
  for (int r = 1; r <= 24; ++r) chart.AddRow(rec->Sun[static_cast<std::size_t>(r - 1)], QString::number(r - 1));
  chart.Redraw();
}

void Form1::DrawCharts() {
  DrawSunChart(ui_.HScroll4->value());
  if (SelectedChannel() > 0) Draw_Chart(SelectedChannel());
}

int Form1::ShownAdcsRecord() const { return ui_.HScroll4->value(); }

void Form1::FollowAdcsRecord(int record) {
  const QSignalBlocker quiet(ui_.HScroll4);
  ui_.HScroll4->setValue(record);
}

}  // namespace norvala
