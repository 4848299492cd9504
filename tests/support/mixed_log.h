#pragma once
// The one generator of mixed logs, for benchmarks, scale runs and tests: a
// time stamp every 20 frames, and housekeeping packets of every kind,
// telemetry requests and camera chunks in turn, their fields past the
// identifiers random (escapes included). Always the same bytes.

#include <cstdint>
#include <filesystem>

namespace norvala::test {

// Writes a log of at least `bytes` bytes and returns its size; throws
// std::runtime_error when the file cannot be written.
std::uint64_t WriteMixedLog(const std::filesystem::path& path, std::uint64_t bytes);

}  // namespace norvala::test
