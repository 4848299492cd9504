/*
 * Simulates several ground stations hearing one pass. PicturePass builds the satellite's
 * transmissions, and HearPass uses a seeded generator to decide which station hears which.
 * StationLog turns one station's share into a KISS log, with each frame after a stamp that
 * AppendStamp makes at the station's own clock time.
 */
#include "station_logs.h"

#include <algorithm>
#include <random>

#include "images/cam_decoder.h"
#include "images/image_store.h"
#include "kiss/kiss_writer.h"
#include "kiss/time_stamp.h"
#include "kiss_log_builder.h"

namespace norvala::test {

std::vector<std::vector<bool>> HearPass(std::size_t transmissions, const std::vector<Station>& stations,
                                        std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> share(0, 1);
  std::vector<std::vector<bool>> heard(stations.size(), std::vector<bool>(transmissions));
  for (std::size_t t = 0; t < transmissions; ++t) {
    bool any = false;
    for (std::size_t s = 0; s < stations.size(); ++s) {
      // Draws fall in [0, 1), so a loss of 0 hears every transmission and a loss of 1 hears none;
      // draws go station by station, so one seed always gives one result.
      heard[s][t] = share(random) >= stations[s].loss;
      any = any || heard[s][t];
    }
    // This needs at least one station whenever there are transmissions, since the modulo divides
    // by the station count.
    if (!any) heard[random() % stations.size()][t] = true;
  }
  return heard;
}

void AppendStamp(Bytes& log, std::int64_t millis, bool binary) {
  if (!binary) {
    AppendTextStampFrame(log, UtcStampText(static_cast<std::uint64_t>(millis)));
    return;
  }
  AppendKissFrame(log, BinaryStampFrame(static_cast<std::uint64_t>(millis)));
}

Bytes StationLog(const std::vector<Transmission>& pass, const Station& station, const std::vector<bool>& heard) {
  Bytes log;
  for (std::size_t t = 0; t < pass.size(); ++t) {
    if (!heard[t]) continue;
    // Station time is true time plus the station's offset; heard needs one entry for each
    // transmission in the pass.
    AppendStamp(log, pass[t].millis + station.offsetMillis, station.binaryStamps);
    AppendKissFrame(log, pass[t].frame);
  }
  return log;
}

std::vector<Transmission> PicturePass(std::int64_t startMillis, std::size_t repeatEvery,
                                      std::int64_t repeatAfterMillis) {
  std::vector<Transmission> pass;
  std::vector<Transmission> repeats;
  std::int64_t at = startMillis;
  constexpr std::uint32_t kChunks = ImageStore::kPixels / 160;
  for (std::uint32_t chunk = 0; chunk < kChunks; ++chunk) {
    std::array<std::uint16_t, 160> pixels{};
    // Pixel values stay within 10 bits; for example, chunk 2, pixel 5 gives 19.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint16_t>((chunk * 7 + i) & 0x3FF);
    Transmission cam{CamFrameOfPixels(1, chunk * 200, pixels).bytes(), at};
    at += 500;
    // A repeat keeps the chunk's bytes and is due repeatAfterMillis after the first send.
    if (repeatEvery != 0 && chunk % repeatEvery == 0) repeats.push_back({cam.frame, cam.millis + repeatAfterMillis});
    pass.push_back(std::move(cam));
    if (chunk % 10 == 0) {
      // Housekeeping between the chunks, each of its own bytes.
      FrameBytes eps = EpsFrame();
      // Writing the chunk number at position 40 makes each housekeeping frame's bytes different.
      eps.U32LE(40, chunk);
      pass.push_back({eps.bytes(), at});
      at += 500;
    }
  }
  pass.insert(pass.end(), repeats.begin(), repeats.end());
  // The sort is stable, so when two frames share a time, the one inserted earlier, the first send,
  // stays ahead.
  std::stable_sort(pass.begin(), pass.end(), [](const auto& a, const auto& b) { return a.millis < b.millis; });
  return pass;
}

}  // namespace norvala::test
