// norvala-decode live against the real direwolf: gen_packets turns AX.25
// frames into 1200 baud AFSK audio, direwolf hears it on its standard input
// and serves the frames over KISS TCP on 127.0.0.1.
//
// direwolf's KISS data frame is the command byte 0, the AX.25 header of 16
// bytes (destination, source, control 03, PID F0) and the information field:
// frame position 1 is the command byte, 2..17 the header, and the packet's
// identifiers at 18.. are the first bytes of the information field.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <random>

#include "support/background_process.h"
#include "support/kiss_log_builder.h"
#include "support/run_command.h"

namespace norvala {
namespace {

using nlohmann::json;
using test::Bytes;
using test::FrameBytes;
using test::KissLogBuilder;

constexpr int kRate = 44100;

bool Installed(const char* path) { return ::access(path, X_OK) == 0; }

// An AX.25 address field of six characters and SSID 0.
void PutAddress(FrameBytes& frame, int position, const char* call, bool last) {
  for (int i = 0; i < 6; ++i) frame.Set(position + i, static_cast<std::uint8_t>(call[i] << 1));
  frame.Set(position + 6, static_cast<std::uint8_t>(0x60 | (last ? 1 : 0)));
}

// A packet as direwolf hands it over: header, identifiers, printable fill
// (gen_packets reads about 400 characters a line), a few bytes KISS escapes.
FrameBytes OverTheAir(FrameBytes packet, unsigned seed) {
  std::mt19937 random(seed);
  for (int p = 26; p <= static_cast<int>(packet.size()); ++p) {
    std::uint8_t b = 0;
    do b = static_cast<std::uint8_t>(0x21 + random() % 94);
    while (b == '<');
    packet.Set(p, b);
  }
  packet.Set(1, 0);
  PutAddress(packet, 2, "NORVAL", false);
  PutAddress(packet, 9, "N0CALL", true);
  packet.Set(16, 0x03).Set(17, 0xF0);
  return packet;
}

// gen_packets' text form: "N0CALL>NORVAL:" and the information field.
std::string PacketText(const FrameBytes& frame) {
  std::string text = "N0CALL>NORVAL:";
  for (std::size_t i = 17; i < frame.size(); ++i) {
    const std::uint8_t b = frame.bytes()[i];
    if (b > 0x20 && b < 0x7F && b != '<') {
      text += static_cast<char>(b);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<0x%02X>", b);
      text += hex;
    }
  }
  return text;
}

// The samples of a WAV file that gen_packets wrote.
std::string Samples(const std::string& wav) {
  const std::size_t data = wav.find("data");
  return data == std::string::npos ? std::string() : wav.substr(data + 8);
}

TEST(LiveFromDirewolf, FramesHeardOverTheAirDecodeAsTheLogOfTheSameFrames) {
  if (!Installed("/usr/bin/direwolf") || !Installed("/usr/bin/gen_packets")) {
    GTEST_SKIP() << "direwolf is not installed (Debian package direwolf)";
  }
  test::TempDir dir;
  const std::vector<FrameBytes> frames{
      OverTheAir(test::EpsFrame(), 1).Set(40, 0xC0).Set(41, 0xDB),
      OverTheAir(test::ComFrame(), 2),
      OverTheAir(test::CdhsFrame(), 3).Set(30, 0xDB),
      OverTheAir(test::AdcsAFrame(), 4),
      OverTheAir(test::AdcsBFrame(), 5),
      OverTheAir(test::TlmFrame(), 6),
  };

  // Audio: a line on standard input without a newline, so no 0x0A is added
  // to the information field; silence between frames and a second at the end.
  const std::string gap(static_cast<std::size_t>(kRate) * 2 / 4, '\0');
  std::string audio = gap;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const auto text = dir / ("frame" + std::to_string(i) + ".txt");
    std::ofstream(text, std::ios::binary) << PacketText(frames[i]);
    ASSERT_LT(PacketText(frames[i]).size(), 400u);
    const auto wav = dir / ("frame" + std::to_string(i) + ".wav");
    const auto made = test::RunCommand("/bin/sh", {"-c", "gen_packets -r 44100 -o \"$1\" - < \"$2\"", "sh", wav.string(),
                                              text.string()}, dir.path());
    ASSERT_EQ(made.status, 0) << made.err;
    audio += Samples(test::ReadFile(wav)) + gap;
  }
  audio += std::string(static_cast<std::size_t>(kRate) * 2, '\0');

