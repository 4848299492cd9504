#pragma once
// Minimum, maximum, mean and standard deviation of every channel over every
// record of a batch or session, not only the 500 the stores keep.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "core/decoder_core.h"

namespace norvala {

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
  const ChannelStats& Of(int channel) const { return stats_[static_cast<std::size_t>(channel)]; }

  void OnEps(const RecordPlace& at, const EpsRecord& r) override;
  void OnCom(const RecordPlace& at, const ComRecord& r) override;
  void OnCdhs(const RecordPlace& at, const CdhsRecord& r) override;
  void OnAdcs(const RecordPlace& at, const AdcsRecord& r) override;
  bool ReadsOutputsLines() const override { return false; }

 private:
  template <typename Record>
  void AddRecord(const RecordPlace& at, const Record& r, int first, int last);
  std::array<ChannelStats, kChannelCount> stats_{};
};

// Every channel with at least one record, one row each, tab-separated:
// number, name, records, minimum and its time, maximum and its time, mean,
// standard deviation.
void WriteChannelStatistics(const ChannelStatistics& statistics, std::ostream& out);

}  // namespace norvala
