#include "demo_pictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "demo_random.h"

namespace norvala::demo {

namespace {

constexpr double kPi = std::numbers::pi;

// A fixed pseudo-random number in [0, 1) for a lattice point.
double Lattice(int x, int y, std::uint64_t seed) {
  const std::uint64_t h = SplitMix(seed ^ SplitMix(static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32 |
                                                   static_cast<std::uint32_t>(y)));
  return static_cast<double>(h >> 11) * 0x1.0p-53;
}

double ValueNoise(double x, double y, std::uint64_t seed) {
  const double fx = std::floor(x);
  const double fy = std::floor(y);
  const int ix = static_cast<int>(fx);
  const int iy = static_cast<int>(fy);
  const auto smooth = [](double t) { return t * t * (3 - 2 * t); };
  const double tx = smooth(x - fx);
  const double ty = smooth(y - fy);
  const double a = Lattice(ix, iy, seed) + (Lattice(ix + 1, iy, seed) - Lattice(ix, iy, seed)) * tx;
  const double b = Lattice(ix, iy + 1, seed) + (Lattice(ix + 1, iy + 1, seed) - Lattice(ix, iy + 1, seed)) * tx;
  return a + (b - a) * ty;
}

// Fractal noise in [0, 1).
double Fbm(double x, double y, std::uint64_t seed, int octaves) {
  double sum = 0;
  double amp = 1;
  double norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * ValueNoise(x, y, seed + static_cast<std::uint64_t>(o) * 977);
    norm += amp;
    amp *= 0.5;
    x *= 2.03;
    y *= 2.03;
  }
  return sum / norm;
}

// Sensor noise of a pixel, in [-1, 1).
double PixelNoise(int slot, int row, int col) {
  return 2 * Lattice(col, row, 0xC0FFEEull + static_cast<std::uint64_t>(slot)) - 1;
}

std::uint16_t ToPixel(double v) {
  return static_cast<std::uint16_t>(std::clamp(static_cast<int>(std::lround(v)), kBlackLevel, 1023));
}

// --- Pictures -------------------------------------------------------------------

// Seen from orbit: the curved horizon, clouds over sea and land, the bright
// band of the atmosphere, black space, and an antenna across a corner.
std::vector<std::uint16_t> EarthLimb() {
  std::vector<std::uint16_t> px(static_cast<std::size_t>(kPictureWidth) * kPictureHeight);
  const double cx = 700;
  const double cy = 2100;
  const double radius = 1900;
  for (int r = 0; r < kPictureHeight; ++r) {
    for (int c = 0; c < kPictureWidth; ++c) {
      const double dx = c - cx;
      const double dy = r - cy;
      const double d = std::sqrt(dx * dx + dy * dy) - radius;  // < 0 on Earth
      double v;
      if (d < 0) {
        // Ground coordinates: along the horizon, and a depth that grows
        // slowly near the limb, as the view there is foreshortened.
        const double u = std::atan2(dx, -dy) * radius;
        const double depth = std::sqrt(-d) * 14;
        const double land = Fbm(u / 160, depth / 90, 11, 5);
        const double cloud = Fbm(u / 70 + depth / 400, depth / 28, 23, 6);
        v = land > 0.56 ? 360 + 180 * (land - 0.56) + 40 * Fbm(u / 20, depth / 12, 31, 3) : 230 + 60 * land;
        const double cover = std::clamp((cloud - 0.47) * 4.0, 0.0, 1.0);
        v = v * (1 - cover) + (780 + 200 * Fbm(u / 15, depth / 9, 41, 3)) * cover;
        // Haze over the last few kilometres before the limb.
        const double haze = std::exp(d / 25);
        v = v * (1 - 0.6 * haze) + 640 * 0.6 * haze;
      } else {
        v = kBlackLevel + 2 + 680 * std::exp(-d / 5) + 260 * std::exp(-d / 16);
      }
      // An antenna of the satellite, out of focus, across the top left corner.
      const double along = (c * 0.94 + r * 0.34);
      const double across = std::abs(-c * 0.34 + r * 0.94 - 38);
      if (along < 190 && across < 4) v = 420 + 160 * std::cos(across / 4 * kPi / 2) - along * 0.6;
      v += 3 * PixelNoise(1, r, c);
      px[static_cast<std::size_t>(r) * kPictureWidth + static_cast<std::size_t>(c)] = ToPixel(v);
    }
  }
  return px;
}

// 5 x 7 glyphs, one row of five bits per entry, most significant bit left.
struct Glyph {
  char ch;
  std::array<std::uint8_t, 7> rows;
};
constexpr std::array<Glyph, 16> kFont{{
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}}, {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {' ', {0, 0, 0, 0, 0, 0, 0}},
}};

