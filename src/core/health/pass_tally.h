#pragma once
// The passes a decoding covers and the frames heard in each: the station's
// own link budget at a glance.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/decode/decoder_core.h"
#include "core/decode/time_text.h"
#include "core/decode/record_orbit.h"

namespace norvala {

struct PassHeard {
  orbit::Pass pass;
  std::uint64_t frames = 0;
  std::optional<double> first;  // the first and last frame's times
  std::optional<double> last;
  std::optional<double> firstElevation;
  std::optional<double> lastElevation;
};

struct PassTable {
  bool station = false;  // without one there are no passes
  double minElevation = 0;
  std::vector<PassHeard> passes;  // in AOS order
  std::uint64_t outside = 0;      // data frames with a time outside every pass
  std::uint64_t withoutTime = 0;  // data frames before any time
};

// Counts the data frames of each time as they are decoded; the passes are
// predicted over the frames' span when the table is asked for.
class PassTally : public RecordSink {
 public:
  explicit PassTally(const orbit::Tracker& tracker) : tracker_(tracker) {}
  void OnFrame(const RecordPlace& at, const FrameSeen& frame) override;
  bool ReadsOutputsLines() const override { return false; }

  // The passes whose LOS falls after the first frame's time and whose AOS
  // falls before the last's, a frame counted in a pass from AOS - margin to
  // LOS + margin.
  PassTable Table(double marginSeconds = 0) const;

 private:
  const orbit::Tracker& tracker_;
  TimeTextSeconds seconds_;
  // Runs of frames that share a time: (time, frames).
  std::vector<std::pair<double, std::uint64_t>> runs_;
  std::uint64_t withoutTime_ = 0;
};

// The report's pass table.
void WritePassTable(const PassTable& table, std::ostream& out);

}  // namespace norvala
