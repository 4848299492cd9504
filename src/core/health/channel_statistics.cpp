#include "core/health/channel_statistics.h"

#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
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

namespace {

// Two lanes at a time: GCC's and Clang's vector types, whose operators work
// lane by lane with the same rounding as on single numbers.
using Pair = double __attribute__((vector_size(16)));

Pair Load(const double* p) {
  Pair v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void Store(double* p, Pair v) { std::memcpy(p, &v, sizeof v); }

// Whether any lane's value lies below its minimum or above its maximum. The
// compilers make poor code of the vector types' comparisons, so x86's own
// are used where there are.
template <std::size_t L>
bool AnyOutside(const std::array<double, L>& values, const std::array<double, L>& minimum,
                const std::array<double, L>& maximum) {
#if defined(__SSE2__)
  __m128d outside = _mm_setzero_pd();
  for (std::size_t i = 0; i < L; i += 2) {
    const __m128d v = _mm_loadu_pd(&values[i]);
    outside = _mm_or_pd(outside, _mm_or_pd(_mm_cmplt_pd(v, _mm_loadu_pd(&minimum[i])),
                                           _mm_cmpgt_pd(v, _mm_loadu_pd(&maximum[i]))));
  }
  return _mm_movemask_pd(outside) != 0;
#else
  bool outside = false;
  for (std::size_t i = 0; i < L; ++i) outside = outside || values[i] < minimum[i] || values[i] > maximum[i];
  return outside;
#endif
}

// A record's values of channels first .. first + channels - 1, widened as
// Add takes them; the spare lane stays 0.
template <typename Lanes>
Lanes ValuesOf(const RecordSeen& r, std::size_t channels) {
  Lanes values{};
  for (std::size_t i = 0; i < channels; ++i) values[i] = r.Value(r.First() + static_cast<int>(i));
  return values;
}

}  // namespace

template <int First, int Last>
void ChannelStatistics::Kind<First, Last>::Add(const Lanes& values, std::string_view timeText) {
  ++count;
  // A new extreme is rare once a few records are in: looked for two lanes
  // at a time, and only then lane by lane for its time.
  if (count == 1 || AnyOutside(values, minimum, maximum)) {
    for (std::size_t i = 0; i < kChannels; ++i) {
      const double v = values[i];
      if (count == 1 || v < minimum[i]) {
        minimum[i] = v;
        minimumTime[i].assign(timeText);
      }
      if (count == 1 || v > maximum[i]) {
        maximum[i] = v;
        maximumTime[i].assign(timeText);
      }
    }
  }
  const double c = static_cast<double>(count);
  const Pair n = {c, c};
  for (std::size_t i = 0; i < kLanes; i += 2) {
    const Pair v = Load(&values[i]);
    Store(&sum[i], Load(&sum[i]) + v);
    const Pair delta = v - Load(&runningMean[i]);
    const Pair mean = Load(&runningMean[i]) + delta / n;
    Store(&runningMean[i], mean);
    Store(&m2[i], Load(&m2[i]) + delta * (v - mean));
  }
}

template <int First, int Last>
ChannelStats ChannelStatistics::Kind<First, Last>::Of(int channel) const {
  const auto i = static_cast<std::size_t>(channel - First);
  ChannelStats s;
  s.count = count;
  s.minimum = minimum[i];
  s.maximum = maximum[i];
  s.minimumTime = minimumTime[i];
  s.maximumTime = maximumTime[i];
  s.sum = sum[i];
  s.m2 = m2[i];
  s.runningMean = runningMean[i];
  return s;
}

ChannelStats ChannelStatistics::Of(int channel) const {
  if (channel >= 1 && channel <= kEpsLast) return eps_.Of(channel);
  if (channel >= kComFirst && channel <= kComLast) return com_.Of(channel);
  if (channel >= kCdhsFirst && channel <= kCdhsLast) return cdhs_.Of(channel);
  if (channel >= kAdcsFirst && channel <= kAdcsLast) return adcs_.Of(channel);
  return {};
}

void ChannelStatistics::OnRecord(const RecordPlace& at, const RecordSeen& r) {
  switch (r.Kind()) {
    case RecordKind::Eps: eps_.Add(ValuesOf<decltype(eps_)::Lanes>(r, eps_.kChannels), at.timeText); break;
    case RecordKind::Com: com_.Add(ValuesOf<decltype(com_)::Lanes>(r, com_.kChannels), at.timeText); break;
    case RecordKind::Cdhs: cdhs_.Add(ValuesOf<decltype(cdhs_)::Lanes>(r, cdhs_.kChannels), at.timeText); break;
    case RecordKind::Adcs: adcs_.Add(ValuesOf<decltype(adcs_)::Lanes>(r, adcs_.kChannels), at.timeText); break;
  }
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
