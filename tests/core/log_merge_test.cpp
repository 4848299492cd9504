// The merge of stations' logs: one pass heard by three stations that each
// lose other frames, on clocks of their own, one stamping in binary; and
// small logs for the window's edges, repeats, frames with no readable time,
// logs without stamps, stamps that jump back, offsets and failures.

#include "core/merge/log_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "core/decode/decoder_core.h"
#include "core/decode/time_text.h"
#include "images/coverage_view.h"
#include "images/image_store.h"
#include "kiss/kiss_framer.h"
#include "kiss/kiss_writer.h"
#include "kiss/time_stamp.h"
#include "support/files.h"
#include "support/kiss_log_builder.h"
#include "support/satnogs_export_writer.h"
#include "support/station_logs.h"

namespace norvala::test {
namespace {

// 14-Mar-2024 00:00:00 UTC
constexpr std::int64_t kDay = 1710374400000;

// A data frame of the merged log, and the time text of a stamp right before it ("" when none).
struct Written {
  std::string stamp;
  Bytes frame;
  bool operator==(const Written&) const = default;
};

// Splits a merged log into its data frames, each paired with the text of a stamp frame found just
// before it.
std::vector<Written> DataFrames(const Bytes& log) {
  std::vector<Written> out;
  BasicKissFramer<kMergeFrameLimit + 1> framer;
  std::string stamp;
  framer.Feed(log.data(), log.size(), [&](const std::uint8_t* head, std::uint64_t length) {
    // A frame whose first byte is 9 is taken as a stamp. At most 512 bytes are passed on, along
    // with the full length, and its text waits for the next data frame.
    if (head[0] == 9) {
      const std::size_t stored = std::min<std::uint64_t>(length, 512);
      AssignStampFrameText(stamp, std::span<const std::uint8_t>(head, stored), length);
      return;
    }
    out.push_back({stamp, Bytes(head, head + length)});
    // The stamp is cleared once a data frame takes it, so a data frame with no stamp of its own
    // right before it gets an empty stamp.
    stamp.clear();
  });
  return out;
}

struct Merged {
  MergeResult result;
  Bytes log;
  std::string table;
};

// Merges in-memory logs with the given window. Each chunk the writer hands to the sink is appended
// to log, the sink always reports success, and the result's table is rendered as text.
Merged Merge(const std::vector<std::pair<std::string, Bytes>>& logs, double window = kDefaultMergeWindowSeconds) {
  std::vector<MergeLog> in;
  for (const auto& [name, bytes] : logs) in.push_back({name, MemorySource(bytes)});
  Merged m;
  m.result = MergeLogs(std::move(in), window, [&m](const std::uint8_t* d, std::size_t n) {
    m.log.insert(m.log.end(), d, d + n);
    return Status();
  });
  std::ostringstream table;
  WriteMergeTable(m.result, table);
  m.table = table.str();
  return m;
}

// ---- One pass, three stations ----

class StationsOfOnePass : public ::testing::Test {
 protected:
  // Runs once for the whole suite: every test reads the same stations, pass, hearing pattern, logs
  // and merge result from the static members below, and none of them changes these. The offsets
  // 1530 and -830 ms differ by 2360 ms, and none of 1530, 830 or 2360 is a multiple of 500.
  static void SetUpTestSuite() {
    // Offsets whose differences are no multiple of the 500 ms spacing, so no
    // two transmissions share an earliest time; "a" stamps in binary.
    stations_ = {{"a", 0.30, 0, true}, {"b", 0.25, 1530, false}, {"c", 0.40, -830, false}};
    pass_ = PicturePass(kDay + 9 * 3600000, 25, 200250);
    heard_ = HearPass(pass_.size(), stations_, 2024);
    std::vector<std::pair<std::string, Bytes>> logs;
    for (std::size_t s = 0; s < stations_.size(); ++s) {
      logs.emplace_back(stations_[s].name, StationLog(pass_, stations_[s], heard_[s]));
    }
    logs_ = logs;
    merged_ = Merge(logs);
  }

