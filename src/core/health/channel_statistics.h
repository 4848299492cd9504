#pragma once
// Minimum, maximum, mean and standard deviation of every channel over every
// record of a batch or session, not only the 500 the stores keep.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "core/decode/decoder_core.h"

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

  void OnRecord(const RecordPlace& at, const RecordSeen& r) override;
  bool ReadsOutputsLines() const override { return false; }

 private:
  // The figures of one kind's channels First .. Last, which every record of
  // the kind updates together (so each has as many records). Each figure of
  // all of them lies side by side, in lanes updated two at a time, with a
  // spare lane after an odd number of channels: the window runs this for
  // every record of a log. Per lane, ChannelStats::Add's arithmetic in its
  // order.
  template <int First, int Last>
  struct Kind {
    static constexpr std::size_t kChannels = Last - First + 1;
    static constexpr std::size_t kLanes = (kChannels + 1) / 2 * 2;
    using Lanes = std::array<double, kLanes>;

    void Add(const Lanes& values, std::string_view timeText);
    ChannelStats Of(int channel) const;

    std::uint64_t count = 0;
    Lanes minimum{};
    Lanes maximum{};
    Lanes sum{};
    Lanes m2{};
    Lanes runningMean{};
    std::array<std::string, kChannels> minimumTime;
    std::array<std::string, kChannels> maximumTime;
  };

  Kind<1, kEpsLast> eps_;
  Kind<kComFirst, kComLast> com_;
  Kind<kCdhsFirst, kCdhsLast> cdhs_;
  Kind<kAdcsFirst, kAdcsLast> adcs_;
};

// Every channel with at least one record, one row each, tab-separated:
// number, name, records, minimum and its time, maximum and its time, mean,
// standard deviation.
void WriteChannelStatistics(const ChannelStatistics& statistics, std::ostream& out);

}  // namespace norvala
