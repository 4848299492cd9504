// The limits file, a value's level, the alarm level rule with
// min_violations, and the statistics of every record.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/health/alarms.h"
#include "core/health/channel_statistics.h"
#include "core/health/limits.h"
#include "core/decode/export_names.h"

namespace norvala {
namespace {

// Checks how limits are parsed from CSV text, how one value maps to an alarm level, and how the
// alarm tracker and monitor apply min_violations across records. It also checks the statistics
// kept for each channel. Parse wraps ParseLimits and turns a failed parse into a test failure,
// returning an empty table so later checks still run. A table's ranges nest from watch at index 0
// to severe at index 4, and a value's raw level is the most severe range it lies outside, with
// bounds counting as inside. AlarmTracker, AlarmMonitor and ChannelStatistics are fed records one
// at a time and read afterwards.
constexpr const char* kAllColumns =
    "channel,watch_low,watch_high,warning_low,warning_high,distress_low,distress_high,critical_low,critical_high,"
    "severe_low,severe_high,min_violations\n";

// On failure the EXPECT_TRUE prints the error as located in a file named limits.csv, and an empty
// LimitsTable comes back, so every later lookup finds no limits instead of crashing.
LimitsTable Parse(const std::string& text) {
  LimitsParse p = ParseLimits(text);
  EXPECT_TRUE(p.table) << p.error.Message("limits.csv");
  return p.table ? *p.table : LimitsTable{};
}

TEST(Limits, ValueLevelIsTheMostSevereRangeItLiesOutside) {
  // Nested ranges on channel 1; channel 2 has only upper bounds, and the
  // warning range on channel 3 is narrower than its critical one is wide.
  const LimitsTable t = Parse(std::string(kAllColumns) +
                              "1,10,20,8,22,6,24,4,26,2,28,\n"
                              "2,,5,,,,7,,,,,\n"
                              "3,,,0,1,,,,,,,\n");
  struct Case {
    int channel;
    double value;
    AlarmLevel level;
  };
  // Bounds count as inside their range: 10 and 20 stay Ok, 8 is only Watch and 28 only Critical.
  // 9.999 leaves watch [10,20] but not warning [8,22], so it is Watch; 28.01 leaves severe [2,28],
  // so it is Severe. Channel 2 has no lower bounds, so -1e9 is Ok, and 7.5 passes distress_high 7
  // with no higher bound set, so it is Distress. Channel 4 has no row, so any value is Ok.
  for (const Case& c : {Case{1, 15, AlarmLevel::Ok}, Case{1, 10, AlarmLevel::Ok}, Case{1, 20, AlarmLevel::Ok},
                        Case{1, 9.999, AlarmLevel::Watch}, Case{1, 20.5, AlarmLevel::Watch},
                        Case{1, 8, AlarmLevel::Watch}, Case{1, 7.9, AlarmLevel::Warning},
                        Case{1, 23, AlarmLevel::Warning}, Case{1, 25, AlarmLevel::Distress}, Case{1, 3, AlarmLevel::Critical},
                        Case{1, 27, AlarmLevel::Critical}, Case{1, 28, AlarmLevel::Critical},
                        Case{1, 28.01, AlarmLevel::Severe}, Case{1, -1e300, AlarmLevel::Severe},
                        Case{2, -1e9, AlarmLevel::Ok}, Case{2, 5, AlarmLevel::Ok}, Case{2, 6, AlarmLevel::Watch},
                        Case{2, 7.5, AlarmLevel::Distress}, Case{3, 0.5, AlarmLevel::Ok},
                        Case{3, 2, AlarmLevel::Warning}, Case{4, 1e9, AlarmLevel::Ok}}) {
    EXPECT_EQ(t.RawLevelOf(c.channel, c.value), c.level) << "channel " << c.channel << " value " << c.value;
  }
}

TEST(Limits, FileFormsThatAreAccepted) {
  // A BOM, comments, blank lines, CR LF, columns in another order, a quoted
  // name with a comma-free unit, missing trailing cells, blanks around numbers.
  const std::string name = ChannelExportName(19);  // "Power Batt A Temp [C]"
  // The BOM, CR LF endings and '#' lines are skipped. The header gives only four columns, so
  // min_violations comes first and channel third, and the row ",,7" leaves min_violations and
  // severe_high blank.
  const std::string text = "\xEF\xBB\xBF# An example file\r\n"
                           "\r\n"
                           "min_violations,severe_high,channel,warning_low\r\n"
                           "# a comment between rows\r\n"
                           "3, 40 ,\"" + name + "\",-5.5\r\n"
                           ",,7\r\n"
                           "2,1e3,57\n";
  const LimitsTable t = Parse(text);
  ASSERT_EQ(t.Rows().size(), 3u);
  const ChannelLimits* a = t.For(19);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->minViolations, 3u);
  // ranges is indexed by level, so severe_high 40 lands in ranges[4] and warning_low -5.5 in
  // ranges[1], while watch at index 0 has neither bound.
  EXPECT_EQ(a->ranges[4].high, 40.0);
  EXPECT_EQ(a->ranges[1].low, -5.5);
  EXPECT_FALSE(a->ranges[0].low || a->ranges[0].high);
  const ChannelLimits* b = t.For(7);
  ASSERT_NE(b, nullptr);
  // A blank min_violations cell gives 1.
  EXPECT_EQ(b->minViolations, 1u);
  // Exponent notation is accepted: 1e3 reads as 1000.
  EXPECT_EQ(t.For(57)->ranges[4].high, 1000.0);
  EXPECT_EQ(t.For(8), nullptr);
}

TEST(Limits, FilesThatCannotBeUsedNameTheLineAndColumn) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t line;
    std::size_t column;
    const char* reason;  // a piece of the reason
  };
  const std::vector<Case> cases{
      {"unknown channel number", "channel,watch_low\n1,2\n99,3\n", 3, 1, "unknown channel"},
      {"unknown channel name", "# c\nwatch_low,channel\n1,Bus Voltage\n", 3, 2, "unknown channel"},
      {"sun sensors are no channels", "channel\nSun 1\n", 2, 1, "unknown channel"},
      {"not a number", "channel,watch_low,watch_high\n1,2,abc\n", 2, 3, "not a finite number"},
      {"infinity", "channel,warning_high\n1,inf\n", 2, 2, "not a finite number"},
      {"nan", "channel,warning_high\n1,nan\n", 2, 2, "not a finite number"},
      {"decimal comma", "channel,warning_high\n1,\"2,5\"\n", 2, 2, "not a finite number"},
      {"trailing text", "channel,warning_high\n1,2.5V\n", 2, 2, "not a finite number"},
      {"unknown column", "channel,watch_lo\n", 1, 2, "unknown column"},
      {"column twice", "channel,watch_low,watch_low\n", 1, 3, "given twice"},
      {"channel listed twice", "channel,watch_low\n1,0\n2,0\n01,0\n", 4, 1, "listed twice"},
      {"same channel by name and number", "channel\nSPB / MPPT Bus Voltage [V]\n1\n", 3, 1, "listed twice"},
      {"min_violations zero", "channel,min_violations\n1,0\n", 2, 2, "positive whole number"},
      {"min_violations fraction", "channel,min_violations\n1,1.5\n", 2, 2, "positive whole number"},
      {"min_violations negative", "channel,min_violations\n1,-2\n", 2, 2, "positive whole number"},
      {"more cells than columns", "channel,watch_low\n1,2,3\n", 2, 3, "more cells"},
      {"no channel column", "watch_low\n1\n", 1, 0, "no \"channel\" column"},
      {"no channel in a row", "channel,watch_low\n,1\n", 2, 1, "no channel"},
      {"quote never closed", "channel,watch_low\n\"1,2\n", 2, 1, "not closed"},
      {"empty file", "", 0, 0, "no header row"},
      {"only comments", "# nothing\n\n", 0, 0, "no header row"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LimitsParse p = ParseLimits(c.text);
    EXPECT_FALSE(p.table);
    EXPECT_EQ(p.error.line, c.line);
    EXPECT_EQ(p.error.column, c.column);
    // Only a piece of the reason has to match, so the wording around it can change.
    EXPECT_NE(p.error.reason.find(c.reason), std::string::npos) << p.error.reason;
  }
  const LimitsError e{4, 2, "what"};
  // Message joins the file name, line, column and reason in that order.
  EXPECT_EQ(e.Message("my.csv"), "my.csv: line 4, column 2: what");
}

