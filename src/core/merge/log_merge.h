#pragma once
// Merging the logs of several stations that heard the same passes into one
// KISS log holding each transmission once. The logs are read side by side,
// one pass each; memory holds only the frames within the matching window and
// each log's sorting buffer, never whole logs.

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "kiss/satnogs_export.h"

namespace norvala {

inline constexpr double kDefaultMergeWindowSeconds = 60;
// How far back a log's stamps may jump and still be sorted into place.
inline constexpr std::int64_t kMergeSortMillis = 10 * 60 * 1000;
// Data frames longer than this are left out of a merge (and counted): no
// radio frame comes near it, and a hostile log must not make one frame fill
// the memory.
inline constexpr std::size_t kMergeFrameLimit = std::size_t{64} << 10;
// The most of one log's frames the merge holds at a time (sorting buffer and
// window), give or take one block read; past it the log's frames are taken
// in the order they come.
inline constexpr std::size_t kMergeHeldBytes = std::size_t{32} << 20;
inline constexpr std::size_t kMergeReadBlock = std::size_t{64} << 10;
// Matched transmissions two logs need before their clock offset is told, and
// the largest spread (interquartile range) of their time differences.
inline constexpr std::uint64_t kOffsetMinPairs = 20;
inline constexpr double kOffsetMaxSpreadSeconds = 0.5;

struct MergeLogStats;

// Where a merge reads one log from: Read fills up to n bytes of a KISS log
// and returns how many (0 at the end), or why the read failed.
class MergeSource {
 public:
  virtual ~MergeSource() = default;
  virtual Result<std::size_t> Read(std::uint8_t* data, std::size_t n) = 0;
  virtual std::uint64_t Size() const = 0;
  // How much of Size() was read: a SatNOGS export's lines, not the KISS
  // bytes they read as.
  virtual std::uint64_t Passed() const = 0;
  // At the log's end, what the source alone knows: an export's bad lines.
  virtual void Account(MergeLogStats& /*stats*/) {}
};

// A log held in memory (tests, fuzzing).
std::unique_ptr<MergeSource> MemorySource(std::vector<std::uint8_t> bytes);

// Told how far the merge has read, and asked whether to stop.
class MergeObserver {
 public:
  virtual ~MergeObserver() = default;
  virtual void MergeProgress(std::uint64_t bytesRead, std::uint64_t bytesTotal) = 0;
  virtual bool MergeCancelled() = 0;
};

struct MergeLog {
  std::string name;  // the file's name without folder and suffix
  Result<std::unique_ptr<MergeSource>> source;  // or why the log could not be opened
};

struct MergeLogStats {
  std::string name;
  Status read;  // why the log could not be read, or not to its end
  std::uint64_t dataFrames = 0;
  std::uint64_t onlyHere = 0;    // transmissions no other log heard
  std::uint64_t outOfOrder = 0;  // frames stamped earlier than the sorting buffer reached back
  std::uint64_t untimed = 0;     // data frames with no readable time
  std::uint64_t tooLong = 0;     // data frames over kMergeFrameLimit, left out
  std::uint64_t peakHeldBytes = 0;  // the most of its frames held at once
  bool satnogsExport = false;       // read as the KISS log its lines make
  ExportBadLines badLines{};
  std::optional<std::int64_t> firstMillis, lastMillis;
  std::array<std::int64_t, 4> cellsWritten{};   // slots 1 to 3, by this log's chunks
  std::array<std::int64_t, 4> cellsOnlyHere{};  // ... that no other log's chunks wrote
};

// "behind" receives the same transmissions `seconds` later than "ahead".
struct ClockOffset {
  std::size_t ahead = 0, behind = 0;  // log numbers
  double seconds = 0;
  std::uint64_t pairs = 0;
};

struct MergeResult {
  std::vector<MergeLogStats> logs;
  std::uint64_t transmissions = 0;
  std::uint64_t duplicatesRemoved = 0;
  std::array<std::int64_t, 4> mergedCells{};  // slots 1 to 3 in the merged log
  std::vector<ClockOffset> offsets;
  bool cancelled = false;
  Status written;  // why the merged log could not be written
};

// The merged log goes out through `write` in pieces; false from it stops the
// merge. `windowSeconds` >= 0.
using MergeWriter = std::function<Status(const std::uint8_t* data, std::size_t n)>;
MergeResult MergeLogs(std::vector<MergeLog> logs, double windowSeconds, const MergeWriter& write,
                      MergeObserver* observer = nullptr, std::size_t heldLimit = kMergeHeldBytes);

// The files as logs of a merge: opened as regular files only; one that
// cannot be opened is kept with its reason. A SatNOGS export (told by its
// content) is read as the KISS log of a text stamp and a data frame per line.
std::vector<MergeLog> OpenMergeLogs(const std::vector<std::string>& paths);

// Whether `out` would overwrite one of `inputs` (same name or same file).
bool MergeOutputIsInput(const std::string& out, const std::vector<std::string>& inputs);

// Merges the files into `outPath`, written whole through the replacing
// writer or not at all (also when cancelled or a write fails).
MergeResult MergeLogFiles(const std::vector<std::string>& paths, const std::string& outPath, double windowSeconds,
                          MergeObserver* observer = nullptr);

// The table: one row per log, the total, picture coverage before and after,
// the clock offsets, and the logs that could not be read.
void WriteMergeTable(const MergeResult& result, std::ostream& out);

}  // namespace norvala
