#pragma once
// Generated logs for the benchmarks: a realistic mix of housekeeping packets,
// camera chunks, telemetry requests and timestamps.

#include <cstdint>
#include <filesystem>

namespace norvala::bench {

// Writes a log of at least `bytes` bytes and returns its size.
std::uint64_t WriteMixedLog(const std::filesystem::path& path, std::uint64_t bytes);

}  // namespace norvala::bench