// A cell quoted in a message can never rewrite the terminal it is shown on.
TEST(Limits, CellsQuotedInErrorsShowControlBytesEscaped) {
  const std::string esc = "\x1b]2;owned\x07";
  // Each text puts the cell with the control bytes where a different error quotes it: channel,
  // column name, number and whole number.
  const std::vector<std::string> texts{
      "channel,watch_low\n" + esc + ",1\n",           // unknown channel
      "channel,watch_" + esc + "\n",                   // unknown column
      "channel,watch_low\n1,2" + esc + "\n",          // not a number
      "channel,min_violations\n1," + esc + "\n",      // not a whole number
  };
  for (const std::string& text : texts) {
    const LimitsParse p = ParseLimits(text);
    ASSERT_FALSE(p.table);
    const std::string message = p.error.Message("limits.csv");
    EXPECT_EQ(message.find('\x1b'), std::string::npos) << message;
    EXPECT_EQ(message.find('\x07'), std::string::npos) << message;
    // The bytes must show up as the text \x1B and \x07, in uppercase hex, while the printable part
    // around them is kept as it is.
    EXPECT_NE(message.find("\\x1B]2;owned\\x07"), std::string::npos) << message;
  }
}

// Values on channel 1 that give each raw level exactly.
double ValueOfLevel(int level) {
  // Against low bounds 10, 8, 6, 4 and 2, the value 15 is Ok, 9 is Watch, 7 Warning, 5 Distress, 3
  // Critical and 1 Severe; level must lie from 0 to 5.
  static constexpr double kValues[] = {15, 9, 7, 5, 3, 1};
  return kValues[level];
}