  // Gives the time the merge should assign to transmission t: its sending time plus each hearing
  // station's offset, taking the minimum. It returns INT64_MAX when no station heard it.
  static std::int64_t Earliest(std::size_t t) {
    std::int64_t best = INT64_MAX;
    for (std::size_t s = 0; s < stations_.size(); ++s) {
      if (heard_[s][t]) best = std::min(best, pass_[t].millis + stations_[s].offsetMillis);
    }
    return best;
  }

  static inline std::vector<Station> stations_;
  static inline std::vector<Transmission> pass_;
  static inline std::vector<std::vector<bool>> heard_;
  static inline std::vector<std::pair<std::string, Bytes>> logs_;
  static inline Merged merged_;
};

TEST_F(StationsOfOnePass, EveryTransmissionOnceInTimeOrderAtItsEarliestTime) {
  std::vector<std::pair<std::int64_t, std::size_t>> order;
  for (std::size_t t = 0; t < pass_.size(); ++t) order.emplace_back(Earliest(t), t);
  // Pairs sort by time, then by index. The offsets rule out equal times, so only one order is
  // expected.
  std::sort(order.begin(), order.end());
  std::vector<Written> expected;
  // Every written data frame must carry a stamp of its earliest time, formatted as UtcStampText
  // formats it.
  for (const auto& [millis, t] : order) expected.push_back({UtcStampText(static_cast<std::uint64_t>(millis)), pass_[t].frame});

  const auto written = DataFrames(merged_.log);
  ASSERT_EQ(written.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(written[i], expected[i]) << "data frame " << i;
  // The pass repeats chunks 200 s later; those heard stay apart.
  std::set<Bytes> distinct;
  for (const auto& t : pass_) distinct.insert(t.frame);
  // Fewer distinct frames than written data frames shows that equal bytes far apart in time were
  // kept as separate transmissions.
  EXPECT_LT(distinct.size(), written.size());
}

TEST_F(StationsOfOnePass, TableCountsEachLogAndTheTotal) {
  const MergeResult& r = merged_.result;
  ASSERT_EQ(r.logs.size(), 3u);
  std::uint64_t heardFrames = 0;
  for (std::size_t s = 0; s < stations_.size(); ++s) {
    const auto& log = r.logs[s];
    // The expected counts for each station come from heard_: the frames it heard, those no other
    // station heard, and its first and last times on its own clock.
    std::uint64_t frames = 0, only = 0;
    std::int64_t first = INT64_MAX, last = INT64_MIN;
    for (std::size_t t = 0; t < pass_.size(); ++t) {
      if (!heard_[s][t]) continue;
      ++frames;
      const std::int64_t at = pass_[t].millis + stations_[s].offsetMillis;
      first = std::min(first, at);
      last = std::max(last, at);
      bool others = false;
      for (std::size_t o = 0; o < stations_.size(); ++o) others = others || (o != s && heard_[o][t]);
      if (!others) ++only;
    }
    heardFrames += frames;
    EXPECT_EQ(log.name, stations_[s].name);
    EXPECT_EQ(log.dataFrames, frames) << log.name;
    EXPECT_EQ(log.onlyHere, only) << log.name;
    EXPECT_EQ(log.firstMillis, first) << log.name;
    EXPECT_EQ(log.lastMillis, last) << log.name;
    EXPECT_EQ(log.outOfOrder, 0u);
  }
  EXPECT_EQ(r.transmissions, pass_.size());
  // A transmission heard by k stations removes k-1 duplicates, so one heard by all three removes
  // 2. Summed over the pass, that is the total heard minus the number of transmissions.
  EXPECT_EQ(r.duplicatesRemoved, heardFrames - pass_.size());

  // Cells only one log's chunks wrote: a chunk's 160 cells go to a log when
  // no other log heard that chunk (or its repeat).
  std::map<Bytes, std::set<std::size_t>> hearers;
  for (std::size_t t = 0; t < pass_.size(); ++t) {
    for (std::size_t s = 0; s < stations_.size(); ++s) {
      if (heard_[s][t]) hearers[pass_[t].frame].insert(s);
    }
  }
  std::vector<std::int64_t> onlyCells(stations_.size());
  for (const auto& [frame, who] : hearers) {
    // Only frames with 0x05 at byte 17 add cells, 160 each, and only to their one hearer.
    if (frame[17] == 0x05 && who.size() == 1) onlyCells[*who.begin()] += 160;
  }
  for (std::size_t s = 0; s < stations_.size(); ++s) {
    EXPECT_EQ(r.logs[s].cellsOnlyHere[1], onlyCells[s]) << stations_[s].name;
    // Each station must own some cells, so every log contributes something to the comparison.
    EXPECT_GT(onlyCells[s], 0);
  }
  EXPECT_NE(merged_.table.find("total: " + std::to_string(pass_.size()) + " transmissions, " +
                               std::to_string(heardFrames - pass_.size()) + " duplicates removed"),
            std::string::npos)
      << merged_.table;
}

TEST_F(StationsOfOnePass, TableTellsEachPairsClockOffset) {
  // The table's offsets are differences of the station offsets. b minus a is 1530 ms, a minus c is
  // 830 ms, and b minus c is 1530 + 830 = 2360 ms. Each is shown in seconds to two decimals, as
  // the later clock behind the earlier one.
  EXPECT_NE(merged_.table.find("b is 1.53 s behind a"), std::string::npos) << merged_.table;
  EXPECT_NE(merged_.table.find("a is 0.83 s behind c"), std::string::npos) << merged_.table;
  EXPECT_NE(merged_.table.find("b is 2.36 s behind c"), std::string::npos) << merged_.table;
  // There is one offset for each pair of the three logs.
  EXPECT_EQ(merged_.result.offsets.size(), 3u);
}

// "2024-03-14 09:41:07": a time to the second, as SatNOGS DB exports it.
std::string ExportTime(std::int64_t millis) {
  const std::string text = UtcStampText(static_cast<std::uint64_t>(millis));  // "14-Mar-2024 09:41:07.08 UTC"
  static const std::string kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  char out[32];
  // Cuts the text at fixed positions: the year from characters 7 to 10, and the month name from 3
  // to 5, looked up in kMonths. The month's index divided by 3, plus 1, gives its number ("Mar" at
  // 6 gives 3). The day comes from 0 to 1 and the time from 12 to 19, so the hundredths are
  // dropped.
  std::snprintf(out, sizeof out, "%s-%02zu-%s %s", text.substr(7, 4).c_str(), kMonths.find(text.substr(3, 3)) / 3 + 1,
                text.substr(0, 2).c_str(), text.substr(12, 8).c_str());
  return out;
}

Bytes ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep this line from parsing as a function declaration; the file is read
  // byte for byte in binary mode.
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(StationsOfOnePass, AnExportOfAStationMergesAsTheKissLogOfItsLines) {
  // What station b heard, as SatNOGS DB would export it (newest first, to
  // the second, one bad line on top), beside a's KISS log.
  ExportedPass b;
  // both counts transmissions that a and b each heard, either those at least one of them heard;
  // only these two logs are merged here.
  std::size_t both = 0, either = 0;
  for (std::size_t t = 0; t < pass_.size(); ++t) {
    // Times are on b's clock and cut to the second, so matching them with a's frames depends on
    // the 60 s window rather than on equal times.
    if (heard_[1][t]) b.Add(ExportTime(pass_[t].millis + stations_[1].offsetMillis), pass_[t].frame);
    both += heard_[0][t] && heard_[1][t] ? 1 : 0;
    either += heard_[0][t] || heard_[1][t] ? 1 : 0;
  }
  TempDir dir;
  test::WriteFile(dir / "a.kss", logs_[0].second);
  test::WriteFile(dir / "b.txt", "2024-03-14 09:00:00|0\n" + b.Export());
  // The same frames as b's KISS log, so the two merges can be compared.
  b.Kiss().WriteTo(dir / "b.kss");
  const auto merge = [&](const char* second, const char* out) {
    const MergeResult r = MergeLogFiles({(dir / "a.kss").string(), (dir / second).string()}, (dir / out).string(), 60);
    EXPECT_TRUE(r.written.ok()) << r.written.error();
    std::ostringstream table;
    WriteMergeTable(r, table);
    return std::make_pair(r, table.str());
  };
  const auto [fromExport, exportTable] = merge("b.txt", "from-export.kss");
  const auto [fromKiss, kissTable] = merge("b.kss", "from-kiss.kss");
  // Their frames matched as two stations' frames do.
  EXPECT_EQ(fromExport.transmissions, either);
  EXPECT_EQ(fromExport.duplicatesRemoved, both);
  // Both merged files must be equal byte for byte, so the export is read exactly as the KISS log
  // of its lines would be.
  EXPECT_TRUE(ReadBytes(dir / "from-export.kss") == ReadBytes(dir / "from-kiss.kss"));
  EXPECT_TRUE(fromExport.logs[1].satnogsExport);
  EXPECT_FALSE(fromKiss.logs[1].satnogsExport);
  EXPECT_EQ(fromExport.logs[1].badLines.count, 1u);
  // The two tables differ only by one trailing line about b being an export and about its bad
  // line.
  EXPECT_EQ(exportTable, kissTable + "b: SatNOGS export, 1 bad line left out: line 1 (odd length)\n");
}

TEST_F(StationsOfOnePass, PictureNoSingleLogCompletesIsCompleteAfterMerging) {
  // Decodes a log with a fresh DecoderCore and counts the cells written for slot 1.
  const auto cellsAfterDecoding = [](const Bytes& log) {
    DecoderCore core;
    core.DecodeLogBytes(log.data(), log.size());
    return core.Coverage().CellsWritten(1);
  };
  for (const auto& [name, bytes] : logs_) EXPECT_LT(cellsAfterDecoding(bytes), ImageStore::kPixels) << name;
  EXPECT_EQ(cellsAfterDecoding(merged_.log), ImageStore::kPixels);
  // The merge result's own count for slot 1 agrees with decoding the merged log.
  EXPECT_EQ(merged_.result.mergedCells[1], ImageStore::kPixels);
  for (const auto& log : merged_.result.logs) EXPECT_LT(log.cellsWritten[1], ImageStore::kPixels);
  EXPECT_NE(merged_.table.find("slot 1 picture: "), std::string::npos);
  EXPECT_NE(merged_.table.find("100.0 % after"), std::string::npos) << merged_.table;
  // Before merging, the best log's share as every other coverage figure gives it.
  const std::int64_t best = std::max_element(merged_.result.logs.begin(), merged_.result.logs.end(), [](const auto& a, const auto& b) {
                              return a.cellsWritten[1] < b.cellsWritten[1];
                            })->cellsWritten[1];
  EXPECT_NE(merged_.table.find("slot 1 picture: " + CoveragePercent(best) + " % before merging"), std::string::npos)
      << merged_.table;
}

// ---- Small logs ----

// A log written from events: "@S" a text stamp S seconds into the day
// (binary when "#S"), "?" a stamp that reads as no time, any other word a
// data frame named by it.
Bytes SmallLog(const std::string& events) {
  // Stamp words give seconds as a decimal, turned into milliseconds by rounding, so "@12.345"
  // gives kDay + 12345. A data frame is command byte 0x00, or 0x10 after '^', followed by the
  // word's bytes.
  Bytes log;
  std::istringstream in(events);
  std::string word;
  while (in >> word) {
    if (word[0] == '@' || word[0] == '#') {
      AppendStamp(log, kDay + std::llround(std::stod(word.substr(1)) * 1000), word[0] == '#');
    } else if (word == "?") {
      AppendTextStampFrame(log, "no time here");
    } else {
      Bytes frame{0x00};
      if (word[0] == '^') {  // the same name with another KISS command byte
        frame[0] = 0x10;
        word = word.substr(1);
      }
      frame.insert(frame.end(), word.begin(), word.end());
      AppendKissFrame(log, frame);
    }
  }
  return log;
}

// The merged log as "HH:MM:SS.cc name" per data frame with a stamp of its
// own, "+name" for one without, "^" marking the other command byte.
std::string Shown(const Bytes& log) {
  // substr(12, 11) takes the HH:MM:SS.cc part of a UtcStampText string, and the name is the frame
  // without its command byte.
  std::string out;
  for (const auto& w : DataFrames(log)) {
    if (!out.empty()) out += ' ';
    out += w.stamp.empty() ? "+" : w.stamp.substr(12, 11) + " ";
    if (w.frame[0] == 0x10) out += '^';
    out.append(w.frame.begin() + 1, w.frame.end());
  }
  return out;
}

struct SmallCase {
  const char* what;
  std::vector<std::string> logs;
  double window;
  std::string expected;
  std::uint64_t duplicates;
};

TEST(MergeSmallLogs, MatchesByBytesWithinTheWindowAndKeepsOrder) {
  // A match needs equal bytes, command byte included, and times at most the window apart, with the
  // edge included: 0 and 60 match, but 60.01 does not. The third log at 80 stays apart because it
  // is 80 from the kept 0, even though it is only 40 from the second log. A log never matches its
  // own repeats. Between 30 and 50, the nearer 30 takes the frame at 0, so 50 stays.
  const std::vector<SmallCase> cases = {
      {"exactly the window apart is one transmission", {"@0 X", "@60 X"}, 60, "00:00:00.00 X", 1},
      {"just over the window is two", {"@0 X", "@60.01 X"}, 60, "00:00:00.00 X 00:01:00.01 X", 0},
      {"three logs at 0, 40, 80: the third is another", {"@0 X", "@40 X", "@80 X"}, 60, "00:00:00.00 X 00:01:20.00 X", 1},
      {"a window of 0 matches equal times only", {"@5 X", "#5 X", "@5.01 X"}, 0, "00:00:05.00 X 00:00:05.01 X", 1},
      {"a repeat within one log stays", {"@0 X @10 X", "@1 X"}, 60, "00:00:00.00 X 00:00:10.00 X", 1},
      {"both repeats heard by both", {"@0 X @10 X", "@1 X @11 X"}, 60, "00:00:00.00 X 00:00:10.00 X", 2},
      {"the nearest is matched first", {"@0 X", "@30 X @50 X"}, 60, "00:00:00.00 X 00:00:50.00 X", 1},
      {"other bytes never match", {"@0 X", "@1 Y"}, 60, "00:00:00.00 X 00:00:01.00 Y", 0},
      {"the command byte is part of the bytes", {"@0 X", "@1 ^X"}, 60, "00:00:00.00 X 00:00:01.00 ^X", 0},
      {"logs interleave by time", {"@0 A @20 C", "@10 B @30 D"}, 60, "00:00:00.00 A 00:00:10.00 B 00:00:20.00 C 00:00:30.00 D", 0},
      {"binary and text stamps compare", {"#12.345 X", "@12.34 X"}, 60, "00:00:12.34 X", 1},
      {"a frame with no readable time follows the frame before it",
       {"@10 X ? Y", "@5 X @7 Z"}, 60, "00:00:05.00 X +Y 00:00:07.00 Z", 1},
      {"frames before the first stamp come first", {"P @0 X", "@1 Y"}, 60, "+P 00:00:00.00 X 00:00:01.00 Y", 0},
      {"logs without stamps come first, in the order given, unmatched",
       {"@0 X", "Q R", "Q"}, 60, "+Q +R +Q 00:00:00.00 X", 0},
      {"stamps jumping back under 10 minutes are sorted", {"@0 A @500 B @200 C"}, 60,
       "00:00:00.00 A 00:03:20.00 C 00:08:20.00 B", 0},
      {"stamps jumping back over 10 minutes stay where they come", {"@0 A @1200 B @300 C @1210 D"}, 60,
       "00:00:00.00 A 00:20:00.00 B 00:05:00.00 C 00:20:10.00 D", 0},
  };
  // A jump back under 10 minutes (500 to 200 s) is sorted into time order, while one over 10
  // minutes (1200 to 300 s) stays where it is. Frames before any stamp, and logs with no stamps at
  // all, come first and are shown with "+". The logs are named log0, log1 and so on.
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, Bytes>> logs;
    for (std::size_t i = 0; i < c.logs.size(); ++i) logs.emplace_back("log" + std::to_string(i), SmallLog(c.logs[i]));
    const Merged m = Merge(logs, c.window);
    EXPECT_EQ(Shown(m.log), c.expected) << c.what;
    EXPECT_EQ(m.result.duplicatesRemoved, c.duplicates) << c.what;
  }
}

TEST(MergeSmallLogs, CountsFramesOutOfOrderAndWithoutTime) {
  // C jumps back 900 s, over the limit, so it is out of order. D and E follow a stamp with no
  // time, so both count as untimed. Only A is also in b, which leaves four frames only here and
  // five transmissions in all.
  const Merged m = Merge({{"a", SmallLog("@0 A @1200 B @300 C ? D E")}, {"b", SmallLog("@0 A")}});
  EXPECT_EQ(m.result.logs[0].outOfOrder, 1u);
  EXPECT_EQ(m.result.logs[0].untimed, 2u);
  EXPECT_EQ(m.result.logs[0].onlyHere, 4u);  // B, C, D, E
  EXPECT_EQ(m.result.logs[1].onlyHere, 0u);
  EXPECT_EQ(m.result.transmissions, 5u);
  EXPECT_NE(m.table.find("a: 2 data frames with no readable time"), std::string::npos) << m.table;
}

TEST(MergeSmallLogs, OffsetNeedsTwentyPairsWithASmallSpread) {
  struct OffsetCase {
    const char* what;
    int pairs;
    double behind;  // b's clock minus a's
    double jitter;  // added to every second of b's stamps
    std::string expected;
  };
  const std::vector<OffsetCase> cases = {
      {"19 pairs are too few", 19, 1.5, 0, ""},
      {"20 steady pairs", 20, 1.5, 0, "b is 1.50 s behind a"},
      {"b ahead", 21, -2, 0, "a is 2.00 s behind b"},
      {"a spread of 0.4 s", 20, 1.5, 0.4, "b is 1.70 s behind a"},
      {"a spread of 0.6 s is no steady offset", 40, 1.5, 0.6, ""},
  };
  for (const auto& c : cases) {
    std::string a, b;
    for (int i = 0; i < c.pairs; ++i) {
      // A frame comes every 10 s from 100 s on, and b's copy is shifted by behind, plus jitter on
      // odd i. A jitter of 0.4 gives half the pairs 1.5 and half 1.9, reported as 1.70, while 0.6
      // is too wide for any offset. std::to_string writes six decimals, and the spaces around the
      // names keep the words apart.
      const double at = 100 + 10.0 * i;
      const std::string name = " F" + std::to_string(i) + " ";
      a += "@" + std::to_string(at) + name;
      b += "@" + std::to_string(at + c.behind + (i % 2 ? c.jitter : 0)) + name;
    }
    const Merged m = Merge({{"a", SmallLog(a)}, {"b", SmallLog(b)}});
    if (c.expected.empty()) {
      EXPECT_TRUE(m.result.offsets.empty()) << c.what << "\n" << m.table;
    } else {
      EXPECT_NE(m.table.find(c.expected), std::string::npos) << c.what << "\n" << m.table;
      EXPECT_EQ(m.result.offsets.size(), 1u) << c.what;
    }
  }
}

TEST(MergeSmallLogs, HoldsNoMoreThanItsShareOfEachLog) {
  // Shapes that would keep a log's frames in the sorting buffer: a stuck
  // clock, stamps that jump back before every frame, stamps that stop
  // reading, no stamps at all. Each log may hold `limit` bytes, plus the
  // frames of the block being read and the group being read (a frame and at
  // most 1 MiB of frames with no time).
  constexpr std::size_t kLimit = 4096;
  // Every frame is 203 bytes: command byte 0x00, i in two bytes with the low byte first, then 200
  // filler bytes, so frames up to 65535 are all distinct.
  const Bytes filler(200, 0x42);
  const auto frame = [&](std::size_t i) {
    Bytes f{0x00, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)};
    f.insert(f.end(), filler.begin(), filler.end());
    return f;
  };
  struct Shape {
    const char* what;
    std::function<void(Bytes&, std::size_t)> write;  // the i-th frame and what goes before it
    std::size_t frames;
    std::uint64_t slack;
  };
  // A stuck clock is one stamp followed by 4000 frames at the same time. Jumping back puts a
  // binary stamp before every frame, alternating between an hour later and the start of the day.
  // Stopping puts one stamp and then a stamp with no time, leaving 29998 untimed frames, so slack
  // grows by 1 MiB there.
  const std::vector<Shape> shapes = {
      {"a stuck clock", [](Bytes& log, std::size_t i) { if (i == 0) AppendStamp(log, kDay, false); }, 4000, 256},
      {"stamps jumping back", [](Bytes& log, std::size_t i) { AppendStamp(log, kDay + (i % 2 ? 0 : 3600000), true); },
       4000, 256},
      {"stamps that stop reading",
       [](Bytes& log, std::size_t i) {
         if (i == 0) AppendStamp(log, kDay, false);
         if (i == 1) AppendTextStampFrame(log, "no time");
       },
       30000, (std::uint64_t{1} << 20) + 256},
      {"no stamps", [](Bytes&, std::size_t) {}, 30000, (std::uint64_t{1} << 20) + 256},
  };
  for (const auto& shape : shapes) {
    Bytes log;
    for (std::size_t i = 0; i < shape.frames; ++i) {
      shape.write(log, i);
      AppendKissFrame(log, frame(i));
    }
    Bytes other;
    AppendStamp(other, kDay + 1000, false);
    // b holds one copy of frame(1) a second into the day, so it is either matched as a duplicate
    // or written on its own.
    AppendKissFrame(other, frame(1));
    std::vector<MergeLog> in;
    in.push_back({"a", MemorySource(log)});
    in.push_back({"b", MemorySource(other)});
    Bytes out;
    const MergeResult r = MergeLogs(std::move(in), 60, [&out](const std::uint8_t* d, std::size_t n) {
      out.insert(out.end(), d, d + n);
      return Status();
    }, nullptr, kLimit);
    // peakHeldBytes is the most of log a held at once, and kLimit is each log's share, passed to
    // MergeLogs.
    EXPECT_LE(r.logs[0].peakHeldBytes, kLimit + kMergeReadBlock + shape.slack) << shape.what;
    // The log must be at least four times the allowed hold, so staying under the bound shows that
    // frames were let go rather than all kept.
    EXPECT_GT(log.size(), 4 * (kLimit + kMergeReadBlock + shape.slack)) << shape.what;
    // Nothing is lost: every frame of a, and b's own unless it matched.
    const auto written = DataFrames(out);
    // Every input frame is either written or counted as a duplicate: all of a's frames plus b's
    // one.
    EXPECT_EQ(written.size() + r.duplicatesRemoved, shape.frames + 1) << shape.what;
    std::size_t next = 0;
    // a's frames must appear in their own order as a subsequence, and b's copy may sit among them.
    for (const auto& w : written) {
      if (next < shape.frames && w.frame == frame(next)) ++next;
    }
    EXPECT_EQ(next, shape.frames) << shape.what << ": a's frames out of their order";
  }
}

// ---- Files ----

class CancelAtOnce : public MergeObserver {
 public:
  // Counts progress reports. MergeCancelled always answers yes, so the merge stops at its first
  // check.
  void MergeProgress(std::uint64_t, std::uint64_t) override { ++calls; }
  bool MergeCancelled() override { return true; }
  int calls = 0;
};

TEST(MergeLogFiles, AnUnreadableLogIsNamedAndTheOthersMerged) {
  TempDir dir;
  KissLogBuilder().Utc("14-Mar-2024 09:00:00.00").Frame(EpsFrame()).WriteTo(dir / "a.kss");
  std::filesystem::create_directory(dir / "folder.kss");
  const auto out = (dir / "merged.kss").string();
  // The inputs are a readable log, a path that does not exist and a folder with a .kss name.
  const MergeResult r = MergeLogFiles({(dir / "a.kss").string(), (dir / "missing.kss").string(),
                                       (dir / "folder.kss").string()},
                                      out, 60);
  EXPECT_TRUE(r.written.ok()) << r.written.error();
  ASSERT_EQ(r.logs.size(), 3u);
  EXPECT_TRUE(r.logs[0].read.ok());
  EXPECT_FALSE(r.logs[1].read.ok());
  EXPECT_FALSE(r.logs[2].read.ok());
  EXPECT_EQ(r.logs[2].read.error(), "is a folder");
  std::ostringstream table;
  WriteMergeTable(r, table);
  // The table names the log by its file stem and gives the system's error text.
  EXPECT_NE(table.str().find("missing: not read (No such file or directory)"), std::string::npos) << table.str();
  std::ifstream in(out, std::ios::binary);
  const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(DataFrames(bytes).size(), 1u);
  // a's one data frame carries its own stamp.
  EXPECT_EQ(DataFrames(bytes)[0].stamp, "14-Mar-2024 09:00:00.00 UTC");
}

TEST(MergeLogFiles, CancelledOrFailedLeavesNoFile) {
  TempDir dir;
  KissLogBuilder().Utc("14-Mar-2024 09:00:00.00").Frame(EpsFrame()).WriteTo(dir / "a.kss");
  const auto out = (dir / "merged.kss").string();
  CancelAtOnce cancel;
  const MergeResult r = MergeLogFiles({(dir / "a.kss").string()}, out, 60, &cancel);
  EXPECT_TRUE(r.cancelled);
  // Progress was reported before the cancel took effect.
  EXPECT_GT(cancel.calls, 0);
  // Only the log is left: no merged file and no temporary file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

  const MergeResult none = MergeLogFiles({(dir / "missing.kss").string()}, out, 60);
  EXPECT_FALSE(none.written.ok());
  // When no input can be read, nothing is written and no output file appears.
  EXPECT_FALSE(std::filesystem::exists(out));

  // Writes to /dev/full fail, so written carries an error with text.
  const MergeResult full = MergeLogFiles({(dir / "a.kss").string()}, "/dev/full", 60);
  EXPECT_FALSE(full.written.ok());
  EXPECT_FALSE(full.written.error().empty());
}

TEST(MergeLogFiles, OutputThatIsAnInputIsKnown) {
  TempDir dir;
  const auto a = KissLogBuilder().Utc("14-Mar-2024 09:00:00.00").WriteTo(dir / "a.kss").string();
  std::filesystem::create_symlink(a, dir / "link.kss");
  std::filesystem::create_hard_link(a, dir / "hard.kss");
  // The same path, a symlink and a hard link to an input all count. So does a path with a "."
  // segment naming an input that does not exist yet.
  EXPECT_TRUE(MergeOutputIsInput(a, {a}));
  EXPECT_TRUE(MergeOutputIsInput((dir / "link.kss").string(), {a}));
  EXPECT_TRUE(MergeOutputIsInput((dir / "hard.kss").string(), {a}));
  EXPECT_TRUE(MergeOutputIsInput((dir / "." / "new.kss").string(), {(dir / "new.kss").string()}));
  EXPECT_FALSE(MergeOutputIsInput((dir / "merged.kss").string(), {a}));
}

TEST(MergeLogs, LongFramesAreLeftOutAndCounted) {
  Bytes log;
  AppendStamp(log, kDay, false);
  // One byte over kMergeFrameLimit is dropped and counted in tooLong, while a frame of exactly the
  // limit is kept.
  AppendKissFrame(log, Bytes(kMergeFrameLimit + 1, 0x00));
  AppendStamp(log, kDay + 1000, false);
  AppendKissFrame(log, Bytes(kMergeFrameLimit, 0x01));
  const Merged m = Merge({{"a", log}});
  EXPECT_EQ(m.result.logs[0].tooLong, 1u);
  const auto written = DataFrames(m.log);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].frame.size(), kMergeFrameLimit);
  EXPECT_NE(m.table.find("a: 1 data frames over 64 KiB left out"), std::string::npos) << m.table;
}

}  // namespace
}  // namespace norvala::test
