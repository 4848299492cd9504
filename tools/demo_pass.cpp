#include "demo_pass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "decoders/adcs_decoders.h"
#include "decoders/com_cdhs_decoders.h"
#include "decoders/eps_decoder.h"
#include "decoders/packet_ids.h"

namespace norvala::demo {

namespace {

constexpr double kPi = std::numbers::pi;

// --- Deterministic randomness ---------------------------------------------------

std::uint64_t SplitMix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() { return state_ = SplitMix(state_); }
  // Uniform in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }
  // Roughly normal, mean 0, deviation 1 (sum of four uniforms).
  double Gauss() { return (Unit() + Unit() + Unit() + Unit() - 2.0) * std::sqrt(3.0); }

 private:
  std::uint64_t state_;
};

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

// --- Frames ---------------------------------------------------------------------

// One frame by 1-based positions: KISS command byte, AX.25 header, packet,
// and a last byte that closes the frame.
class Frame {
 public:
  explicit Frame(std::size_t length) : bytes_(length, 0) {
    // AX.25 UI header at 2..17: to "CQ", from "NORVL1", control 03, PID F0.
    const auto address = [&](int at, const char* call, std::uint8_t ssid) {
      for (int i = 0; i < 6; ++i) Set(at + i, static_cast<std::uint8_t>(call[i] << 1));
      Set(at + 6, ssid);
    };
    address(2, "CQ    ", 0x60);
    address(9, "NORVL1", 0x61);
    Set(16, 0x03).Set(17, 0xF0);
  }
  Frame& Set(int position, std::uint8_t b) {
    bytes_[static_cast<std::size_t>(position - 1)] = b;
    return *this;
  }
  Frame& Ids(const std::array<std::uint8_t, 8>& ids) {
    for (int i = 0; i < 8; ++i) Set(18 + i, ids[static_cast<std::size_t>(i)]);
    return *this;
  }
  Frame& S8(int position, int v) { return Set(position, static_cast<std::uint8_t>(static_cast<std::int8_t>(v))); }
  Frame& S16LE(int position, long v) {
    const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(v, -32768L, 32767L)));
    return Set(position, static_cast<std::uint8_t>(u & 0xFF)).Set(position + 1, static_cast<std::uint8_t>(u >> 8));
  }
  Frame& U16LE(int position, std::uint16_t v) {
    return Set(position, static_cast<std::uint8_t>(v & 0xFF)).Set(position + 1, static_cast<std::uint8_t>(v >> 8));
  }
  Frame& U32LE(int position, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) Set(position + i, static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  Frame& U32BE(int position, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) Set(position + i, static_cast<std::uint8_t>(v >> (8 * (3 - i))));
    return *this;
  }
  // The closing byte: XOR of the bytes from position 2 on.
  std::vector<std::uint8_t> Finish() {
    std::uint8_t x = 0;
    for (std::size_t i = 1; i + 1 < bytes_.size(); ++i) x ^= bytes_[i];
    bytes_.back() = x;
    return bytes_;
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

// --- The pass -------------------------------------------------------------------

constexpr int kPassSeconds = 600;
// Start of the pass: 14-Mar-2024 09:41:07.00 UTC, in centiseconds of the day.
constexpr long kStartCs = ((9L * 60 + 41) * 60 + 7) * 100;
constexpr int kDay = 14;
constexpr int kMonth = 3;
constexpr int kYear = 2024;

// "DD-Mon-YYYY HH:MM:SS.cc": 23 characters, so HH:MM are characters 13 to 17.
std::string TimeStamp(long cs) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const long t = kStartCs + cs;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d-%s-%04d %02ld:%02ld:%02ld.%02ld", kDay, kMonths[kMonth - 1], kYear, t / 360000,
                t / 6000 % 60, t / 100 % 60, t % 100);
  return buf;
}

// The satellite's spin: about 42 s a turn.
double SpinAngle(double seconds) { return 2 * kPi * seconds / 42.0 + 0.7; }

