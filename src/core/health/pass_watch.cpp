/*
 * Follows predicted passes as frame times arrive: each data frame opens the passes the forecast
 * reaches, closes those whose LOS plus margin lies behind it, and credits the frame to one open
 * pass. Emit finishes a closed pass, fills in its elevations, tells every listener and moves the
 * alarm level; Finish closes what is left when the input ends.
 */
#include "core/health/pass_watch.h"

#include <cmath>

#include "core/decode/time_text.h"
#include "kiss/time_stamp.h"

namespace norvala {

PassWatch::PassWatch(const orbit::Tracker& tracker, double margin, double silentElevation)
    : tracker_(tracker), forecast_(tracker), margin_(margin), silentElevation_(silentElevation) {}

void PassWatch::Extend(double to) {
  for (const orbit::Pass& p : forecast_.Until(to)) {
    Open open;
    open.line.norad = tracker_.Elements().norad;
    open.line.pass = p;
    open_.push_back(open);
  }
}

void PassWatch::OnFrame(const RecordPlace& at, const FrameSeen& frame) {
  if (frame.timestamp) return;
  const std::optional<double> time = seconds_.Of(at.timeText);
  if (!time) return;
  const double t = *time;
  if (at.file != file_) file_.assign(at.file);
  if (!forecast_.Started()) {
    // The pass under way at the first frame counts; one whose LOS lies
    // before it does not.
    forecast_.Start(t);
    end_ = t;
  }
  end_ = std::max(end_, t);
  // Opens each pass whose AOS lies before t + margin + 1, so one whose margin already covers t is
  // in open_.
  Extend(t + margin_ + 1);
  // Once t is past the front pass's LOS plus margin, that pass is emitted; a later frame whose
  // time runs back cannot reach it again.
  while (!open_.empty() && open_.front().line.pass.los + margin_ < t) {
    Emit(open_.front());
    open_.pop_front();
  }
  // When two passes' margins overlap, the frame goes to the pass whose
  // maximum is nearer in time.
  Open* best = nullptr;
  for (Open& o : open_) {
    const orbit::Pass& p = o.line.pass;
    if (p.aos - margin_ > t) break;
    if (t > p.los + margin_) continue;
    if (best == nullptr || std::fabs(p.max - t) < std::fabs(best->line.pass.max - t)) best = &o;
  }
  if (best == nullptr) return;
  PassLine& line = best->line;
  ++line.frames;
  if (!line.firstFrame) line.firstFrame = t;
  line.lastFrame = t;
}

void PassWatch::Finish() {
  // Passes beginning after the last frame's time are dropped without a line.
  while (!open_.empty() && forecast_.Started() && open_.front().line.pass.aos < end_) {
    Emit(open_.front());
    open_.pop_front();
  }
  open_.clear();
}

void PassWatch::Emit(Open& open) {
  PassLine& line = open.line;
  if (line.firstFrame) line.firstElevation = tracker_.ElevationAt(*line.firstFrame);
  if (line.lastFrame) line.lastElevation = tracker_.ElevationAt(*line.lastFrame);
  line.silent = line.frames == 0 && line.pass.max_elevation_deg >= silentElevation_;
  ++passes_;
  if (line.silent) ++silent_;
  for (PassListener* l : listeners_) l->OnPass(line);

  AlarmLevel next = level_;
  if (line.silent) {
    // Three silent passes in a row give Warning, then Critical, then no report; a pass without
    // frames whose maximum lies below silentElevation_ changes neither the level nor the run of
    // silent passes.
    next = ++silentInARow_ >= 2 ? AlarmLevel::Critical : AlarmLevel::Warning;
  } else if (line.frames > 0) {
    silentInARow_ = 0;
    next = AlarmLevel::Ok;
  }
  if (next != level_ && alarms_ != nullptr) {
    const std::string when = UtcStampText(static_cast<std::uint64_t>(std::llround(line.pass.los * 1000)));
    alarms_->Report(RecordPlace{file_, 0, when}, AlarmChange{kPassAlarm, line.pass.max_elevation_deg, next, level_});
  }
  level_ = next;
}

}  // namespace norvala
