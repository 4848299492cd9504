// Writes the logs of several stations that heard one long run of passes, for
// the merge's memory check: a transmission every 500 ms (EPS packets, each
// of its own bytes, and camera chunks), each station losing its own seeded
// share, on a clock of its own offset, every second station stamping in
// binary. The logs are written as they are made; nothing is held.
// Usage: make_station_logs DIR STATIONS MEGABYTES_EACH

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "kiss/kiss_writer.h"
#include "support/kiss_log_builder.h"
#include "support/station_logs.h"

int main(int argc, char** argv) {
  using namespace norvala::test;
  if (argc != 4) {
    std::cerr << "usage: make_station_logs DIR STATIONS MEGABYTES_EACH\n";
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  const int stations = std::atoi(argv[2]);
  const std::uint64_t bytesEach = std::strtoull(argv[3], nullptr, 10) << 20;
  if (stations < 1 || bytesEach == 0) return 2;
  std::vector<std::ofstream> files;
  std::vector<std::uint64_t> written(static_cast<std::size_t>(stations));
  std::vector<Bytes> pending(static_cast<std::size_t>(stations));
  for (int s = 0; s < stations; ++s) {
    files.emplace_back(dir / ("station-" + std::to_string(s + 1) + ".kss"), std::ios::binary);
  }
  std::mt19937 random(99);
  std::uniform_real_distribution<double> share(0, 1);
  const std::int64_t start = 1710374400000;
  for (std::uint64_t t = 0;; ++t) {
    const bool done = [&] {
      for (const auto w : written) {
        if (w < bytesEach) return false;
      }
      return true;
    }();
    if (done) break;
    FrameBytes frame = t % 3 == 0 ? CamFrame(static_cast<std::uint8_t>(1 + (t / 3) % 3), static_cast<std::uint32_t>(t * 200 % 384000)) : EpsFrame();
    frame.U32LE(40, static_cast<std::uint32_t>(t));
    frame.U32LE(44, static_cast<std::uint32_t>(t >> 32));
    const std::int64_t at = start + static_cast<std::int64_t>(t) * 500;
    for (int s = 0; s < stations; ++s) {
      if (share(random) < 0.2 + 0.03 * s) continue;
      auto& out = pending[static_cast<std::size_t>(s)];
      AppendStamp(out, at + 700 * s, s % 2 == 1);
      norvala::AppendKissFrame(out, frame.bytes());
      if (out.size() >= (1u << 20)) {
        files[static_cast<std::size_t>(s)].write(reinterpret_cast<const char*>(out.data()),
                                                 static_cast<std::streamsize>(out.size()));
        written[static_cast<std::size_t>(s)] += out.size();
        out.clear();
      }
    }
  }
  for (int s = 0; s < stations; ++s) {
    auto& out = pending[static_cast<std::size_t>(s)];
    files[static_cast<std::size_t>(s)].write(reinterpret_cast<const char*>(out.data()),
                                             static_cast<std::streamsize>(out.size()));
    if (!files[static_cast<std::size_t>(s)].flush()) {
      std::cerr << "make_station_logs: cannot write station-" << s + 1 << ".kss\n";
      return 1;
    }
  }
  return 0;
}