bool GlyphPixel(char ch, int x, int y) {
  for (const auto& g : kFont) {
    if (g.ch == ch) return (g.rows[static_cast<std::size_t>(y)] >> (4 - x)) & 1;
  }
  return false;
}

// A camera test chart: grey wedge, resolution bars, checkerboard, ramp,
// circle and cross, corner marks and a title.
std::vector<std::uint16_t> TestChart() {
  std::vector<std::uint16_t> px(static_cast<std::size_t>(kPictureWidth) * kPictureHeight);
  const std::string title = "NORVALA-1 CAM TEST CHART";
  const int scale = 3;
  const int titleWidth = static_cast<int>(title.size()) * 6 * scale - scale;
  const int titleX = (kPictureWidth - titleWidth) / 2;
  const int titleY = 432;
  for (int r = 0; r < kPictureHeight; ++r) {
    for (int c = 0; c < kPictureWidth; ++c) {
      double v = 470;
      // Eleven-step grey wedge across the top.
      if (r >= 24 && r < 84 && c >= 24 && c < 616) v = 16 + 99.2 * ((c - 24) / 54);
      // Resolution bars, left: groups of vertical bars ever finer downwards.
      if (c >= 40 && c < 180 && r >= 110 && r < 110 + 6 * 48) {
        const int group = (r - 110) / 48;  // 0..5
        const int width = std::array{12, 8, 6, 4, 3, 2}[static_cast<std::size_t>(group)];
        if ((r - 110) % 48 < 40) v = ((c - 40) / width) % 2 == 0 ? 980 : 40;
      }
      // Checkerboard, right.
      if (c >= 470 && c < 614 && r >= 110 && r < 254) v = (((c - 470) / 18) + ((r - 110) / 18)) % 2 == 0 ? 960 : 60;
      // Smooth ramp under it.
      if (c >= 470 && c < 614 && r >= 280 && r < 400) v = 20 + (c - 470) * 7.0;
      // Circle and cross in the middle.
      const double dx = c - 320;
      const double dy = r - 255;
      const double rad = std::sqrt(dx * dx + dy * dy);
      if (std::abs(rad - 120) < 3) v = 1000;
      if (rad < 110 && (std::abs(dx) < 1.5 || std::abs(dy) < 1.5)) v = 1000;
      if (rad < 60) v = 470 + 420 * std::cos(std::atan2(dy, dx) * 12) * (rad > 8 ? 1 : 0);
      // Corner marks.
      const int cx = c < 320 ? c : kPictureWidth - 1 - c;
      const int cy = r < 240 ? r : kPictureHeight - 1 - r;
      if ((cx < 4 || cy < 4) && cx < 40 && cy < 40) v = 1010;
      // Title.
      if (r >= titleY && r < titleY + 7 * scale && c >= titleX && c < titleX + titleWidth) {
        const int gx = (c - titleX) / scale;
        const std::size_t index = static_cast<std::size_t>(gx / 6);
        if (gx % 6 < 5 && index < title.size() && GlyphPixel(title[index], gx % 6, (r - titleY) / scale)) v = 1000;
      }
      v += 4 * PixelNoise(2, r, c);
      px[static_cast<std::size_t>(r) * kPictureWidth + static_cast<std::size_t>(c)] = ToPixel(v);
    }
  }
  return px;
}