  const int port = test::FreeLocalPort();
  std::ofstream(dir / "direwolf.conf") << "ADEVICE - null\nARATE " << kRate << "\nCHANNEL 0\nMODEM 1200\nKISSPORT "
                                       << port << "\nAGWPORT 0\n";
  const auto fifo = dir / "audio.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  test::BackgroundProcess direwolf("direwolf", {"-c", (dir / "direwolf.conf").string(), "-t", "0", "-q", "hd"},
                                   dir / "direwolf.txt", fifo);
  // direwolf reads its input from the FIFO; the writer holds it open until we are connected.
  const int writer = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  ASSERT_GT(port, 0);
  ASSERT_TRUE(test::WaitForText(dir / "direwolf.txt", "on port " + std::to_string(port), 20))
      << test::ReadFile(dir / "direwolf.txt");

  test::BackgroundProcess decode(NORVALA_DECODE,
                                 {"--connect", "127.0.0.1:" + std::to_string(port), "--stop-after-frames",
                                  std::to_string(frames.size()), "--stop-after-seconds", "60", "--json",
                                  (dir / "live.json").string()},
                                 dir / "decode.txt");
  ASSERT_TRUE(test::WaitForText(dir / "direwolf.txt", "Attached to KISS TCP client", 20))
      << test::ReadFile(dir / "direwolf.txt");
  for (std::size_t done = 0; done < audio.size();) {
    const ssize_t n = ::write(writer, audio.data() + done, audio.size() - done);
    ASSERT_GT(n, 0);
    done += static_cast<std::size_t>(n);
  }
  ::close(writer);
  ASSERT_EQ(decode.Wait(90), 0) << test::ReadFile(dir / "decode.txt") << test::ReadFile(dir / "direwolf.txt");
  direwolf.Wait(20);

  KissLogBuilder log;
  for (const auto& f : frames) log.Frame(f);
  const auto fromLog = test::RunCommand(NORVALA_DECODE, {"--json", "-", log.WriteTo(dir / "same.kss").string()}, dir.path());
  ASSERT_EQ(fromLog.status, 0) << fromLog.err;
  const json expected = json::parse(fromLog.out);
  const json live = json::parse(test::ReadFile(dir / "live.json"));

  // The same records and payloads; only the time texts are the clock's.
  ASSERT_EQ(expected["payloads"].size(), frames.size());
  EXPECT_EQ(expected["counts"], (json{{"eps", 1}, {"com", 2}, {"cdhs", 1}, {"adcs", 2}, {"cam", 0}}));
  EXPECT_EQ(live["files"][0]["frames"], frames.size());
  EXPECT_EQ(live["counts"], expected["counts"]);
  EXPECT_EQ(live["payloads"], expected["payloads"]);
  EXPECT_EQ(live["hexdump"], expected["hexdump"]);
  for (const char* kind : {"eps", "com", "cdhs", "adcs"}) {
    SCOPED_TRACE(kind);
    ASSERT_EQ(live[kind].size(), expected[kind].size());
    for (std::size_t i = 0; i < live[kind].size(); ++i) {
      EXPECT_EQ(live[kind][i]["values"], expected[kind][i]["values"]);
      EXPECT_EQ(live[kind][i]["utc"].get<std::string>().size(), 27u);
    }
  }
  EXPECT_EQ(live["adcs"][0]["sun"], expected["adcs"][0]["sun"]);
}

}  // namespace
}  // namespace norvala
