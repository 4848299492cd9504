// The commands a station runs at AOS and LOS: the events as a driven clock
// reaches them, with the frames heard in each pass, and the commands run
// through /bin/sh with the pass in their environment, never twice at once.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <thread>

#include "core/live/pass_events.h"
#include "orbit/element_set.h"
#include "orbit/utc_time.h"
#include "pass_commands.h"
#include "support/files.h"
#include "support/kiss_log_builder.h"

namespace norvala {
namespace {

constexpr char kSet[] =
    "1 99901U 26001A   26347.50000000  .00001000  00000-0  50000-4 0  9994\n"
    "2 99901  97.5000 120.0000 0010000  90.0000 270.0000 15.20000000    12\n";
constexpr double kDay = 1797206400.0;  // 2026-12-14T00:00:00Z

orbit::Tracker MakeTracker() {
  const Result<orbit::ElementSet> set = orbit::OnlyElementSet(kSet);
  EXPECT_TRUE(set.ok());
  return orbit::Tracker::Create(set.value(), orbit::StationPlace{{49.87, 8.65, 0.1}, 0.0}).value();
}

// A data frame at a time, as the decoder hands it on.
void FrameAt(PassEvents& events, double t) {
  char text[64];
  const auto whole = static_cast<std::time_t>(t);
  std::tm tm{};
  gmtime_r(&whole, &tm);
  std::strftime(text, sizeof text, "%d-%b-%Y %H:%M:%S.00 UTC", &tm);
  events.OnFrame(RecordPlace{"live", 1, text}, FrameSeen{100, nullptr, false, 0, {}});
}

TEST(PassEvents, AosAndLosComeWhenTheClockReachesThemWithTheFramesHeard) {
  const orbit::Tracker tracker = MakeTracker();
  const std::vector<orbit::Pass> passes = tracker.Passes(kDay, kDay + 86400);
  ASSERT_GE(passes.size(), 3u);
  for (const bool midPass : {false, true}) {
    SCOPED_TRACE(midPass ? "started during the first pass" : "started before it");
    const double start = midPass ? (passes[0].aos + passes[0].los) / 2 : kDay;
    PassEvents events(tracker, 120);
    std::vector<std::pair<PassEvent::Kind, double>> seen;
    std::vector<std::uint64_t> framesAtLos;
    for (double now = start; now < passes[2].los + 30; now += 10) {
      for (const PassEvent& e : events.Due(now)) {
        seen.emplace_back(e.kind, e.kind == PassEvent::Kind::Aos ? e.pass.aos : e.pass.los);
        EXPECT_LE(e.kind == PassEvent::Kind::Aos ? e.pass.aos : e.pass.los, now);
        EXPECT_GT(e.kind == PassEvent::Kind::Aos ? e.pass.aos : e.pass.los, now - 10.0001);
        if (e.kind == PassEvent::Kind::Los) framesAtLos.push_back(e.frames);
      }
      // As the live loop does: the clock's events, then the frames read
      // since. Two frames in each pass, and one inside the margin after LOS,
      // heard after the LOS command ran.
      for (const orbit::Pass& p : passes) {
        for (const double t : {std::round(p.aos + 20), std::round(p.max), std::round(p.los + 60)}) {
          if (t >= now - 10 && t < now) FrameAt(events, t);
        }
      }
    }
    std::vector<std::pair<PassEvent::Kind, double>> expected;
    for (std::size_t i = 0; i < 3; ++i) {
      if (!(midPass && i == 0)) expected.emplace_back(PassEvent::Kind::Aos, passes[i].aos);
      expected.emplace_back(PassEvent::Kind::Los, passes[i].los);
    }
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t k = 0; k < seen.size(); ++k) {
      EXPECT_EQ(seen[k].first, expected[k].first) << k;
      EXPECT_NEAR(seen[k].second, expected[k].second, 0.1) << k;
    }
    // The mid-pass start heard only the maximum of the first pass.
    EXPECT_EQ(framesAtLos, (std::vector<std::uint64_t>{midPass ? 1u : 2u, 2u, 2u}));
  }
}

class PassCommandsTest : public ::testing::Test {
 protected:
  // Waits for a file a command writes, at most five seconds.
  std::string WaitForFile(const std::filesystem::path& path) {
    for (int i = 0; i < 500 && !std::filesystem::exists(path); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // written whole by then
    return test::ReadFile(path);
  }
  test::TempDir dir_;
  std::vector<std::string> said_;
};

TEST_F(PassCommandsTest, TheCommandGetsThePassInItsEnvironment) {
  const auto out = dir_ / "env.txt";
  ::setenv("NORVALA_FRAMES", "stale", 1);  // the pass's own value wins
  // Only the pass's own names: the test's environment may hold other NORVALA_ ones.
  PassCommands commands("", "env | grep -E '^NORVALA_(AOS|LOS|MAX_ELEVATION|NORAD|FRAMES|FILE)=' | sort > '" +
                                out.string() + ".tmp' && mv '" + out.string() +
                                ".tmp' '" + out.string() + "'",
                        99901, "/data/pass.kss", [this](const std::string& s) { said_.push_back(s); });
  orbit::Pass pass{kDay + 100.25, 10, kDay + 400, 45.5, kDay + 700.5, 200};
  commands.Run(PassEvent{PassEvent::Kind::Aos, pass, 0});  // no --on-aos: nothing runs
  commands.Run(PassEvent{PassEvent::Kind::Los, pass, 17});
  EXPECT_EQ(WaitForFile(out),
            "NORVALA_AOS=2026-12-14T00:01:40.250Z\n"
            "NORVALA_FILE=/data/pass.kss\n"
            "NORVALA_FRAMES=17\n"
            "NORVALA_LOS=2026-12-14T00:11:40.500Z\n"
            "NORVALA_MAX_ELEVATION=45.5\n"
            "NORVALA_NORAD=99901\n");
  ::unsetenv("NORVALA_FRAMES");
  for (int i = 0; i < 100; ++i) commands.Poll();
  EXPECT_TRUE(said_.empty());
}

TEST_F(PassCommandsTest, ARunningCommandIsNotStartedTwiceAndAFailureIsSaid) {
  const auto count = dir_ / "count";
  HookCommand slow("--on-aos", "echo x >> '" + count.string() + "'; sleep 1", [this](const std::string& s) {
    said_.push_back(s);
  });
  slow.Start({});
  slow.Start({});
  ASSERT_EQ(said_.size(), 1u);
  EXPECT_NE(said_[0].find("still running"), std::string::npos) << said_[0];
  for (int i = 0; i < 300 && slow.Running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    slow.Poll();
  }
  EXPECT_FALSE(slow.Running());
  EXPECT_EQ(test::ReadFile(count), "x\n");

  HookCommand failing("--on-los", "exit 3", [this](const std::string& s) { said_.push_back(s); });
  failing.Start({});
  for (int i = 0; i < 300 && failing.Running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    failing.Poll();
  }
  ASSERT_EQ(said_.size(), 2u);
  EXPECT_EQ(said_[1], "--on-los: the command failed with exit status 3");
}

}  // namespace
}  // namespace norvala
