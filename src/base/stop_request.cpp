/*
 * Holds one process-wide stop flag and the monotonic deadline for writes after it; only a request
 * made while the flag is down sets a new deadline.
 */
#include "base/stop_request.h"

#include <time.h>

#include <atomic>

namespace norvala {

namespace {

std::atomic<bool> gStop{false};
std::atomic<std::int64_t> gDeadline{0};

}  // namespace

std::int64_t MonotonicMs() noexcept {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);  // async-signal-safe
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void RequestStop() noexcept {
  if (gStop.load()) return;
  // The deadline is stored before the flag, so a reader that sees the stop also sees its deadline.
  gDeadline.store(MonotonicMs() + kWritesAfterStopMs);
  gStop.store(true);
}

bool StopRequested() noexcept { return gStop.load(); }

std::int64_t StopWriteDeadlineMs() noexcept { return gDeadline.load(); }

void ClearStopRequest() noexcept { gStop.store(false); }

}  // namespace norvala
