#include "core/health/channel_statistics.h"

#include <cmath>
#include <ostream>

#include "core/health/log_report.h"
#include "core/decode/export_names.h"

namespace norvala {

void ChannelStats::Add(double v, std::string_view timeText) {
  if (count == 0 || v < minimum) {
    minimum = v;
    minimumTime.assign(timeText);
  }
  if (count == 0 || v > maximum) {
    maximum = v;
    maximumTime.assign(timeText);
  }
  ++count;
  sum += v;
  // Welford's update keeps the deviation exact enough over millions of records.
  const double delta = v - runningMean;
  runningMean += delta / static_cast<double>(count);
  m2 += delta * (v - runningMean);
}

double ChannelStats::StandardDeviation() const {
  if (count < 2) return 0;
  return std::sqrt(m2 / static_cast<double>(count - 1));
}

template <typename Record>
void ChannelStatistics::AddRecord(const RecordPlace& at, const Record& r, int first, int last) {
  for (int ch = first; ch <= last; ++ch) {
    stats_[static_cast<std::size_t>(ch)].Add(static_cast<double>(r.Slot(ch)), at.timeText);
  }
}

void ChannelStatistics::OnEps(const RecordPlace& at, const EpsRecord& r) { AddRecord(at, r, 1, kEpsLast); }
void ChannelStatistics::OnCom(const RecordPlace& at, const ComRecord& r) { AddRecord(at, r, kComFirst, kComLast); }
void ChannelStatistics::OnCdhs(const RecordPlace& at, const CdhsRecord& r) {
  AddRecord(at, r, kCdhsFirst, kCdhsLast);
}
void ChannelStatistics::OnAdcs(const RecordPlace& at, const AdcsRecord& r) {
  AddRecord(at, r, kAdcsFirst, kAdcsLast);
}

void WriteChannelStatistics(const ChannelStatistics& statistics, std::ostream& out) {
  out << "channel statistics over every record:\n";
  out << "  number\tname\trecords\tminimum\tat\tmaximum\tat\tmean\tstandard deviation\n";
  std::string line;
  for (int ch = 1; ch < kChannelCount; ++ch) {
    const ChannelStats& s = statistics.Of(ch);
    if (s.count == 0) continue;
    line = "  " + std::to_string(ch) + '\t' + ChannelExportName(ch) + '\t' + std::to_string(s.count) + '\t';
    AppendNumber(line, s.minimum);
    line += '\t' + TerminalText(s.minimumTime) + '\t';
    AppendNumber(line, s.maximum);
    line += '\t' + TerminalText(s.maximumTime) + '\t';
    AppendNumber(line, s.Mean());
    line += '\t';
    AppendNumber(line, s.StandardDeviation());
    out << line << '\n';
  }
}

}  // namespace norvala
