// Two or three stations' logs of any content, merged. The merge never
// writes a data frame that no input holds, never writes one more often than
// the inputs hold it together, and says for each log as many data frames as
// a plain framing of it finds (those it could not time or place included).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "core/merge/log_merge.h"
#include "kiss/kiss_framer.h"
#include "kiss/time_stamp.h"

namespace {

using namespace norvala;

using Framer = BasicKissFramer<kMergeFrameLimit>;

// Every data frame of a log that the merge may carry (within its limit).
std::map<std::string, std::size_t> DataFrames(const std::vector<std::uint8_t>& bytes, std::size_t* all = nullptr) {
  std::map<std::string, std::size_t> frames;
  Framer framer;
  framer.Feed(bytes.data(), bytes.size(), [&](const std::uint8_t* head, std::uint64_t length) {
    if (head[0] == kStampCommand) return;
    if (all != nullptr) ++*all;
    if (length > kMergeFrameLimit) return;
    ++frames[std::string(reinterpret_cast<const char*>(head), static_cast<std::size_t>(length))];
  });
  return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  // The first byte: how many logs; the next two: where the input is cut.
  const std::size_t count = 2 + data[0] % 2;
  const std::size_t rest = size - 3;
  std::size_t cuts[2] = {data[1] * rest / 255, data[2] * rest / 255};
  if (cuts[0] > cuts[1]) std::swap(cuts[0], cuts[1]);
  const std::uint8_t* body = data + 3;
  std::vector<std::vector<std::uint8_t>> logs;
  if (count == 2) {
    logs.emplace_back(body, body + cuts[1]);
    logs.emplace_back(body + cuts[1], body + rest);
  } else {
    logs.emplace_back(body, body + cuts[0]);
    logs.emplace_back(body + cuts[0], body + cuts[1]);
    logs.emplace_back(body + cuts[1], body + rest);
  }

  std::map<std::string, std::size_t> held;
  std::vector<std::size_t> framed(logs.size(), 0);
  std::vector<MergeLog> inputs;
  for (std::size_t i = 0; i < logs.size(); ++i) {
    for (const auto& [frame, n] : DataFrames(logs[i], &framed[i])) held[frame] += n;
    inputs.push_back({"station" + std::to_string(i), MemorySource(logs[i])});
  }
  std::vector<std::uint8_t> merged;
  const MergeResult result = MergeLogs(
      std::move(inputs), 2.0,
      [&merged](const std::uint8_t* p, std::size_t n) {
        merged.insert(merged.end(), p, p + n);
        return Status();
      },
      nullptr, 1 << 20);
  FUZZ_CHECK(result.written.ok());
  FUZZ_CHECK(result.logs.size() == logs.size());
  for (std::size_t i = 0; i < logs.size(); ++i) FUZZ_CHECK(result.logs[i].dataFrames == framed[i]);

  for (const auto& [frame, n] : DataFrames(merged)) {
    const auto found = held.find(frame);
    FUZZ_CHECK(found != held.end());
    FUZZ_CHECK(n <= found->second);
  }
  return 0;
}
