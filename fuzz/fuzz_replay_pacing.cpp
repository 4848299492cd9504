// A log of any content replayed at any speed on a clock that sleeping
// advances. Every byte of the log is handed on, in order, once; the replay's
// place never goes back; and no wait, however the stamps jump, is past what
// the log's shortened pauses allow.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "core/live/replay_source.h"

namespace {

using namespace norvala;
using Clock = ReplaySource::Clock;

// Speeds a user may give, and as fast as possible.
constexpr double kSpeeds[] = {ReplaySource::kAsFastAsPossible, 0.001, 0.5, 1, 10, 100, 1e6};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FuzzFolder folder("norvala-fuzz-replay");
  if (size < 1) return 0;
  const double speed = kSpeeds[data[0] % (sizeof kSpeeds / sizeof kSpeeds[0])];
  const std::string path = (folder.path / "pass.kss").string();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  Clock::time_point now{};
  Clock::duration slept{};
  ReplaySource::Timing timing;
  timing.now = [&now] { return now; };
  timing.sleep = [&now, &slept](Clock::duration d) {
    FUZZ_CHECK(d.count() >= 0);
    now += d;
    slept += d;
  };
  ReplaySource source(path, speed, timing);
  FUZZ_CHECK(source.Start().ok());
  std::vector<std::uint8_t> got;
  std::uint8_t buffer[4096];
  double place = 0;
  for (int turns = 0;; ++turns) {
    FUZZ_CHECK(turns < 1000000);
    const SourceRead r = source.Read(buffer, sizeof buffer, 1000);
    FUZZ_CHECK(r.status != SourceStatus::Failed && r.status != SourceStatus::Restart);
    FUZZ_CHECK(source.SentSeconds() >= place);
    place = source.SentSeconds();
    if (r.status == SourceStatus::End) break;
    got.insert(got.end(), buffer, buffer + r.n);
  }
  FUZZ_CHECK(got.size() == size - 1);
  FUZZ_CHECK(std::equal(got.begin(), got.end(), data + 1));
  // Each frame waits at most one shortened pause after the one before it.
  const double frames = static_cast<double>(size);
  if (speed != ReplaySource::kAsFastAsPossible) {
    const double most = (frames + 1) * ReplaySource::kLongestGapSeconds / speed;
    FUZZ_CHECK(std::chrono::duration<double>(slept).count() <= most + 1);
  } else {
    FUZZ_CHECK(slept.count() == 0);
  }
  return 0;
}
