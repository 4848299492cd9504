#include "demo_pass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <span>
#include <string>

#include "decoders/packet_layouts.h"
#include "decoders/packet_ids.h"
#include "demo_random.h"
#include "images/cam_decoder.h"
#include "kiss/kiss_writer.h"

namespace norvala::demo {

namespace {

constexpr double kPi = std::numbers::pi;

// --- Frames ---------------------------------------------------------------------

// One frame: KISS command byte 0, an AX.25 UI header at 2..17 (to "CQ", from
// "NORVL1", control 03, PID F0), the identifiers from 18 on, the packet, and
// a last byte that closes the frame.
FrameBytes DemoFrame(std::span<const std::uint8_t> ids, std::size_t length) {
  FrameBytes f(length);
  const auto address = [&](int at, const char* call, std::uint8_t ssid) {
    for (int i = 0; i < 6; ++i) f.Set(at + i, static_cast<std::uint8_t>(call[i] << 1));
    f.Set(at + 6, ssid);
  };
  address(2, "CQ    ", 0x60);
  address(9, "NORVL1", 0x61);
  f.Set(16, 0x03).Set(17, 0xF0);
  f.Put(18, ids);
  return f;
}

// The closing byte: XOR of the bytes from position 2 on.
std::vector<std::uint8_t> Finish(FrameBytes& f) {
  std::vector<std::uint8_t>& bytes = f.bytes();
  std::uint8_t x = 0;
  for (std::size_t i = 1; i + 1 < bytes.size(); ++i) x ^= bytes[i];
  bytes.back() = x;
  return bytes;
}

// Writes a raw reading where a layout row reads it, as its reader reads it;
// a 16-bit reading beyond its range is written as the nearest it can hold.
void PutRaw(FrameBytes& f, const FieldRow& row, long raw) {
  switch (row.reader) {
    case FieldReader::U8: f.Set(row.position, static_cast<std::uint8_t>(raw)); break;
    case FieldReader::S8: f.S8(row.position, static_cast<std::int8_t>(raw)); break;
    case FieldReader::S16LE:
    case FieldReader::S16LETimes1000:
      f.S16LE(row.position, static_cast<std::int16_t>(std::clamp(raw, -32768L, 32767L)));
      break;
    case FieldReader::U16LE: f.U16LE(row.position, static_cast<std::uint16_t>(raw)); break;
    case FieldReader::U32LE: f.U32LE(row.position, static_cast<std::uint32_t>(raw)); break;
    case FieldReader::U32BE: f.U32BE(row.position, static_cast<std::uint32_t>(raw)); break;
  }
}

// Raw readings by slot, from `first` on, written through a layout.
void PutLayout(FrameBytes& f, std::span<const FieldRow> layout, std::span<const long> raws, int first) {
  for (const FieldRow& row : layout) PutRaw(f, row, raws[static_cast<std::size_t>(row.slot - first)]);
}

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

// The two status words as the EPS sends them.
long EpsStatusWord(int slot, double s) {
  if (slot == 49) return 0x00B4;
  return s < 300 ? 0x0C21 : 0x0C23;
}

std::vector<std::uint8_t> EpsFrame(double s, Rng& rng) {
  FrameBytes f = DemoFrame(kEpsIds, 144);
  for (const FieldRow& row : EpsPacketLayout) {
    // Readings are physical values calibrated back to raw; the status words
    // are sent as they are.
    const bool calibrated = row.slot <= 48;
    PutRaw(f, row, calibrated ? std::lround((EpsValue(row.slot, s, rng) - row.offset) / row.gain) : EpsStatusWord(row.slot, s));
  }
  // COM readings carried in the EPS packet: two readings and the temperature in quarter degrees.
  const std::array<long, 3> com{42, std::lround(149 + 3 * rng.Gauss()), std::lround((21 + 3 * s / kPassSeconds) * 4)};
  for (std::size_t i = 0; i < com.size(); ++i) PutRaw(f, ComInEpsLayout[i], com[i]);
  // The on-board clock runs 3 s behind the ground's; its fields in text order.
  const long obc = kStartCs / 100 + static_cast<long>(s) - 3;
  const std::array<long, 6> clock{kYear, kMonth, kDay, obc / 3600, obc / 60 % 60, obc % 60};
  for (std::size_t i = 0; i < clock.size(); ++i) {
    f.Set(EpsClockLayout[i].position, static_cast<std::uint8_t>(clock[i] - EpsClockLayout[i].add));
  }
  return Finish(f);
}

struct ComCounters {
  std::uint32_t toGround = 183'402;
  std::uint32_t fromGround = 9'411;
  std::uint32_t dropped = 57;
};

std::vector<std::uint8_t> ComFrame(double s, Rng& rng, ComCounters& n, int framesSoFar) {
  FrameBytes f = DemoFrame(kComIds, 47);
  const double elevation = std::sin(kPi * s / kPassSeconds);  // rises and sets
  std::array<long, kComLast - kComFirst + 1> raws{};
  raws[51 - kComFirst] = 137;                                                  // boot count
  raws[52 - kComFirst] = std::lround(478 + 6 * rng.Gauss());                   // power forward
  raws[53 - kComFirst] = std::lround(23 + 2 * rng.Gauss());                    // power reflected
  raws[54 - kComFirst] = std::lround(-112 + 30 * elevation + 2 * rng.Gauss());  // RSSI
  raws[55 - kComFirst] = std::lround(21 + 3 * s / kPassSeconds);               // temperature
  n.toGround = 183'402 + static_cast<std::uint32_t>(framesSoFar);
  n.fromGround += rng.Unit() < 0.3 ? 1 : 0;
  n.dropped += rng.Unit() < 0.1 ? 1 : 0;
  raws[56 - kComFirst] = n.toGround;
  raws[57 - kComFirst] = n.fromGround;
  raws[58 - kComFirst] = n.dropped;
  PutLayout(f, ComPacketLayout, raws, kComFirst);
  return Finish(f);
}

std::vector<std::uint8_t> Com2Frame() {
  FrameBytes f = DemoFrame(kCom2Ids, 26);
  return Finish(f);
}

std::vector<std::uint8_t> CdhsFrame(double s, Rng& rng) {
  FrameBytes f = DemoFrame(kCdhsIds, 86);
  const auto t = static_cast<std::uint32_t>(s);
  std::array<long, kCdhsLast - kCdhsFirst + 1> raws{};
  const auto raw = [&](int slot) -> long& { return raws[static_cast<std::size_t>(slot - kCdhsFirst)]; };
  raw(59) = 4'817'263 + t;           // uptime in seconds
  raw(60) = 0x00010604;              // firmware 1.6.4
  raw(61) = 12;                      // resets
  raw(62) = s < 350 ? 3 : 4;         // errors
  for (int slot = 63; slot <= 66; ++slot) raw(slot) = raw(slot - 4);  // the same words again
  raw(67) = 19 + (s > 400 ? 1 : 0);  // external RTC temperature
  raw(68) = 2'104'330 + 52 * t;      // SPI1 transactions
  raw(69) = 884'120 + 17 * t;        // SPI2
  raw(70) = 35'002 + t / 4;          // SPI3
  raw(71) = 0;
  raw(72) = 2;
  raw(73) = 0;
  raw(74) = 9'912'554 + 140 * t;     // I2C1
  raw(75) = 3'301'870 + 48 * t;      // I2C2
  raw(76) = 1 + (rng.Unit() < 0.05 ? 1 : 0);
  raw(77) = 0;
  PutLayout(f, CdhsPacketLayout, raws, kCdhsFirst);
  return Finish(f);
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
std::vector<std::uint8_t> AdcsFrame(const PacketIdentifiers& ids, std::size_t length, std::span<const FieldRow> layout,
                                    double s, Rng& rng) {
  FrameBytes f = DemoFrame(ids, length);
  // Slots 78 to 97: two temperatures, four gyros and two magnetometers; 98
  // the time; then the 24 sun sensors. A kind writes the slots it carries.
  std::array<long, kSunLast - kAdcsFirst + 1> raws{};
  const auto sun = SunSensors(s, rng);
  std::copy(sun.begin(), sun.end(), raws.begin() + (kSunFirst - kAdcsFirst));
  std::array<int, 12> gyros{};
  std::array<int, 6> magn{};
  AdcsMotion(s, rng, gyros, magn);
  raws[0] = std::lround(18 + 2 * s / kPassSeconds);
  raws[1] = std::lround(21 + 2 * s / kPassSeconds);
  std::copy(gyros.begin(), gyros.end(), raws.begin() + 2);
  std::copy(magn.begin(), magn.end(), raws.begin() + 14);
  raws[kAdcsLast - kAdcsFirst] = kAdcsEpoch + static_cast<std::uint32_t>(s);
  PutLayout(f, layout, raws, kAdcsFirst);
  return Finish(f);
}

// A telemetry request: frame 02 06 00 nn, command 02 21 00 tt.
std::vector<std::uint8_t> TlmFrame(std::uint8_t request, std::uint8_t table) {
  FrameBytes f = DemoFrame(std::array<std::uint8_t, 8>{0x02, 0x06, 0x00, request, 0x02, 0x21, 0x00, table}, 26);
  return Finish(f);
}

constexpr int kChunkPixels = 160;
constexpr int kChunksPerPicture = kPictureWidth * kPictureHeight / kChunkPixels;  // 1920

std::vector<std::uint8_t> CamFrame(int slot, int chunk, const std::vector<std::uint16_t>& picture) {
  FrameBytes f = DemoFrame(std::array<std::uint8_t, 8>{0x05, 0x06, 0x00, 0xD8, 0x00, 0x00, 0x00, 0x00}, 235);
  const int base = chunk * kChunkPixels;
  const std::span<const std::uint16_t, kChunkPixels> pixels(picture.data() + base, kChunkPixels);
  // address = pixel index * 1.25
  PutCamChunk(f, static_cast<std::uint8_t>(slot), static_cast<std::uint32_t>(base) * 5 / 4, 200, PackCamGroups(pixels));
  return Finish(f);
}

struct Event {
  long cs;    // centiseconds into the pass
  int order;  // ties keep the order of planning
  enum Kind { Stamp, Eps, Com, Com2, Cdhs, AdcsA, AdcsB, Tlm, Cam } kind;
  int a = 0;  // slot (Cam) or request number (Tlm)
  int b = 0;  // chunk (Cam) or table (Tlm)
};

}  // namespace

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
