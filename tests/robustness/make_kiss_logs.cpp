// Writes the logs the robustness work needs, all made by the KISS log builder:
//   make_kiss_logs seeds DIR            seed inputs for every fuzz target, one folder each
//   make_kiss_logs valid FILE MEGABYTES a mixed log of well-formed frames of every kind
//   make_kiss_logs random FILE MEGABYTES bytes from a fixed-seed generator
// Everything is deterministic, so a figure or a finding can be reproduced.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/outbox.h"
#include "support/files.h"
#include "support/kiss_log_builder.h"
#include "support/mixed_log.h"
#include "support/satnogs_export_writer.h"

namespace {

namespace fs = std::filesystem;
using norvala::test::Bytes;
using norvala::test::FrameBytes;
using norvala::test::KissLogBuilder;
namespace t = norvala::test;

// Fills positions from..to with a byte pattern so that decoded values are
// not all zero.
FrameBytes Filled(FrameBytes f, int from, std::uint8_t seed) {
  // Only positions from `from` through the last byte are set, to the low eight bits of seed + 37 *
  // p; for seed 1 and p 26 that is 963, which stores as 195.
  for (int p = from; p <= static_cast<int>(f.size()) - 1; ++p) f.Set(p, static_cast<std::uint8_t>(seed + 37 * p));
  return f;
}

// Bytes before position 26 are left as EpsFrame builds them.
FrameBytes Eps(std::uint8_t seed) { return Filled(t::EpsFrame(), 26, seed); }

FrameBytes Cam(std::uint8_t slot, std::uint32_t address, std::uint16_t shade) {
  std::array<std::uint16_t, 160> pixels{};
  // Each pixel is masked to 10 bits, so the ramp wraps: with shade 1023, pixel 1 is 1030 & 0x3FF =
  // 6.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint16_t>((shade + 7 * i) & 0x3FF);
  return t::CamFrameOfPixels(slot, address, pixels);
}

// The two overloads pick the byte or text form of t::WriteFile, so a std::string argument is
// written as text.
void Write(const fs::path& path, const Bytes& bytes) { t::WriteFile(path, bytes); }
void Write(const fs::path& path, const std::string& text) { t::WriteFile(path, text); }

void DecodeLogSeeds(const fs::path& dir) {
  fs::create_directories(dir);
  // A fresh builder per call keeps each seed file to its own frames, and every file starts with
  // the same UTC line.
  const auto utc = [] { return KissLogBuilder().Utc("15-Nov-2014 10:23:45.67"); };
  Write(dir / "eps.kss", utc().Frame(Eps(1)).Frame(Eps(2)).bytes());
  Write(dir / "com.kss", utc().Frame(Filled(t::ComFrame(), 26, 3)).bytes());
  Write(dir / "com2.kss", utc().Frame(Filled(t::Com2Frame(), 26, 4)).bytes());
  Write(dir / "cdhs.kss", utc().Frame(Filled(t::CdhsFrame(), 26, 5)).bytes());
  Write(dir / "adcs_a.kss", utc().Frame(Filled(t::AdcsAFrame(), 26, 6)).bytes());
  Write(dir / "adcs_b.kss", utc().Frame(Filled(t::AdcsBFrame(), 26, 7)).bytes());
  Write(dir / "tlm.kss", utc().Frame(t::TlmFrame()).bytes());
  // Three camera frames in slots 1 to 3, with addresses from 0 up to 383800 and shades from dark
  // to the 10-bit maximum.
  Write(dir / "cam.kss", utc().Frame(Cam(1, 0, 10)).Frame(Cam(2, 200, 500)).Frame(Cam(3, 383800, 1023)).bytes());
  // Slot numbers 0 and 5 and the largest 32-bit address, next to the in-order slots of cam.kss.
  Write(dir / "cam_odd_slots.kss", utc().Frame(Cam(0, 0, 1)).Frame(Cam(5, 5, 2)).Frame(Cam(2, 0xFFFFFFFF, 3)).bytes());
  // A long timestamp line, one without a time, and a one-byte frame before a normal one.
  Write(dir / "timestamps.kss", KissLogBuilder()
                                    .Utc("15-Nov-2014 10:23:45.67")
                                    .Timestamp("12345678UTCabcdefghijklmnopqrstuvwxyz01")
                                    .Timestamp("no time here")
                                    .Frame(Bytes{9})
                                    .Frame(t::TlmFrame())
                                    .bytes());
  // C0 and DB inside frames, a FESC before the closing FEND, a FESC before
  // an ordinary byte, doubled FESCs and TFEND/TFESC without FESC.
  Write(dir / "escapes.kss", KissLogBuilder()
                                 .Frame(FrameBytes(40).Put(18, {0xC0, 0xDB, 0xC0, 0xDB, 0xDC, 0xDD}))
                                 .Raw({0xC0, 1, 0xDB, 0xC0, 2, 0xDB, 0x41, 0xC0, 0xDB, 0xDB, 0xDC, 0xC0})
                                 .Raw({0xC0, 0xDC, 0xDD, 0xDB, 0xC0})
                                 .bytes());
  // Frames past the 512-byte buffer, then short ones that see its leftovers.
  Write(dir / "long_frames.kss", KissLogBuilder()
                                     .Frame(Filled(FrameBytes::Packet(t::kEpsIds, 1000), 26, 8))
                                     .Frame(FrameBytes(20).Put(18, {2, 6}))
                                     .Frame(FrameBytes(3))
                                     .bytes());
  // Each oversized frame follows a normal EPS frame, so the decoder meets it after a successful
  // frame.
  Write(dir / "frame_40000.kss", KissLogBuilder().Frame(Eps(9)).Frame(Filled(FrameBytes::Packet(t::kCdhsIds, 40000), 26, 10)).bytes());
  Write(dir / "frame_100000.kss", KissLogBuilder().Frame(Eps(11)).Frame(Filled(FrameBytes::Packet(t::kEpsIds, 100000), 26, 12)).bytes());

  // The pieces are added in order, so noise, repeated FENDs, two UTC stamps and a cut-off frame
  // all land in one file.
  KissLogBuilder mixed;
  mixed.Raw({1, 2, 3, 0xDB});  // noise before the first FEND
  mixed.Utc("15-Nov-2014 10:23:45.67").Frame(Eps(13)).Frame(Filled(t::ComFrame(), 26, 14));
  mixed.Raw({0xC0, 0xC0, 0xC0}).Frame(Filled(t::AdcsAFrame(), 26, 15)).Frame(Cam(2, 1280, 77));
  mixed.Utc("15-Nov-2014 10:23:50.01").Frame(Filled(t::CdhsFrame(), 26, 16)).Frame(t::TlmFrame());
  Bytes cut = KissLogBuilder().Frame(Eps(17)).bytes();
  // Halving the bytes of a one-frame log drops its second half, including whatever closed the
  // frame.
  cut.resize(cut.size() / 2);  // the recording stops inside a frame
  mixed.Raw(cut);
  Write(dir / "mixed_truncated.kss", mixed.bytes());

  KissLogBuilder many;
  // 1001 frames of 19 bytes whose byte 18 is i truncated to eight bits, so values repeat: i = 256
  // writes 0 again.
  for (int i = 0; i < 1001; ++i) many.Frame(FrameBytes(19).Set(18, static_cast<std::uint8_t>(i)));
  Write(dir / "thousand_frames.kss", many.bytes());
  // 64 FEND bytes with nothing between them.
  Write(dir / "only_fends.kss", Bytes(64, 0xC0));
}

void TextConversionSeeds(const fs::path& dir) {
  fs::create_directories(dir);
  // Ten bit characters giving 5; the next seeds are ten ones, and a one followed by 31 or by 32
  // zeros.
  Write(dir / "bits_5", std::string("0000000101"));
  Write(dir / "bits_1023", std::string(10, '1'));
  Write(dir / "bits_31", "1" + std::string(31, '0'));
  Write(dir / "bits_32", "1" + std::string(32, '0'));
  Write(dir / "bits_zeros_then_one", std::string(33, '0') + "1");
  // A digit other than 0 or 1.
  Write(dir / "bits_other", std::string("0102"));
  // Halfway and near-halfway values for rounding, signed zero, very large and subnormal
  // magnitudes, infinity and NaN.
  const double values[] = {0.0, -0.0, 0.005, 0.015, 2.675, -1.005, 0.5, 1.5, 2.5, -2.5, 255.0, 256.0, 3.9,
                           1e15, 123456789012.345, 1e300, -1e300, 4.9e-324,
                           std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
  // memcpy stores the doubles in the host's native representation; with 8-byte doubles the 20
  // values make 160 bytes.
  Bytes doubles(sizeof values);
  std::memcpy(doubles.data(), values, sizeof values);
  Write(dir / "doubles", doubles);
}

void ConfIniSeeds(const fs::path& dir) {
  fs::create_directories(dir);
  Write(dir / "defaults.ini", std::string("# Norvala-1 decoder\r\nIMAGE_PATH=/home/op/Pictures/\r\nSCREENSHOT=YES\r\nHEXFILE=NO\r\n"));
  // Indented '#', keys in mixed case with surrounding spaces, a value containing '=', and
  // SCREENSHOT given twice.
  Write(dir / "cases.ini", std::string("  # not a comment = x\r\n screenshot = yes \r\nImage_Path = a=b\r\nSCREENSHOT=NO\r\n"));
  // A key without '=', a bare '=', an empty line, a lone '#' and a last line with no line end.
  Write(dir / "no_equals.ini", std::string("IMAGE_PATH\r\n=\r\n\r\n#\r\nSCREENSHOT=Y"));
  Write(dir / "lf_only.ini", std::string("SCREENSHOT=YES\nIMAGE_PATH=/tmp/shots/\n"));
}

void LimitsSeeds(const fs::path& dir) {
  fs::create_directories(dir);
  // The second data row names its channel in words and has only two cells.
  Write(dir / "levels.csv", std::string("# channel limits\nchannel,watch_low,watch_high,warning_low,warning_high,min_violations\n"
                                        "1,6.5,8.4,6.2,8.6,3\nSPB / MPPT Bus Voltage [V],0,1\n"));
  Write(dir / "quoted.csv", std::string("\xEF\xBB\xBF\"channel\",\"severe_high\"\r\n\"7\",\"1e3\"\r\n57,-0.5\r\n"));
  // A non-numeric cell in the first data row, then a valid row after it.
  Write(dir / "bad_cell.csv", std::string("channel,critical_low\n3,abc\n99,1\n"));
}

void StationSeeds(const fs::path& dir) {
  fs::create_directories(dir);
  // A ';' remark after the latitude value.
  Write(dir / "station.ini", std::string("[station]\ncallsign = N0CALL\nlatitude = 49.73145 ; north\n"
                                         "longitude = -8.95564\nnorad_id = 99901\n"));
  // The literal is split after \xD6 because a hex escape takes every following hex digit, and
  // "E1ABC" would otherwise be swallowed into it. callsign appears in two sections and latitude is
  // beyond 90.
  Write(dir / "latin1.ini", std::string("[other]\ncallsign = X\n[station]\ncallsign = \xD6" "E1ABC\nlatitude=91\n"));
  // A backslash before a comma, a trailing backslash before CR LF, and a non-numeric norad_id.
  Write(dir / "backslash.ini", std::string("[station]\r\ncallsign = N0\\,CALL\\\r\nnorad_id = 12a\r\n"));
}

// Element sets: a named set and a bare one in one catalogue, a "0 " name
// line, CR LF line ends, and a set whose line 2 lost its checksum.
void ElementSetSeeds(const fs::path& dir) {
  fs::create_directories(dir);
  const std::string norvala = "1 99901U 26001A   26347.50000000  .00001000  00000-0  50000-4 0  9994\n"
                              "2 99901  97.5000 120.0000 0010000  90.0000 270.0000 15.20000000    12\n";
  const std::string iss = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927\n"
                          "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537\n";
  Write(dir / "one.tle", norvala);
  // The first set has a plain name line, the second a name line starting with "0 ".
  Write(dir / "catalogue.tle", "NORVALA-1\n" + norvala + "0 ISS (ZARYA)\n" + iss);
  std::string crlf;
  // Every LF becomes CR LF.
  for (const char c : iss) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  Write(dir / "crlf.tle", crlf);
  Write(dir / "damaged.tle", norvala.substr(0, norvala.size() - 2) + "\n");
}

void OutboxJournalSeeds(const fs::path& dir) {
  fs::create_directories(dir);
  const fs::path path = dir / "journal";
  // fs::remove returns false rather than throwing when no file exists, so a first run works too.
  fs::remove(path);  // made anew, not added to
  {
    auto opened = norvala::OutboxJournal::Open(path.string(), "http://127.0.0.1:9/sids", 20436);
    if (!opened.ok()) throw std::runtime_error(opened.error());
    auto& j = opened.value();
    // Add and the later answers use the same lambda, so id(1) in Acknowledge names what was added
    // with i == 1.
    const auto id = [](int n) { return norvala::IdHasher().AddNumber(static_cast<std::uint64_t>(n)).Id(); };
    for (int i = 0; i < 6; ++i) {
      // Each entry is eight 0x01 bytes followed by "frame i".
      if (!j->Add(id(i), std::string(8, '\x01') + "frame " + std::to_string(i)).ok()) throw std::runtime_error("add");
    }
    // Entry 1 is acknowledged and entry 2 rejected before the first Sync, so both kinds of answer
    // reach the journal.
    if (!j->Acknowledge(id(1)).ok() || !j->Reject(id(2), "HTTP 400: bad frame").ok() || !j->Sync().ok()) {
      throw std::runtime_error("answer");
    }
    // RetryRejected must report exactly one entry, the one rejected above; entry 4 is then
    // acknowledged after the retry.
    if (j->RetryRejected() != 1 || !j->Acknowledge(id(4)).ok() || !j->Sync().ok()) throw std::runtime_error("retry");
  }
  std::ifstream in(path, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A copy with the last seven bytes removed, as if a write had been cut off.
  Write(dir / "torn", text.substr(0, text.size() - 7));
}

void MergeSeeds(const fs::path& dir) {
  fs::create_directories(dir);
  // Two stations hearing the same pass, a second apart; cut at the middle.
  KissLogBuilder a, b;
  // Station a stamps 10 to 15 seconds past the minute and station b 11 to 16, so i = 0 gives :10
  // and :11; b skips the frame for i == 2.
  for (int i = 0; i < 6; ++i) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "15-Nov-2014 10:23:%02d.00", 10 + i);
    a.Utc(stamp).Frame(Eps(static_cast<std::uint8_t>(i)));
    std::snprintf(stamp, sizeof stamp, "15-Nov-2014 10:23:%02d.00", 11 + i);
    if (i != 2) b.Utc(stamp).Frame(Eps(static_cast<std::uint8_t>(i)));
  }
  // b ends with frames that a lacks: a binary stamp and a camera frame.
  b.Frame(t::BinaryStampFrame(1416047000000)).Frame(Cam(1, 0, 300));
  // A three-byte header comes first; bytes 1 and 2 are filled in after both logs are appended.
  Bytes two{0, 128, 128};
  two.insert(two.end(), a.bytes().begin(), a.bytes().end());
  two.insert(two.end(), b.bytes().begin(), b.bytes().end());
  // 255 times a's share of the two logs: when a and b are the same length this gives 127. The
  // arithmetic is in size_t, and since a is part of the total the result never exceeds 255.
  two[1] = two[2] = static_cast<std::uint8_t>(255 * a.bytes().size() / (two.size() - 3));
  Write(dir / "two_stations", two);
  Bytes three = two;
  // The three-station variant changes byte 0 to 1 and halves the value in byte 1.
  three[0] = 1;
  three[1] = static_cast<std::uint8_t>(three[1] / 2);
  Write(dir / "three_stations", three);
}

void ReplayPacingSeeds(const fs::path& dir) {
  fs::create_directories(dir);
  KissLogBuilder log;
  log.Frame(Eps(9));  // before any stamp
  log.Utc("15-Nov-2014 10:23:45.67").Frame(Eps(1)).Frame(Eps(2));
  log.Utc("15-Nov-2014 10:23:47.00").Frame(Eps(3));
  log.Utc("15-Nov-2014 10:25:00.00").Frame(Eps(4));  // a pause shortened to 10 s
  // A binary stamp frame between UTC lines.
  log.Frame(t::BinaryStampFrame(1416047000000)).Frame(Eps(5));
  log.Utc("15-Nov-2014 10:20:00.00").Frame(Eps(6));  // back in time
  // One file per speed value 0 to 6, carried as the first byte before the log.
  for (std::uint8_t speed = 0; speed < 7; ++speed) {
    Bytes input{speed};
    input.insert(input.end(), log.bytes().begin(), log.bytes().end());
    // The FEND and 0x00 start a frame that nothing closes.
    input.push_back(0xC0);  // and a frame the log never finished
    input.push_back(0x00);
    Write(dir / ("speed_" + std::to_string(speed)), input);
  }
}

// SatNOGS DB exports: lines newest first and oldest first, a second with
// several frames, Windows line ends, frames of every kind and of 512 bytes,
// each kind of bad line, empty lines, and a KISS log for contrast.
void SatnogsExportSeeds(const fs::path& dir) {
  fs::create_directories(dir);
  t::ExportedPass pass;
  // Two pairs of frames share a second, and the last frame is the three bytes 0, C0, DB.
  pass.Add("2024-03-14 09:41:07", Eps(1).bytes()).Add("2024-03-14 09:41:07", t::TlmFrame().bytes());
  pass.Add("2024-03-14 09:41:09", Cam(2, 320, 500).bytes()).Add("2024-03-14 09:41:12", Filled(t::AdcsAFrame(), 26, 6).bytes());
  pass.Add("2024-03-14 09:43:00", Filled(t::CdhsFrame(), 26, 5).bytes()).Add("2024-03-14 09:43:00", Bytes{0, 0xC0, 0xDB});
  Write(dir / "newest_first.txt", pass.Export());
  // The same pass, exported with the other ordering argument and CR LF line ends.
  Write(dir / "oldest_first_crlf.txt", pass.Export(false, "\r\n"));
  std::string unended = pass.Export();
  // pop_back removes the export's last character.
  unended.pop_back();
  Write(dir / "no_final_line_end.txt", unended);
  // 513 bytes: a zero first byte followed by 512 bytes of 0x5A.
  Bytes longest(513, 0x5A);
  longest[0] = 0;
  Write(dir / "longest_frame.txt", t::ExportedPass().Add("2024-02-29 23:59:59", longest).Export());
  // Between two valid lines: empty LF and CR LF lines before the export, an odd hex count, 30
  // February, a date before 1970, a non-hex digit, empty data, 1026 hex digits (513 bytes) and a
  // line without '|'.
  Write(dir / "bad_lines.txt", "\n\r\n" + t::SatnogsExportBuilder()
                                             .Line("2024-03-14 09:41:09", Eps(2).bytes())
                                             .Text("2024-03-14 09:41:08|0")
                                             .Text("2024-02-30 09:41:08|00")
                                             .Text("1969-12-31 23:59:59|00")
                                             .Text("2024-03-14 09:41:08|0G")
                                             .Text("2024-03-14 09:41:08|")
                                             .Text("2024-03-14 09:41:08|" + std::string(1026, 'A'))
                                             .Text("not a line of the export")
                                             .Line("2024-03-14 09:41:07", t::ComFrame().bytes())
                                             .text());
  // A KISS log placed among the exports.
  Write(dir / "kiss_log.kss", KissLogBuilder().Utc("15-Nov-2014 10:23:45.67").Frame(Eps(3)).bytes());
}

int WriteLarge(const char* mode, const fs::path& path, double megabytes) {
  // Truncated to whole bytes: 0.5 gives 524288.
  const auto target = static_cast<std::uint64_t>(megabytes * 1024 * 1024);
  std::uint64_t written = 0;
  if (std::strcmp(mode, "valid") == 0) {
    // The count reported below comes from WriteMixedLog.
    written = t::WriteMixedLog(path, target);
  } else {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The fixed seed makes every run write identical bytes.
    std::mt19937_64 rng(20141115);
    Bytes block;
    // The loop also stops when the stream fails; the check after close turns that into an
    // exception.
    while (written < target && out) {
      // Blocks are at most 1 MiB, and the last is cut to reach the target exactly: 2.5 MB writes
      // two full blocks and one of 512 KiB.
      block.resize(std::min<std::uint64_t>(1 << 20, target - written));
      // Each byte is the top eight bits of a 64-bit draw.
      for (auto& b : block) b = static_cast<std::uint8_t>(rng() >> 56);
      out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
      written += block.size();
    }
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
  }
  std::printf("%s: %llu bytes\n", path.c_str(), static_cast<unsigned long long>(written));
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: make_kiss_logs seeds DIR\n"
               "       make_kiss_logs valid FILE MEGABYTES\n"
               "       make_kiss_logs random FILE MEGABYTES\n");
  // Status 2 for bad arguments, apart from the 1 that main returns on an exception.
  return 2;
}

int Run(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "seeds") == 0) {
    const fs::path dir = argv[2];
    // The same decode seeds go to two folders, one for each target reading them.
    DecodeLogSeeds(dir / "decode_log");
    DecodeLogSeeds(dir / "decode_lean");
    TextConversionSeeds(dir / "text_conversions");
    ConfIniSeeds(dir / "conf_ini");
    LimitsSeeds(dir / "limits");
    StationSeeds(dir / "station");
    ElementSetSeeds(dir / "element_sets");
    OutboxJournalSeeds(dir / "outbox_journal");
    MergeSeeds(dir / "merge");
    ReplayPacingSeeds(dir / "replay_pacing");
    SatnogsExportSeeds(dir / "satnogs_export");
    return 0;
  }
  if (argc == 4 && (std::strcmp(argv[1], "valid") == 0 || std::strcmp(argv[1], "random") == 0)) {
    // atof yields 0 for text it cannot read, and !(mb > 0) also rejects NaN and negative sizes, so
    // both end in Usage.
    const double mb = std::atof(argv[3]);
    if (!(mb > 0)) return Usage();
    return WriteLarge(argv[1], argv[2], mb);
  }
  return Usage();
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_kiss_logs: %s\n", e.what());
    return 1;
  }
}
