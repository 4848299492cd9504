/*
 * Keeps running figures for each channel over every record passed to this sink: count, extremes
 * with their time texts, sum and Welford terms. Each On handler widens one record's values into an
 * array for AddValues, which updates side-by-side arrays of fields. Of copies one channel's fields
 * back into a ChannelStats, so that Mean and StandardDeviation apply to it. WriteChannelStatistics
 * prints them as a tab-separated table.
 */
#include "core/channel_statistics.h"

#include <cmath>
#include <ostream>

#include "core/log_report.h"
#include "core/export_names.h"

namespace norvala {

void ChannelStats::Add(double v, std::string_view timeText) {
  // The first value sets both extremes whatever they held before. A tie keeps the earlier time,
  // since only a strictly smaller or larger value replaces it.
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
  // Example: the values 2 then 4. After 2 the mean is 2 and m2 is 0. For 4, delta is 2, the mean
  // becomes 3 and m2 becomes 2·(4−3) = 2, so the deviation is sqrt(2/1) ≈ 1.414.
  m2 += delta * (v - runningMean);
}

double ChannelStats::StandardDeviation() const {
  // With one value, count − 1 would be zero.
  if (count < 2) return 0;
  return std::sqrt(m2 / static_cast<double>(count - 1));
}

ChannelStats ChannelStatistics::Of(int channel) const {
  const auto ch = static_cast<std::size_t>(channel);
  ChannelStats s;
  s.count = count_[ch];
  s.minimum = minimum_[ch];
  s.maximum = maximum_[ch];
  s.minimumTime = minimumTime_[ch];
  s.maximumTime = maximumTime_[ch];
  s.sum = sum_[ch];
  s.m2 = m2_[ch];
  s.runningMean = runningMean_[ch];
  return s;
}

template <std::size_t N>
void ChannelStatistics::AddValues(int first, const std::array<double, N>& values, std::string_view timeText) {
  const auto at = static_cast<std::size_t>(first);
  // All channels in one call belong to one record kind, so they share a count; the first channel's
  // count stands for all of them.
  const std::uint64_t count = count_[at] + 1;
  // The extremes first: a new one is rare once a few records are in.
  for (std::size_t i = 0; i < N; ++i) {
    const double v = values[i];
    if (count == 1 || v < minimum_[at + i]) {
      minimum_[at + i] = v;
      minimumTime_[at + i].assign(timeText);
    }
    if (count == 1 || v > maximum_[at + i]) {
      maximum_[at + i] = v;
      maximumTime_[at + i].assign(timeText);
    }
  }
  const double n = static_cast<double>(count);
  for (std::size_t i = 0; i < N; ++i) {
    const double v = values[i];
    count_[at + i] = count;
    sum_[at + i] += v;
    const double delta = v - runningMean_[at + i];
    runningMean_[at + i] += delta / n;
    m2_[at + i] += delta * (v - runningMean_[at + i]);
  }
}

namespace {

// A record's values of its channels first .. last, widened as Add takes them.
template <std::size_t N, typename Record>
std::array<double, N> ValuesOf(const Record& r, int first) {
  std::array<double, N> values;
  for (std::size_t i = 0; i < N; ++i) values[i] = static_cast<double>(r.Slot(first + static_cast<int>(i)));
  return values;
}

}  // namespace

void ChannelStatistics::OnEps(const RecordPlace& at, const EpsRecord& r) {
  // EPS starts at channel 1, because channel 0 is its time and holds no value, so the span is
  // kEpsLast values.
  AddValues(1, ValuesOf<kEpsLast>(r, 1), at.timeText);
}
void ChannelStatistics::OnCom(const RecordPlace& at, const ComRecord& r) {
  AddValues(kComFirst, ValuesOf<kComLast - kComFirst + 1>(r, kComFirst), at.timeText);
}
void ChannelStatistics::OnCdhs(const RecordPlace& at, const CdhsRecord& r) {
  AddValues(kCdhsFirst, ValuesOf<kCdhsLast - kCdhsFirst + 1>(r, kCdhsFirst), at.timeText);
}
void ChannelStatistics::OnAdcs(const RecordPlace& at, const AdcsRecord& r) {
  AddValues(kAdcsFirst, ValuesOf<kAdcsLast - kAdcsFirst + 1>(r, kAdcsFirst), at.timeText);
}

void WriteChannelStatistics(const ChannelStatistics& statistics, std::ostream& out) {
  out << "channel statistics over every record:\n";
  out << "  number\tname\trecords\tminimum\tat\tmaximum\tat\tmean\tstandard deviation\n";
  std::string line;
  // Channel 0 is skipped, and so is any channel that no record reached.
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