// A star field: hundreds of faint stars, a faint band of the Milky Way, a
// few bright stars with spikes and the seven bright stars of Orion.
std::vector<std::uint16_t> StarField() {
  std::vector<double> sky(static_cast<std::size_t>(kPictureWidth) * kPictureHeight);
  for (int r = 0; r < kPictureHeight; ++r) {
    for (int c = 0; c < kPictureWidth; ++c) {
      // The band runs diagonally; its glow is patchy.
      const double across = (c * 0.6 - r * 0.8 + 40) / 70;
      const double band = std::exp(-across * across) * (25 + 55 * Fbm(c / 40.0, r / 40.0, 77, 5));
      sky[static_cast<std::size_t>(r) * kPictureWidth + static_cast<std::size_t>(c)] = kBlackLevel + 4 + band;
    }
  }
  const auto addStar = [&](double x, double y, double peak, double sigma, bool spikes) {
    const int reach = static_cast<int>(std::ceil(sigma * 4)) + (spikes ? 30 : 0);
    for (int r = std::max(0, static_cast<int>(y) - reach); r <= std::min(kPictureHeight - 1, static_cast<int>(y) + reach); ++r) {
      for (int c = std::max(0, static_cast<int>(x) - reach); c <= std::min(kPictureWidth - 1, static_cast<int>(x) + reach);
           ++c) {
        const double dx = c - x;
        const double dy = r - y;
        double add = peak * std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma));
        if (spikes) {
          const double spike = std::exp(-std::min(std::abs(dx), std::abs(dy)) * 1.5) *
                               std::exp(-std::max(std::abs(dx), std::abs(dy)) / 12);
          add += peak * 0.5 * spike;
        }
        sky[static_cast<std::size_t>(r) * kPictureWidth + static_cast<std::size_t>(c)] += add;
      }
    }
  };
  Rng rng(0x5EED5);
  for (int i = 0; i < 700; ++i) {
    const double x = rng.Range(0, kPictureWidth);
    const double y = rng.Range(0, kPictureHeight);
    // Many faint stars, few bright ones.
    const double peak = 30 + 700 * std::pow(rng.Unit(), 6);
    addStar(x, y, peak, 0.7 + peak / 900, false);
  }
  // Orion: shoulders, belt, knees; then a few other bright stars.
  const std::array<std::array<double, 3>, 7> orion{{
      {262, 118, 1000}, {370, 132, 820}, {296, 236, 900}, {318, 246, 900}, {340, 256, 900}, {252, 362, 780},
      {384, 352, 1000},
  }};
  for (const auto& s : orion) addStar(s[0], s[1], s[2], 1.9, true);
  addStar(88, 60, 950, 1.8, true);
  addStar(560, 410, 900, 1.7, true);
  addStar(530, 96, 700, 1.5, false);
  // A small fuzzy nebula below the belt.
  for (int r = 280; r < 330; ++r) {
    for (int c = 290; c < 350; ++c) {
      const double dx = (c - 320) / 14.0;
      const double dy = (r - 302) / 9.0;
      sky[static_cast<std::size_t>(r) * kPictureWidth + static_cast<std::size_t>(c)] +=
          140 * std::exp(-(dx * dx + dy * dy)) * (0.6 + 0.8 * Fbm(c / 6.0, r / 6.0, 91, 3));
    }
  }
  std::vector<std::uint16_t> px(sky.size());
  for (int r = 0; r < kPictureHeight; ++r) {
    for (int c = 0; c < kPictureWidth; ++c) {
      const std::size_t i = static_cast<std::size_t>(r) * kPictureWidth + static_cast<std::size_t>(c);
      px[i] = ToPixel(sky[i] + 3 * PixelNoise(3, r, c));
    }
  }
  return px;
}

}  // namespace

std::vector<std::uint16_t> DemoPicture(int slot) {
  switch (slot) {
    case 1: return EarthLimb();
    case 2: return TestChart();
    case 3: return StarField();
    default: return std::vector<std::uint16_t>(static_cast<std::size_t>(kPictureWidth) * kPictureHeight, kBlackLevel);
  }
}

}  // namespace norvala::demo