// Physical EPS readings at a moment of the pass, slot 1..48 (volts, mA, degrees C).
double EpsValue(int slot, double s, Rng& rng) {
  const double phase = SpinAngle(s);
  const double progress = s / kPassSeconds;  // 0 .. 1
  const double slow = std::sin(2 * kPi * s / 300);
  const auto lit = [&](double offset) { return std::max(0.0, std::cos(phase + offset)); };
  const auto volts = [&](double v, double drift) { return v + drift * progress + v * 0.002 * rng.Gauss(); };
  const auto milliamps = [&](double i) { return i * (1 + 0.03 * rng.Gauss()); };
  switch (slot) {
    case 1: return volts(7.58, 0.09) + 0.01 * slow;
    case 2: return volts(8.31, 0.06);
    case 3: return volts(3.30, 0);
    case 4: return volts(3.31, 0);
    case 5: return milliamps(118 + 4 * slow);
    case 6: return milliamps(96);
    case 7: return volts(5.02, 0);
    case 8: return milliamps(64);
    case 9: return milliamps(47);
    case 10: return volts(12.05, -0.03);
    case 11: return milliamps(31);
    case 12: return milliamps(26);
    case 13: return volts(7.9, 0.05) + 0.15 * lit(0);
    case 14: return milliamps(170 + 130 * lit(0));
    case 15: return milliamps(160 + 120 * lit(kPi / 2));
    case 16: return volts(7.57, 0.08);
    case 17: return milliamps(150 + 40 * progress);
    case 18: return milliamps(85);
    case 19: return 12.0 + 4.5 * progress + 0.3 * rng.Gauss();
    case 20: return volts(7.56, 0.08);
    case 21: return milliamps(145 + 35 * progress);
    case 22: return milliamps(80);
    case 23: return 11.0 + 4.0 * progress + 0.3 * rng.Gauss();
    case 24: return milliamps(110 + 180 * lit(0));
    case 25: return milliamps(105 + 170 * lit(2 * kPi / 3));
    case 26: return milliamps(112 + 175 * lit(-2 * kPi / 3));
    case 27: return volts(5.01, 0);
    case 28: return milliamps(42);
    case 29: return volts(3.30, 0);
    case 30: return milliamps(85);
    case 31: return volts(3.29, 0);
    case 32: return milliamps(58);
    case 33: return volts(3.31, 0);
    case 34: return milliamps(54);
    case 35: return volts(3.30, 0);
    case 36: return milliamps(21);
    case 37: return volts(3.30, 0);
    case 38: return milliamps(92);
    case 39: return volts(5.00, 0);
    case 40: return milliamps(255 + 10 * slow);
    case 41: return volts(3.30, 0);
    case 42: return milliamps(14);
    case 43: return volts(5.01, 0);
    case 44: return milliamps(33);
    case 45: return milliamps(41);
    case 46: return 22 * std::sin(phase) + rng.Gauss();
    case 47: return 22 * std::cos(phase) + rng.Gauss();
    default: return 8 + rng.Gauss();
  }
}

std::vector<std::uint8_t> EpsFrame(double s, Rng& rng) {
  Frame f(144);
  f.Ids(kEpsIds);
  for (const auto& cal : EpsCalibrationTable) {
    const double value = EpsValue(cal.slot, s, rng);
    f.S16LE(cal.Position(), std::lround((value - cal.offset) / cal.Gain()));
  }
  // COM readings carried in the EPS packet: two readings and the temperature in quarter degrees.
  f.S16LE(kComInEpsSlot51Position, 42).S16LE(kComInEpsSlot52Position, std::lround(149 + 3 * rng.Gauss()));
  f.S8(kComInEpsTempPosition, static_cast<int>(std::lround((21 + 3 * s / kPassSeconds) * 4)));
  f.U16LE(kEpsSlot49Position, 0x00B4).U16LE(kEpsSlot50Position, static_cast<std::uint16_t>(s < 300 ? 0x0C21 : 0x0C23));
  // The on-board clock runs 3 s behind the ground's.
  const long obc = kStartCs / 100 + static_cast<long>(s) - 3;
  const int clock = kEpsClockSeconds;
  f.Set(clock, static_cast<std::uint8_t>(obc % 60)).Set(clock + 1, static_cast<std::uint8_t>(obc / 60 % 60));
  f.Set(clock + 2, static_cast<std::uint8_t>(obc / 3600)).Set(clock + 3, kDay).Set(clock + 4, kMonth).Set(clock + 5, kYear - 2000);
  return f.Finish();
}

struct ComCounters {
  std::uint32_t toGround = 183'402;
  std::uint32_t fromGround = 9'411;
  std::uint32_t dropped = 57;
};

