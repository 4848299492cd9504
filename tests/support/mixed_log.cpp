/*
 * Generates a large, repeatable KISS log. In each ten frames, seven are housekeeping packets and
 * three are camera chunks, and every twenty frames are preceded by a UTC stamp. Frame bytes from
 * position 26 on come from a fixed-seed generator. The log is built and written in blocks of 1000
 * frames.
 */
#include "support/mixed_log.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include "support/kiss_log_builder.h"

namespace norvala::test {

namespace {

FrameBytes MixedFrame(std::uint32_t frameNo) {
  switch (frameNo % 10) {
    case 0: return EpsFrame();
    case 1: return ComFrame();
    case 2: return CdhsFrame();
    case 3: return AdcsAFrame();
    case 4: return AdcsBFrame();
    case 5: return TlmFrame();
    case 6: return Com2Frame();
    // This branch handles frame numbers ending in 7, 8 or 9; for example, frame 7 goes to slot 2
    // at address 1400.
    default: return CamFrame(static_cast<std::uint8_t>(1 + frameNo % 3), (frameNo * 200u) % 384000u);
  }
}

}  // namespace

std::uint64_t WriteMixedLog(const std::filesystem::path& path, std::uint64_t bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // The fixed seed makes every call with the same size write the same bytes.
  std::mt19937 rng(12345);
  std::uint64_t written = 0;
  std::uint32_t frameNo = 0;
  // Only whole blocks are written, so the log can run past the requested size by up to one block;
  // the returned count is the real size.
  while (written < bytes && out) {
    KissLogBuilder block;
    for (int i = 0; i < 1000; ++i, ++frameNo) {
      if (frameNo % 20 == 0) {
        char stamp[32];
        // The frame number counts hundredths of a second, so frame 6000 is stamped 00:01:00.00.
        std::snprintf(stamp, sizeof stamp, "15-Nov-2014 %02u:%02u:%02u.%02u", (frameNo / 360000) % 24,
                      (frameNo / 6000) % 60, (frameNo / 100) % 60, frameNo % 100);
        block.Utc(stamp);
      }
      FrameBytes f = MixedFrame(frameNo);
      for (std::size_t p = 26; p < f.size(); ++p) f.Set(static_cast<int>(p), static_cast<std::uint8_t>(rng()));
      block.Frame(f);
    }
    out.write(reinterpret_cast<const char*>(block.bytes().data()), static_cast<std::streamsize>(block.bytes().size()));
    written += block.bytes().size();
  }
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
  return written;
}

}  // namespace norvala::test
