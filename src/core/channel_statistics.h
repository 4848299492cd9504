#pragma once
// Minimum, maximum, mean and standard deviation of every channel over every
// record of a batch or session, not only the 500 the stores keep.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "core/decoder_core.h"

namespace norvala {

// One channel's figures; Add is one record's update of them.
struct ChannelStats {
  std::uint64_t count = 0;
  double minimum = 0;
  double maximum = 0;
  std::string minimumTime;  // the time text of the first record holding the minimum
  std::string maximumTime;
  double sum = 0;
  double m2 = 0;  // sum of squared deviations from the running mean
  double runningMean = 0;

  void Add(double v, std::string_view timeText);
  double Mean() const { return count ? sum / static_cast<double>(count) : 0; }
  // The sample standard deviation (n - 1); 0 for fewer than two records.
  double StandardDeviation() const;
};

class ChannelStatistics : public RecordSink {
 public:
  // A channel's figures as they stand.
  ChannelStats Of(int channel) const;

  void OnEps(const RecordPlace& at, const EpsRecord& r) override;
  void OnCom(const RecordPlace& at, const ComRecord& r) override;
  void OnCdhs(const RecordPlace& at, const CdhsRecord& r) override;
  void OnAdcs(const RecordPlace& at, const AdcsRecord& r) override;
  bool ReadsOutputsLines() const override { return false; }

 private:
  // One record's values of channels first .. first + N - 1 (one kind's, so
  // each has as many records): what ChannelStats::Add does to each, with
  // the same arithmetic in the same order.
  template <std::size_t N>
  void AddValues(int first, const std::array<double, N>& values, std::string_view timeText);

  // Each figure of every channel side by side, so that a record's channels
  // are updated in one pass over short arrays: the window runs this for
  // every record of a log.
  std::array<std::uint64_t, kChannelCount> count_{};
  std::array<double, kChannelCount> minimum_{};
  std::array<double, kChannelCount> maximum_{};
  std::array<double, kChannelCount> sum_{};
  std::array<double, kChannelCount> m2_{};
  std::array<double, kChannelCount> runningMean_{};
  std::array<std::string, kChannelCount> minimumTime_;
  std::array<std::string, kChannelCount> maximumTime_;
};

// Every channel with at least one record, one row each, tab-separated:
// number, name, records, minimum and its time, maximum and its time, mean,
// standard deviation.
void WriteChannelStatistics(const ChannelStatistics& statistics, std::ostream& out);

}  // namespace norvala