std::vector<std::uint8_t> ComFrame(double s, Rng& rng, ComCounters& n, int framesSoFar) {
  Frame f(47);
  f.Ids(kComIds);
  const double elevation = std::sin(kPi * s / kPassSeconds);  // rises and sets
  f.S16LE(26, 137);
  f.S16LE(28, std::lround(478 + 6 * rng.Gauss()));
  f.S16LE(30, std::lround(23 + 2 * rng.Gauss()));
  f.S8(32, static_cast<int>(std::lround(-112 + 30 * elevation + 2 * rng.Gauss())));
  f.S8(34, static_cast<int>(std::lround(21 + 3 * s / kPassSeconds)));
  n.toGround = 183'402 + static_cast<std::uint32_t>(framesSoFar);
  n.fromGround += rng.Unit() < 0.3 ? 1 : 0;
  n.dropped += rng.Unit() < 0.1 ? 1 : 0;
  f.U32LE(35, n.toGround).U32LE(39, n.fromGround).U32LE(43, n.dropped);
  return f.Finish();
}

std::vector<std::uint8_t> Com2Frame() {
  Frame f(26);
  f.Ids(kCom2Ids);
  return f.Finish();
}

std::vector<std::uint8_t> CdhsFrame(double s, Rng& rng) {
  Frame f(86);
  f.Ids(kCdhsIds);
  const auto t = static_cast<std::uint32_t>(s);
  f.U32LE(26, 4'817'263 + t);             // uptime in seconds
  f.U32LE(30, 0x00010604);                // firmware 1.6.4
  f.U32LE(34, 12);                        // resets
  f.U32LE(38, s < 350 ? 3 : 4);           // errors
  f.U32LE(42, 19 + (s > 400 ? 1 : 0));    // external RTC temperature
  f.U32LE(46, 2'104'330 + 52 * t);        // SPI1 transactions
  f.U32LE(50, 884'120 + 17 * t);          // SPI2
  f.U32LE(54, 35'002 + t / 4);            // SPI3
  f.U32LE(58, 0);
  f.U32LE(62, 2);
  f.U32LE(66, 0);
  f.U32LE(70, 9'912'554 + 140 * t);       // I2C1
  f.U32LE(74, 3'301'870 + 48 * t);        // I2C2
  f.U32LE(78, 1 + (rng.Unit() < 0.05 ? 1 : 0));
  f.U32LE(82, 0);
  return f.Finish();
}

// Sun sensors: four on each of six faces (+X, +Y, -X, -Y, +Z, -Z). The sun
// lies 20 degrees above the spin plane; -Z also sees the Earth's glow.
std::array<int, 24> SunSensors(double s, Rng& rng) {
  const double phase = SpinAngle(s);
  const double elev = 20 * kPi / 180;
  const std::array<double, 3> sun{std::cos(elev) * std::cos(phase), -std::cos(elev) * std::sin(phase), std::sin(elev)};
  const std::array<std::array<double, 3>, 6> normals{{{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}};
  std::array<int, 24> out{};
  for (std::size_t face = 0; face < 6; ++face) {
    const auto& n = normals[face];
    const double light = std::max(0.0, sun[0] * n[0] + sun[1] * n[1] + sun[2] * n[2]);
    const double albedo = face == 5 ? 180 + 40 * std::sin(kPi * s / kPassSeconds) : 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const double cellGain = 1.0 + 0.04 * static_cast<double>(k) - 0.05;
      out[face * 4 + k] = static_cast<int>(std::lround(14 + 3100 * cellGain * light + albedo + 4 * rng.Gauss()));
    }
  }
  return out;
}

// Gyros (whole degrees per second) and magnetometers (tens of nT) as the satellite spins.
void AdcsMotion(double s, Rng& rng, std::array<int, 12>& gyros, std::array<int, 6>& magn) {
  const double phase = SpinAngle(s);
  for (std::size_t g = 0; g < 4; ++g) {
    gyros[3 * g] = static_cast<int>(std::lround(0.3 + 0.6 * rng.Gauss()));
    gyros[3 * g + 1] = static_cast<int>(std::lround(-0.2 + 0.6 * rng.Gauss()));
    gyros[3 * g + 2] = static_cast<int>(std::lround(8.6 + 0.6 * rng.Gauss()));
  }
  const double bz = 2100 + 900 * s / kPassSeconds;
  for (std::size_t m = 0; m < 2; ++m) {
    const double skew = 0.08 * static_cast<double>(m);
    magn[3 * m] = static_cast<int>(std::lround(3200 * std::cos(phase + skew) + 15 * rng.Gauss()));
    magn[3 * m + 1] = static_cast<int>(std::lround(-3200 * std::sin(phase + skew) + 15 * rng.Gauss()));
    magn[3 * m + 2] = static_cast<int>(std::lround(bz + 15 * rng.Gauss()));
  }
}

constexpr std::uint32_t kAdcsEpoch = 763'700'000;  // ADCS seconds at the start of the pass

// An ADCS packet of either kind, its fields placed by the decoders' own layout.
std::vector<std::uint8_t> AdcsFrame(const PacketIdentifiers& ids, std::size_t length, const AdcsLayout& layout,
                                    double s, Rng& rng) {
  Frame f(length);
  f.Ids(ids);
  f.U32BE(26, kAdcsEpoch + static_cast<std::uint32_t>(s));
  const auto sun = SunSensors(s, rng);
  for (int i = 0; i < 24; ++i) f.S16LE(layout.sunFirst + 2 * i, sun[static_cast<std::size_t>(i)]);
  std::array<int, 12> gyros{};
  std::array<int, 6> magn{};
  AdcsMotion(s, rng, gyros, magn);
  // Slots 78 to 97: two temperatures, four gyros and two magnetometers.
  std::array<long, 20> values{std::lround(18 + 2 * s / kPassSeconds), std::lround(21 + 2 * s / kPassSeconds)};
  std::copy(gyros.begin(), gyros.end(), values.begin() + 2);
  std::copy(magn.begin(), magn.end(), values.begin() + 14);
  for (const FieldRow& row : layout.slots) {
    // Slot 98 is the time written above; a kind without a slot gives it no position.
    if (row.slot == kAdcsLast || row.position == 0) continue;
    f.S16LE(row.position, values[static_cast<std::size_t>(row.slot - kAdcsFirst)]);
  }
  return f.Finish();
}

// A telemetry request: frame 02 06 00 nn, command 02 21 00 tt.
std::vector<std::uint8_t> TlmFrame(std::uint8_t request, std::uint8_t table) {
  Frame f(26);
  f.Ids({0x02, 0x06, 0x00, request, 0x02, 0x21, 0x00, table});
  return f.Finish();
}

constexpr int kChunkPixels = 160;
constexpr int kChunksPerPicture = kPictureWidth * kPictureHeight / kChunkPixels;  // 1920

std::vector<std::uint8_t> CamFrame(int slot, int chunk, const std::vector<std::uint16_t>& picture) {
  Frame f(235);
  f.Ids({0x05, 0x06, 0x00, 0xD8, 0x00, 0x00, 0x00, 0x00});
  const int base = chunk * kChunkPixels;
  f.Set(26, static_cast<std::uint8_t>(slot));
  f.U32LE(27, static_cast<std::uint32_t>(base) * 5 / 4);  // address = pixel index * 1.25
  f.U32LE(31, 200);
  for (int g = 0; g < 40; ++g) {
    std::uint64_t bits = 0;
    for (int k = 0; k < 4; ++k) bits = (bits << 10) | (picture[static_cast<std::size_t>(base + 4 * g + k)] & 0x3FFu);
    for (int i = 0; i < 5; ++i) f.Set(35 + 5 * g + i, static_cast<std::uint8_t>(bits >> (8 * (4 - i))));
  }
  return f.Finish();
}

struct Event {
  long cs;    // centiseconds into the pass
  int order;  // ties keep the order of planning
  enum Kind { Stamp, Eps, Com, Com2, Cdhs, AdcsA, AdcsB, Tlm, Cam } kind;
  int a = 0;  // slot (Cam) or request number (Tlm)
  int b = 0;  // chunk (Cam) or table (Tlm)
};

void AppendKissFrame(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& frame) {
  out.push_back(0xC0);
  for (const std::uint8_t b : frame) {
    if (b == 0xC0) {
      out.push_back(0xDB);
      out.push_back(0xDC);
    } else if (b == 0xDB) {
      out.push_back(0xDB);
      out.push_back(0xDD);
    } else {
      out.push_back(b);
    }
  }
  out.push_back(0xC0);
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

std::vector<std::uint8_t> BuildDemoPass(DemoPassStats* stats) {
  DemoPassStats st;
  Rng plan(0xD0E1);
  std::vector<Event> events;
  int order = 0;
  const auto add = [&](long cs, Event::Kind kind, int a = 0, int b = 0) {
    events.push_back({cs, order++, kind, a, b});
  };
  const long end = kPassSeconds * 100L;

  // The ground station stamps the log every 3.5 to 4.5 s.
  for (long cs = 0; cs < end; cs += 350 + static_cast<long>(plan.Next() % 101)) add(cs, Event::Stamp);
  for (long cs = 120; cs < end; cs += 1000) add(cs, Event::Eps);
  for (long cs = 430; cs < end; cs += 2000) add(cs, Event::Com);
  for (long cs = 1530; cs < end; cs += 3000) add(cs, Event::Com2);
  for (long cs = 770; cs < end; cs += 3000) add(cs, Event::Cdhs);
  for (long cs = 260; cs < end; cs += 500) add(cs, Event::AdcsA);
  for (long cs = 510; cs < end; cs += 500) add(cs, Event::AdcsB);
  const std::array<std::array<int, 3>, 4> requests{{{9512, 0x11, 0x01}, {21207, 0x12, 0x03}, {34833, 0x13, 0x02}, {47120, 0x14, 0x01}}};
  for (const auto& r : requests) add(r[0], Event::Tlm, r[1], r[2]);

  // The pictures go down slot by slot. Some chunks are lost; the ground asks
  // again for half of the lost ones at the end of each picture; a few
  // chunks come twice. One fade loses a run of chunks for good.
  std::vector<std::pair<int, int>> chunks;
  for (int slot = 1; slot <= 3; ++slot) {
    std::vector<int> lost;
    for (int c = 0; c < kChunksPerPicture; ++c) {
      const bool fade = slot == 1 && c >= 1230 && c < 1238;
      if (fade || plan.Unit() < 0.015) {
        if (!fade && plan.Unit() < 0.5) {
          lost.push_back(c);
        } else {
          ++st.camMissing;
        }
        continue;
      }
      chunks.emplace_back(slot, c);
      if (plan.Unit() < 0.02) {
        chunks.emplace_back(slot, c);
        ++st.camRepeats;
      }
    }
    for (const int c : lost) chunks.emplace_back(slot, c);
  }
  const long camStart = 4500;
  const long camEnd = 58500;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const long cs = camStart + static_cast<long>((camEnd - camStart) * static_cast<double>(i) / static_cast<double>(chunks.size()));
    add(cs, Event::Cam, chunks[i].first, chunks[i].second);
  }
  std::stable_sort(events.begin(), events.end(), [](const Event& x, const Event& y) {
    return x.cs != y.cs ? x.cs < y.cs : x.order < y.order;
  });

  std::array<std::vector<std::uint16_t>, 4> pictures;
  for (int slot = 1; slot <= 3; ++slot) pictures[static_cast<std::size_t>(slot)] = DemoPicture(slot);

  Rng sensors(0x5E115);
  ComCounters comCounters;
  int dataFrames = 0;
  std::vector<std::uint8_t> out;
  out.reserve(2'000'000);
  for (const Event& e : events) {
    const double s = static_cast<double>(e.cs) / 100.0;
    std::vector<std::uint8_t> frame;
    switch (e.kind) {
      case Event::Stamp: {
        // Command byte 9, the time text, and a line end that is not part of it.
        const std::string text = TimeStamp(e.cs) + " UTC";
        frame.push_back(9);
        frame.insert(frame.end(), text.begin(), text.end());
        frame.push_back(0x0A);
        ++st.timestamps;
        break;
      }
      case Event::Eps: frame = EpsFrame(s, sensors); ++st.eps; break;
      case Event::Com: frame = ComFrame(s, sensors, comCounters, dataFrames); ++st.com; break;
      case Event::Com2: frame = Com2Frame(); ++st.com2; break;
      case Event::Cdhs: frame = CdhsFrame(s, sensors); ++st.cdhs; break;
      case Event::AdcsA: frame = AdcsFrame(kAdcsAIds, 132, AdcsALayout, s, sensors); ++st.adcsA; break;
      case Event::AdcsB: frame = AdcsFrame(kAdcsBIds, 118, AdcsBLayout, s, sensors); ++st.adcsB; break;
      case Event::Tlm:
        frame = TlmFrame(static_cast<std::uint8_t>(e.a), static_cast<std::uint8_t>(e.b));
        ++st.tlm;
        break;
      case Event::Cam:
        frame = CamFrame(e.a, e.b, pictures[static_cast<std::size_t>(e.a)]);
        ++st.camFrames;
        break;
    }
    if (e.kind != Event::Stamp) ++dataFrames;
    AppendKissFrame(out, frame);
  }
  if (stats != nullptr) *stats = st;
  return out;
}

}  // namespace norvala::demo