TEST(Alarms, LevelChangesOnlyWhenTheLastMinViolationsAgree) {
  struct Case {
    const char* what;
    std::uint64_t m;
    std::vector<int> raw;       // raw level of each record
    std::vector<int> expected;  // the channel's level after each record
  };
  // The level moves only when each of the last m raw levels differs from the current one, all on
  // the same side of it. Going up, it moves to the least severe level in that run: {4,2} moves it
  // to 2. Going down, it moves to the most severe: {1,3} below 5 gives 3. A raw level equal to the
  // current one, or a window mixing levels above and below, changes nothing. Records read before a
  // change stay in the window: {2,4} gives 2, then {4,4} gives 4.
  const std::vector<Case> cases{
      {"m=1 follows each record", 1, {0, 2, 5, 1, 0, 0}, {0, 2, 5, 1, 0, 0}},
      {"m=2 needs two in a row", 2, {2, 0, 2, 2, 0, 0}, {0, 0, 0, 2, 2, 0}},
      {"up to the least severe of the run", 2, {4, 2, 5, 5}, {0, 2, 2, 5}},
      {"down to the most severe of the run", 2, {5, 5, 1, 3, 0, 0}, {0, 5, 5, 3, 3, 0}},
      {"a mixed window changes nothing", 3, {3, 3, 3, 0, 4, 4, 4}, {0, 0, 3, 3, 3, 3, 4}},
      {"window of records before a change still counts", 2, {2, 4, 4}, {0, 2, 4}},
      {"equal to the current level breaks a run", 2, {2, 2, 2, 3, 2, 3}, {0, 2, 2, 2, 2, 2}},
      {"back to ok is a change", 3, {1, 1, 1, 0, 0, 0}, {0, 0, 1, 1, 1, 0}},
  };
  const std::string limits = "channel,watch_low,warning_low,distress_low,critical_low,severe_low,min_violations\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only low bounds are set, so each value from ValueOfLevel hits its level exactly; the case's
    // m becomes min_violations.
    const LimitsTable t = Parse(limits + "1,10,8,6,4,2," + std::to_string(c.m) + "\n");
    AlarmTracker tracker(t);
    int level = 0;
    for (std::size_t i = 0; i < c.raw.size(); ++i) {
      const auto change = tracker.Feed(1, ValueOfLevel(c.raw[i]));
      // Feed returns a change only when the level moves. Then previous must equal the level
      // tracked here, the new level must differ from it, and value must be the value just fed.
      if (change) {
        EXPECT_EQ(static_cast<int>(change->previous), level) << "record " << i;
        EXPECT_NE(static_cast<int>(change->level), level) << "record " << i;
        EXPECT_EQ(change->value, ValueOfLevel(c.raw[i]));
        level = static_cast<int>(change->level);
      }
      EXPECT_EQ(level, c.expected[i]) << "record " << i;
      // Current must agree with the last change after every record, not only after records that
      // change it.
      EXPECT_EQ(static_cast<int>(tracker.Current(1)), level);
    }
  }
  // A channel without limits never changes.
  const LimitsTable t = Parse(limits + "1,10,8,6,4,2,1\n");
  AlarmTracker tracker(t);
  // Channel 2 has no row, so even an extreme value reports nothing.
  EXPECT_FALSE(tracker.Feed(2, -1e9));
}

