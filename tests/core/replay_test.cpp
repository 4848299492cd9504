// A log replayed at the pace of its stamps, on a fake clock: each frame's
// bytes are handed on when its (shortened) log time has passed, frames
// between stamps spread evenly, and the bytes are the log's own.

#include <gtest/gtest.h>

#include <map>

#include "core/live/replay_source.h"
#include "kiss/time_stamp.h"
#include "support/files.h"
#include "support/kiss_log_builder.h"
#include "support/satnogs_export_writer.h"

namespace norvala {
namespace {

using test::KissLogBuilder;
using Clock = ReplaySource::Clock;

struct FakeClock {
  Clock::time_point now{};
  std::vector<Clock::duration> sleeps;
  ReplaySource::Timing Timing() {
    return {[this] { return now; },
            [this](Clock::duration d) {
              sleeps.push_back(d);
              now += d;
            }};
  }
};

// Where each frame of a log ends, and the seconds after the start at which
// the test expects it.
struct PacedLog {
  KissLogBuilder log;
  std::vector<std::pair<std::size_t, double>> ends;
  void Mark(double at) { ends.emplace_back(log.bytes().size(), at); }
};

// Reads the whole replay; for every byte count handed on, the fake seconds
// at which it was.
std::map<std::size_t, double> Replay(const std::filesystem::path& path, double speed, FakeClock& clock,
                                     std::vector<std::uint8_t>& bytes, std::size_t capacity = 1 << 16,
                                     int timeoutMs = 100) {
  ReplaySource source(path.string(), speed, clock.Timing());
  const Status started = source.Start();
  EXPECT_TRUE(started.ok()) << started.error();
  const Clock::time_point start = clock.now;
  std::map<std::size_t, double> handedAt;
  std::vector<std::uint8_t> buffer(capacity);
  for (int reads = 0; reads < 100000; ++reads) {
    const SourceRead r = source.Read(buffer.data(), buffer.size(), timeoutMs);
    if (r.status == SourceStatus::End) break;
    EXPECT_NE(r.status, SourceStatus::Failed) << r.failure.reason;
    if (r.status != SourceStatus::Bytes) continue;
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(r.n));
    handedAt[bytes.size()] = std::chrono::duration<double>(clock.now - start).count();
  }
  return handedAt;
}

// The time at which the byte ending at `end` was handed on.
double HandedAt(const std::map<std::size_t, double>& handedAt, std::size_t end) {
  const auto it = handedAt.lower_bound(end);
  EXPECT_NE(it, handedAt.end()) << "byte " << end << " never handed on";
  return it == handedAt.end() ? -1 : it->second;
}

TEST(Replay, FramesComeAtThePaceOfTheirStampsAndLongPausesAreShortened) {
  test::TempDir dir;
  PacedLog p;
  p.log.Raw({0x01, 0x02});  // bytes before the first frame go with it
  p.log.Utc("14-Mar-2024 09:41:00.00");
  p.Mark(0);
  for (int k = 0; k < 4; ++k) {
    // Four frames over the two seconds to the next stamp: half a second each.
    p.log.Frame(test::EpsFrame());
    p.Mark(0.5 * k);
  }
  p.log.Utc("14-Mar-2024 09:41:02.00");
  p.Mark(2);
  p.log.Frame(test::TlmFrame());
  p.Mark(2);
  // A minute and a half of silence is shortened to ten seconds.
  p.log.Utc("14-Mar-2024 09:42:32.00");
  p.Mark(12);
  p.log.Frame(test::ComFrame());
  p.Mark(12);
  // Back in time (a second pass in the same file): at once.
  p.log.Utc("14-Mar-2024 08:00:00.00");
  p.Mark(12);
  // A binary stamp, 3 s on from the text stamp before it (08:00:00).
  p.log.Frame(test::BinaryStampFrame(1710403200000 + 3000));
  p.Mark(15);
  p.log.Frame(test::CdhsFrame());
  p.Mark(15);
  p.log.Raw({0xC0, 0x00, 0x11});  // an unterminated frame at the end goes last
  p.ends.emplace_back(p.log.bytes().size(), 15);
  const auto path = p.log.WriteTo(dir / "pass.kss");

  // The slowest and fastest speeds norvala-decode takes too: a wait of hours
  // (a longer timeout keeps the reads few), and one of nanoseconds.
  const std::pair<double, int> speeds[] = {{1.0, 100}, {10.0, 100}, {0.001, 1000 * 1000}, {1e6, 100}};
  for (const auto& [speed, timeoutMs] : speeds) {
    SCOPED_TRACE(speed);
    FakeClock clock;
    std::vector<std::uint8_t> bytes;
    const auto handedAt = Replay(path, speed, clock, bytes, 1 << 16, timeoutMs);
    EXPECT_EQ(bytes, p.log.bytes());
    for (const auto& [end, at] : p.ends) {
      // To the clock's nanosecond.
      EXPECT_NEAR(HandedAt(handedAt, end), at / speed, 2e-9 + at / speed * 1e-12) << "frame ending at " << end;
    }
    // No frame is handed on early: each one's bytes came after the time of the one before.
    double last = 0;
    for (const auto& [end, at] : handedAt) {
      EXPECT_GE(at, last);
      last = at;
    }
    for (const auto d : clock.sleeps) EXPECT_LE(d, std::chrono::milliseconds(timeoutMs)) << "a wait past the timeout";
  }

  FakeClock clock;
  std::vector<std::uint8_t> bytes;
  Replay(path, ReplaySource::kAsFastAsPossible, clock, bytes, 7);
  EXPECT_EQ(bytes, p.log.bytes());
  EXPECT_TRUE(clock.sleeps.empty());
}

// A speed so slow that a frame's wait is past any clock (the class takes
// any positive speed; the command line only 0.001 and up): the wait holds at
// its longest instead of overflowing into the past, which played the whole
// log at once.
TEST(Replay, AWaitPastAnyClockHoldsItsFrameBack) {
  test::TempDir dir;
  KissLogBuilder log;
  log.Utc("14-Mar-2024 09:41:00.00").Frame(test::TlmFrame());
  const std::size_t first = log.bytes().size();
  log.Utc("14-Mar-2024 09:41:10.00").Frame(test::TlmFrame());
  const auto path = log.WriteTo(dir / "pass.kss");
  for (const double speed : {1e-12, 1e-300, 5e-324}) {
    SCOPED_TRACE(speed);
    FakeClock clock;
    ReplaySource source(path.string(), speed, clock.Timing());
    ASSERT_TRUE(source.Start().ok());
    std::vector<std::uint8_t> buffer(1 << 16);
    std::size_t handed = 0;
    // A day of reads, an hour each.
    for (int reads = 0; reads < 24; ++reads) {
      const SourceRead r = source.Read(buffer.data(), buffer.size(), 3600 * 1000);
      ASSERT_NE(r.status, SourceStatus::Failed) << r.failure.reason;
      ASSERT_NE(r.status, SourceStatus::End) << "the whole log was played at once";
      if (r.status == SourceStatus::Bytes) handed += r.n;
    }
    EXPECT_EQ(handed, first);
    for (const auto d : clock.sleeps) {
      EXPECT_GT(d, Clock::duration::zero());
      EXPECT_LE(d, std::chrono::hours(1));
    }
  }
}

TEST(Replay, AShortenedPauseIsSaidAndAMissingLogFails) {
  test::TempDir dir;
  KissLogBuilder log;
  log.Utc("14-Mar-2024 09:41:00.00").Frame(test::TlmFrame()).Utc("14-Mar-2024 09:45:00.00").Frame(test::TlmFrame());
  const auto path = log.WriteTo(dir / "gap.kss");
  FakeClock clock;
  ReplaySource source(path.string(), 100, clock.Timing());
  std::vector<std::string> said;
  source.SetReporter([&](LinkState, const std::string& m) { said.push_back(m); });
  ASSERT_TRUE(source.Start().ok());
  std::uint8_t buffer[4096];
  while (source.Read(buffer, sizeof buffer, 100).status != SourceStatus::End) {
  }
  EXPECT_EQ(source.ShortenedGaps(), 1u);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("240.0 s"), std::string::npos) << said[0];

