#include "core/live/pass_events.h"

#include "core/decode/time_text.h"

namespace norvala {

namespace {

// AOS and LOS are known a day ahead of the clock.
constexpr double kAhead = 86400;

}  // namespace

void PassEvents::Extend(double to) {
  for (const orbit::Pass& p : forecast_.Until(to)) passes_.push_back(Watched{p, 0, false});
}

std::vector<PassEvent> PassEvents::Due(double now) {
  std::vector<PassEvent> due;
  if (!forecast_.Started()) {
    forecast_.Start(now);
    Extend(now + kAhead);
    // A pass under way at the start: its AOS went by before the watch began.
    if (!passes_.empty() && passes_.front().pass.aos <= now) passes_.front().aosGiven = true;
  }
  Extend(now + kAhead);
  while (!passes_.empty()) {
    Watched& w = passes_.front();
    if (!w.aosGiven && w.pass.aos <= now) {
      w.aosGiven = true;
      due.push_back(PassEvent{PassEvent::Kind::Aos, w.pass, w.frames});
    }
    if (w.pass.los > now) break;
    due.push_back(PassEvent{PassEvent::Kind::Los, w.pass, w.frames});
    passes_.pop_front();
  }
  return due;
}

void PassEvents::OnFrame(const RecordPlace& at, const FrameSeen& frame) {
  if (frame.timestamp) return;
  const std::optional<double> time = seconds_.Of(at.timeText);
  if (!time) return;
  for (Watched& w : passes_) {
    if (w.pass.aos - margin_ > *time) break;
    if (*time <= w.pass.los + margin_) {
      ++w.frames;
      break;
    }
  }
}

}  // namespace norvala
