#pragma once
// A stop asked for by a signal (SIGINT, SIGTERM, SIGHUP). Once it is asked
// for, every write through WriteAllToFd gives up at the stop's deadline, and
// a write to a pipe or socket whose reader does not read it gives up after
// half a second: a stopped program ends within a few seconds, saying which
// outputs it could not write.

#include <cstdint>

namespace norvala {

// How long writes go on after a stop request.
inline constexpr std::int64_t kWritesAfterStopMs = 4000;
// How long, after a stop request, a write may wait for a reader to read.
inline constexpr std::int64_t kStalledWriteMs = 500;

// Safe in a signal handler.
void RequestStop() noexcept;
bool StopRequested() noexcept;
// Milliseconds (CLOCK_MONOTONIC) after which writes give up; set by the first stop request.
std::int64_t StopWriteDeadlineMs() noexcept;
std::int64_t MonotonicMs() noexcept;
// For tests that run several sessions in one process.
void ClearStopRequest() noexcept;

}  // namespace norvala