TEST(Alarms, MonitorReportsEachChangeOfARecordInChannelOrder) {
  // Limits for two EPS channels, listed in the file in reverse order.
  const LimitsTable t = Parse("channel,warning_high\n9,1\n3,1\n");
  AlarmMonitor monitor(t);
  struct Seen : AlarmListener {
    std::vector<std::pair<std::string, AlarmChange>> changes;
    void OnAlarm(const RecordPlace& at, const AlarmChange& c) override { changes.emplace_back(at.timeText, c); }
  } seen;
  monitor.AddListener(&seen);
  EpsRecord r;
  // 2 exceeds warning_high 1 on both channels, so t1 raises both to Warning. At t2 slot 9 drops to
  // 0 and returns to Ok, while slot 3 stays at Warning and reports nothing.
  r.Slot(3) = 2;
  r.Slot(9) = 2;
  monitor.OnRecord(RecordPlace{"a.kss", 1, "t1"}, RecordSeen(r));
  r.Slot(9) = 0;
  monitor.OnRecord(RecordPlace{"a.kss", 2, "t2"}, RecordSeen(r));
  const ComRecord com{};
  monitor.OnRecord(RecordPlace{"a.kss", 3, "t3"}, RecordSeen(com));  // another kind: no change
  ASSERT_EQ(seen.changes.size(), 3u);
  EXPECT_EQ(seen.changes[0].second.channel, 3);
  EXPECT_EQ(seen.changes[1].second.channel, 9);
  EXPECT_EQ(seen.changes[2].first, "t2");
  EXPECT_EQ(seen.changes[2].second.level, AlarmLevel::Ok);
  EXPECT_EQ(seen.changes[2].second.previous, AlarmLevel::Warning);
  // Changes counts changes into each level: two into Warning and one back into Ok.
  EXPECT_EQ(monitor.Changes(AlarmLevel::Warning), 2u);
  EXPECT_EQ(monitor.Changes(AlarmLevel::Ok), 1u);
}

TEST(Statistics, EqualAPlainComputationOverEveryRecord) {
  // A fixed seed makes the 5000 values the same on every run.
  std::mt19937_64 rng(7);
  std::normal_distribution<double> dist(3.3, 0.25);
  ChannelStatistics stats;
  std::vector<double> values;
  std::vector<std::string> times;
  for (int i = 0; i < 5000; ++i) {
    EpsRecord r;
    const double v = std::round(dist(rng) * 100) / 100;  // repeats, so "first record" matters
    r.Slot(4) = v;
    times.push_back("t" + std::to_string(i));
    values.push_back(v);
    stats.OnRecord(RecordPlace{"a.kss", static_cast<std::uint64_t>(i + 1), times.back()}, RecordSeen(r));
  }
  double sum = 0;
  for (const double v : values) sum += v;
  const double mean = sum / static_cast<double>(values.size());
  double squares = 0;
  for (const double v : values) squares += (v - mean) * (v - mean);
  // This is the sample standard deviation, dividing by the count minus 1.
  const double sd = std::sqrt(squares / static_cast<double>(values.size() - 1));
  // min_element and max_element return the first of equal values, so the statistics must keep the
  // time of the first record that reached the minimum or the maximum.
  const auto minAt = std::min_element(values.begin(), values.end()) - values.begin();
  const auto maxAt = std::max_element(values.begin(), values.end()) - values.begin();

  const ChannelStats& s = stats.Of(4);
  EXPECT_EQ(s.count, values.size());
  EXPECT_EQ(s.minimum, values[static_cast<std::size_t>(minAt)]);
  EXPECT_EQ(s.maximum, values[static_cast<std::size_t>(maxAt)]);
  EXPECT_EQ(s.minimumTime, times[static_cast<std::size_t>(minAt)]);
  EXPECT_EQ(s.maximumTime, times[static_cast<std::size_t>(maxAt)]);
  // The mean is compared exactly with the in-order sum divided by the count, while the deviation
  // only needs to agree within a relative 1e-12.
  EXPECT_EQ(s.Mean(), mean);
  EXPECT_NEAR(s.StandardDeviation(), sd, 1e-12 * sd);
  // Every other EPS channel saw 5000 zeros; no COM record came.
  EXPECT_EQ(stats.Of(5).count, 5000u);
  EXPECT_EQ(stats.Of(5).StandardDeviation(), 0.0);
  // Only EpsRecords were fed, so a COM channel has a count of 0.
  EXPECT_EQ(stats.Of(kComFirst).count, 0u);
}

}  // namespace
}  // namespace norvala