  ReplaySource missing((dir / "none.kss").string(), 1);
  const Status started = missing.Start();
  EXPECT_FALSE(started.ok());
  EXPECT_FALSE(started.error().empty());
}

TEST(Replay, AnExportIsReplayedAsTheKissLogOfItsLines) {
  // Frames a few seconds apart, several in one second, a pause of a minute,
  // and more than one block of bytes.
  test::ExportedPass pass;
  for (int k = 0; k < 6000; ++k) {
    const int second = k < 3000 ? k / 3 : 1060 + k / 3;
    char t[32];
    std::snprintf(t, sizeof t, "2024-03-14 %02d:%02d:%02d", 9 + second / 3600, second / 60 % 60, second % 60);
    pass.Add(t, test::CamFrame(static_cast<std::uint8_t>(1 + k % 3), 160u * static_cast<unsigned>(k)).bytes());
  }
  test::TempDir dir;
  const auto twin = pass.Kiss().WriteTo(dir / "twin.kss");
  test::WriteFile(dir / "pass.txt", "\n" + pass.Export() + "2024-03-14 08:00:00|AB0\n");
  for (const double speed : {1.0, 50.0, ReplaySource::kAsFastAsPossible}) {
    SCOPED_TRACE(speed);
    FakeClock kissClock, exportClock;
    std::vector<std::uint8_t> kissBytes, exportBytes;
    const auto kissPace = Replay(twin, speed, kissClock, kissBytes, 4096);
    const auto exportPace = Replay(dir / "pass.txt", speed, exportClock, exportBytes, 4096);
    ASSERT_TRUE(exportBytes == kissBytes);
    EXPECT_EQ(exportPace, kissPace);
    EXPECT_EQ(exportClock.sleeps, kissClock.sleeps);
  }
  // The bad last line is known once the log has been read to its end.
  ReplaySource source((dir / "pass.txt").string(), ReplaySource::kAsFastAsPossible);
  ASSERT_TRUE(source.Start().ok());
  EXPECT_TRUE(source.IsSatnogsExport());
  std::vector<std::uint8_t> buffer(1 << 16);
  while (source.Read(buffer.data(), buffer.size(), 0).status == SourceStatus::Bytes) {
  }
  ASSERT_EQ(source.BadLines().count, 1u);
  EXPECT_EQ(source.BadLines().named.at(0).line, 2u + pass.frames.size());
}

}  // namespace
}  // namespace norvala
