/*
 * Writes a reproducible mixed KISS log in blocks of 1000 frames, each built in a KissLogBuilder
 * and appended to the file. Blocks are added until the target size is reached. Frame kinds cycle
 * with the frame number modulo 10, and a UTC stamp precedes every twentieth frame.
 */
#include "bench_logs.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "support/kiss_log_builder.h"

namespace norvala::bench {

std::uint64_t WriteMixedLog(const std::filesystem::path& path, std::uint64_t bytes) {
  using namespace norvala::test;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // A fixed seed, so every run writes the same bytes for the same size.
  std::mt19937 rng(12345);
  std::uint64_t written = 0;
  std::uint32_t frameNo = 0;
  // The size is checked only between blocks, so the file can overrun `bytes` by up to one block.
  while (written < bytes) {
    KissLogBuilder block;
    for (int i = 0; i < 1000; ++i, ++frameNo) {
      if (frameNo % 20 == 0) {
        char stamp[32];
        // The stamp counts frameNo as hundredths of a second: frameNo 366020 gives 01:01:00.20.
        std::snprintf(stamp, sizeof stamp, "15-Nov-2014 %02u:%02u:%02u.%02u", (frameNo / 360000) % 24,
                      (frameNo / 6000) % 60, (frameNo / 100) % 60, frameNo % 100);
        block.Utc(stamp);
      }
      FrameBytes f(1);
      switch (frameNo % 10) {
        case 0: f = EpsFrame(); break;
        case 1: f = ComFrame(); break;
        case 2: f = CdhsFrame(); break;
        case 3: f = AdcsAFrame(); break;
        case 4: f = AdcsBFrame(); break;
        case 5: f = TlmFrame(); break;
        case 6: f = Com2Frame(); break;
        // Kinds 7 to 9 are camera frames, on channel 1 + frameNo % 3, at offset frameNo × 200
        // wrapped at 384000.
        default: f = CamFrame(static_cast<std::uint8_t>(1 + frameNo % 3), (frameNo * 200u) % 384000u); break;
      }
      // Random field bytes (escapes included) past the identifiers.
      for (std::size_t p = 26; p < f.size(); ++p) f.Set(static_cast<int>(p), static_cast<std::uint8_t>(rng()));
      block.Frame(f);
    }
    out.write(reinterpret_cast<const char*>(block.bytes().data()), static_cast<std::streamsize>(block.bytes().size()));
    written += block.bytes().size();
  }
  return written;
}

}  // namespace norvala::bench
