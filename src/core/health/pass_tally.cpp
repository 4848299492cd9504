/*
 * Counts data frames by their decoded time and, when asked, matches them against the passes the
 * tracker predicts over their span. OnFrame folds consecutive frames of equal time into (time,
 * count) runs, so a burst costs one entry. Table sorts a copy of the runs, predicts passes from
 * the first time minus the margin to the last plus it, and sweeps runs and passes together once.
 * WritePassTable prints one line per pass, then the frames outside every pass and those without a
 * time.
 */
#include "core/health/pass_tally.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "core/decode/time_text.h"
#include "orbit/utc_time.h"

namespace norvala {

void PassTally::OnFrame(const RecordPlace& at, const FrameSeen& frame) {
  // Timestamp frames are counted neither in a pass nor in withoutTime_.
  if (frame.timestamp) return;
  const std::optional<double> time = seconds_.Of(at.timeText);
  if (!time) {
    ++withoutTime_;
    return;
  }
  // Only the newest run is compared, so a time that comes back after another starts a new run;
  // Table's sort brings such runs together again.
  if (!runs_.empty() && runs_.back().first == *time) {
    ++runs_.back().second;
  } else {
    runs_.emplace_back(*time, 1);
  }
}

PassTable PassTally::Table(double margin) const {
  PassTable table;
  table.withoutTime = withoutTime_;
  table.station = tracker_.Station().has_value();
  if (table.station) table.minElevation = tracker_.Station()->min_elevation_deg;
  if (runs_.empty()) return table;
  auto sorted = runs_;
  // Logs of several stations or a clock set back are not in time order.
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const double start = sorted.front().first;
  const double end = sorted.back().first;
  if (table.station) {
    // AOS before the end, the end itself included; LOS after the start.
    for (const orbit::Pass& p : tracker_.Passes(start - margin, std::nextafter(end + margin, end + margin + 1))) {
      table.passes.push_back(PassHeard{p, 0, {}, {}, {}, {}});
    }
  }
  std::size_t at = 0;
  // Runs and passes are both in time order, so the index only moves forward and a pass left behind
  // gets no later run. With margin 60 and a pass from 1000 to 1600, a run at 950 counts in it, and
  // one at 1700 moves past it because 1660 < 1700. Where two passes' margins overlap, the earlier
  // pass takes the frame.
  for (const auto& [time, frames] : sorted) {
    while (at < table.passes.size() && table.passes[at].pass.los + margin < time) ++at;
    if (at == table.passes.size() || time < table.passes[at].pass.aos - margin) {
      table.outside += frames;
      continue;
    }
    PassHeard& heard = table.passes[at];
    heard.frames += frames;
    if (!heard.first) heard.first = time;
    heard.last = time;
  }
  for (PassHeard& heard : table.passes) {
    if (heard.first) heard.firstElevation = tracker_.ElevationAt(*heard.first);
    if (heard.last) heard.lastElevation = tracker_.ElevationAt(*heard.last);
  }
  return table;
}

void WritePassTable(const PassTable& table, std::ostream& out) {
  if (!table.station) {
    out << "passes: no station position (latitude and longitude in the station file)\n";
    return;
  }
  {
    char head[160];
    std::snprintf(head, sizeof head, "passes over the station (above %g degrees): %zu\n", table.minElevation,
                  table.passes.size());
    out << head;
    if (!table.passes.empty()) {
      out << "  aos_utc                  los_utc                  max_elevation_deg  frames  first_elevation_deg  "
             "last_elevation_deg\n";
    }
    auto elevation = [](const std::optional<double>& e) {
      // A pass that no frame fell into shows "-" in both elevation columns.
      char text[32] = "-";
      if (e) std::snprintf(text, sizeof text, "%.1f", *e);
      return std::string(text);
    };
    for (const PassHeard& p : table.passes) {
      char line[256];
      std::snprintf(line, sizeof line, "  %s %s %-18.1f %-7llu %-20s %s\n", orbit::IsoUtcMillis(p.pass.aos).c_str(),
                    orbit::IsoUtcMillis(p.pass.los).c_str(), p.pass.max_elevation_deg,
                    static_cast<unsigned long long>(p.frames), elevation(p.firstElevation).c_str(),
                    elevation(p.lastElevation).c_str());
      out << line;
    }
  }
  out << "frames heard outside every predicted pass: " << table.outside << "\n";
  if (table.withoutTime > 0) out << "frames without a time: " << table.withoutTime << "\n";
}

}  // namespace norvala
