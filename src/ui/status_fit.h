#pragma once
// What the status line's link-health part shows in the room it has: the
// same figures in shorter and shorter forms, so that the part gives up
// detail before it would be cut mid-word. Without Qt: the room is measured
// by a callback.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace norvala {

struct HealthFigures {
  std::uint64_t frames = 0;
  double framesPerSecond = 0;
  std::optional<std::string> lastAgo;  // "3 s"; none before the first frame
  std::int64_t eps = 0;
  std::int64_t com = 0;
  std::int64_t cdhs = 0;
  std::int64_t adcs = 0;
  std::uint64_t looseBytes = 0;
};

// Most detail first: the per-kind counts go first, then the bytes not
// framed, then the last frame's age, then the rate.
inline std::vector<std::string> HealthForms(const HealthFigures& f) {
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.1f", f.framesPerSecond);
  const std::string frames = "frames: " + std::to_string(f.frames);
  const std::string withRate = frames + ", " + rate + "/s";
  const std::string withAge = f.lastAgo ? withRate + ", last: " + *f.lastAgo + " ago" : withRate;
  const std::string loose = " | not framed: " + std::to_string(f.looseBytes) + " B";
  const std::string kinds = " | EPS " + std::to_string(f.eps) + " COM " + std::to_string(f.com) + " CDHS " +
                            std::to_string(f.cdhs) + " ADCS " + std::to_string(f.adcs);
  std::vector<std::string> forms{withAge + kinds + loose, withAge + loose, withAge};
  if (f.lastAgo) forms.push_back(withRate);
  forms.push_back(frames);
  return forms;
}

// The index of the first of `forms` (most detail first) no wider than
// `room`; the last when none fits.
inline std::size_t LongestFitting(const std::vector<std::string>& forms, int room,
                                  const std::function<int(const std::string&)>& width) {
  for (std::size_t i = 0; i < forms.size(); ++i) {
    if (width(forms[i]) <= room) return i;
  }
  return forms.empty() ? 0 : forms.size() - 1;
}

}  // namespace norvala
