// norvala-decode --limits, --alarms and the report's channel statistics,
// run as a user would on the demo pass, checked against levels and figures
// worked out here from the record lines and the CSV rows.

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "support/run_decode.h"

namespace norvala {
namespace {

using nlohmann::json;
using Outcome = test::CommandOutcome;
using test::Decode;
using test::ReadFile;

// The demo pass ships with the samples; every test below decodes this same file.
const std::string kDemo = std::string(NORVALA_SAMPLES_DIR) + "/demo-pass.kss";

// A level's index is its number: RawLevel and RuleFollower return these indices, 0 for "ok" up to
// 5 for "severe".
const std::vector<std::string> kLevels{"ok", "watch", "warning", "distress", "critical", "severe"};

// One channel's limits as the test writes them into the file.
struct TestLimits {
  // A channel written as digits is looked up by its number, and any other text is looked up by its
  // name.
  std::string channel;  // number or name, as written
  std::string key;      // the channel's name in the record lines
  // There are ten cells, a low and a high for each level from watch to severe; nullopt leaves that
  // cell empty in the file.
  std::vector<std::optional<double>> bounds;  // watch_low, watch_high, ... severe_high
  // This is min_violations, the number of raw levels in a row that the rule needs before the level
  // may change.
  std::size_t m;
};

// Ranges that the demo pass crosses several times, on four record kinds;
// the bus voltage by number, the others by name.
const std::vector<TestLimits> kDemoLimits{
    {"1", "SPB / MPPT Bus Voltage [V]", {7.58, 7.66, 7.57, 7.67, std::nullopt, 7.675, {}, {}, {}, {}}, 1},
    {"Power 3V3 A out [V]", "Power 3V3 A out [V]", {3.305, 3.32, {}, {}, {}, {}, 3.3, {}, {}, {}}, 2},
    {"COM HK RSSI", "COM HK RSSI", {-100, {}, {}, {}, {}, {}, {}, {}, -112, {}}, 3},
    {"Magn 0 z axis", "Magn 0 z axis", {{}, 2900, {}, 2950, {}, {}, {}, 3000, {}, {}}, 1},
};

// The result is a header of twelve columns, then one row per limit: m, the quoted channel, then
// its ten bounds, with an empty cell for each missing one.
std::string LimitsFile(const std::vector<TestLimits>& limits) {
  std::string text =
      "# limits for the test\n"
      "min_violations,channel,watch_low,watch_high,warning_low,warning_high,distress_low,distress_high,"
      "critical_low,critical_high,severe_low,severe_high\n";
  for (const TestLimits& l : limits) {
    text += std::to_string(l.m) + ",\"" + l.channel + "\"";
    for (const auto& b : l.bounds) {
      text += ',';
      if (b) {
        std::ostringstream s;
        // Seventeen significant digits make each written bound read back as the same double.
        s.precision(17);
        s << *b;
        text += s.str();
      }
    }
    text += '\n';
  }
  return text;
}

// The result is the highest level whose low or high bound the value strictly crosses. For the bus
// voltage, 7.672 is above 7.66 (watch high) and 7.67 (warning high) but not above 7.675 (distress
// high), so it gives 2, "warning". A value equal to a bound crosses nothing.
int RawLevel(const TestLimits& l, double v) {
  int level = 0;
  for (int k = 0; k < 5; ++k) {
    const auto& low = l.bounds[static_cast<std::size_t>(2 * k)];
    const auto& high = l.bounds[static_cast<std::size_t>(2 * k + 1)];
    if ((low && v < *low) || (high && v > *high)) level = k + 1;
  }
  return level;
}

// The rule as the limits file's users read it: the last m raw levels all
// above the current one raise it to their least severe, all below lower it
// to their most severe.
struct RuleFollower {
  std::deque<int> last;
  int current = 0;
  // Until m raw levels have been seen, nothing is returned. Once they have, a window that lies
  // wholly above the current level moves it to the window's minimum, and a window wholly below
  // moves it to the window's maximum; a mixed window keeps it. With m = 2 and current 0, the raw
  // levels 1 then 3 raise it to 1, "watch". An unchanged level also returns nullopt.
  std::optional<int> Next(int raw, std::size_t m) {
    last.push_back(raw);
    if (last.size() > m) last.pop_front();
    if (last.size() < m) return std::nullopt;
    bool allAbove = true;
    bool allBelow = true;
    for (const int l : last) {
      allAbove = allAbove && l > current;
      allBelow = allBelow && l < current;
    }
    int next = current;
    if (allAbove) next = *std::min_element(last.begin(), last.end());
    if (allBelow) next = *std::max_element(last.begin(), last.end());
    if (next == current) return std::nullopt;
    current = next;
    return next;
  }
};

// The text of a member's value as the line holds it.
std::string RawValue(const std::string& line, const std::string& key) {
  // The number is taken as text, up to the next comma or closing brace, so it is compared exactly
  // as the decoder printed it rather than as json would reformat it.
  const std::string quoted = json(key).dump() + ":";
  const auto at = line.find(quoted);
  EXPECT_NE(at, std::string::npos) << key;
  const auto from = at + quoted.size();
  return line.substr(from, line.find_first_of(",}", from) - from);
}

// Channel numbers by name, from --channels.
std::map<std::string, int> ChannelNumbers(const test::TempDir& dir) {
  // The first line of the --channels output is skipped; each following line starts with the
  // number, then a tab, then the name up to the next tab.
  const Outcome r = Decode(dir, {"--channels"});
  EXPECT_EQ(r.status, 0);
  std::map<std::string, int> numbers;
  std::istringstream in(r.out);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    const auto tab = line.find('\t');
    numbers[line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1)] = std::stoi(line.substr(0, tab));
  }
  return numbers;
}

// The same pass is decoded once without limits, and the expected alarm output is built from those
// plain lines. Each alarm line follows the record that caused it directly, and several alarms from
// one record come in the order of kDemoLimits.
TEST(AlarmsCli, JsonLinesHoldEveryChangeRightAfterItsRecord) {
  test::TempDir dir;
  const auto numbers = ChannelNumbers(dir);
  test::WriteFile(dir / "limits.csv", LimitsFile(kDemoLimits));
  const Outcome plain = Decode(dir, {"--jsonl", (dir / "plain.jsonl").string(), kDemo});
  ASSERT_EQ(plain.status, 0) << plain.err;
  const Outcome r = Decode(dir, {"--limits", (dir / "limits.csv").string(), "--jsonl",
                                 (dir / "alarms.jsonl").string(), kDemo});
  ASSERT_EQ(r.status, 0) << r.err;

  std::vector<std::string> expected;  // the plain lines with the alarm lines worked out here
  std::map<std::string, RuleFollower> followers;
  std::istringstream plainLines(ReadFile(dir / "plain.jsonl"));
  std::map<std::string, int> changesPerLevel;
  for (std::string line; std::getline(plainLines, line);) {
    expected.push_back(line);
    const json record = json::parse(line);
    if (!record.contains("channels")) continue;
    for (const TestLimits& l : kDemoLimits) {
      // Cam and request records never feed the rule, even when they hold the channel's key.
      if (!record["channels"].contains(l.key) || record["kind"] == "cam" || record["kind"] == "request") continue;
      const double v = record["channels"][l.key];
      RuleFollower& f = followers[l.key];
      // The previous level is read before Next, because Next overwrites current when the level
      // changes.
      const int previous = f.current;
      const auto change = f.Next(RawLevel(l, v), l.m);
      if (!change) continue;
      ++changesPerLevel[kLevels[static_cast<std::size_t>(*change)]];
      std::ostringstream text;
      text << R"({"kind":"alarm","utc":)" << record["utc"].dump() << R"(,"time":)" << record["time"].dump()
           << R"(,"file":)" << record["file"].dump() << R"(,"frame":)" << record["frame"].dump()
           << R"(,"channel":)" << numbers.at(l.key) << R"(,"name":)" << json(l.key).dump()
           << R"(,"value":)" << RawValue(line, l.key) << R"(,"level":")"
           << kLevels[static_cast<std::size_t>(*change)] << R"(","previous":")"
           << kLevels[static_cast<std::size_t>(previous)] << R"("})";
      expected.push_back(text.str());
    }
  }
  // Every level the test's ranges reach is crossed, so the comparison is not
  // of two empty lists.
  EXPECT_GE(changesPerLevel["warning"], 2);
  EXPECT_GE(changesPerLevel["ok"], 2);
  EXPECT_GE(changesPerLevel["watch"], 1);
  EXPECT_GE(changesPerLevel["distress"] + changesPerLevel["critical"] + changesPerLevel["severe"], 1);

  std::istringstream got(ReadFile(dir / "alarms.jsonl"));
  std::size_t i = 0;
  // The output is compared line by line, so a missing or extra line is reported with its number;
  // the final count catches any lines that are missing at the end.
  for (std::string line; std::getline(got, line); ++i) {
    ASSERT_LT(i, expected.size());
    EXPECT_EQ(line, expected[i]) << "line " << i + 1;
  }
  EXPECT_EQ(i, expected.size());
}

// Each alarm in the JSON lines becomes one text line: utc, name, raw value and "previous ->
// level", separated by tabs. These lines begin the --alarms output in the same order.
TEST(AlarmsCli, AlarmTextLinesAndTheirCountsFollowTheJsonLines) {
  test::TempDir dir;
  test::WriteFile(dir / "limits.csv", LimitsFile(kDemoLimits));
  const std::string limits = (dir / "limits.csv").string();
  const Outcome lines = Decode(dir, {"--limits", limits, "--jsonl", (dir / "a.jsonl").string(), kDemo});
  ASSERT_EQ(lines.status, 0) << lines.err;
  const Outcome r = Decode(dir, {"--limits", limits, "--alarms", kDemo});
  ASSERT_EQ(r.status, 0) << r.err;

  std::string expected;
  std::map<std::string, int> counts;
  std::istringstream in(ReadFile(dir / "a.jsonl"));
  for (std::string line; std::getline(in, line);) {
    const json j = json::parse(line);
    if (j["kind"] != "alarm") continue;
    expected += j["utc"].get<std::string>() + "\t" + j["name"].get<std::string>() + "\t" + RawValue(line, "value") +
                "\t" + j["previous"].get<std::string>() + " -> " + j["level"].get<std::string>() + "\n";
    ++counts[j["level"].get<std::string>()];
  }
  ASSERT_FALSE(expected.empty());
  ASSERT_GE(r.out.size(), expected.size());
  EXPECT_EQ(r.out.substr(0, expected.size()), expected);
  // The count line names all six levels in order, zeros included, for example "alarm changes: ok
  // 2, watch 1, warning 2, distress 0, critical 1, severe 0".
  std::string countLine = "alarm changes:";
  for (std::size_t l = 0; l < kLevels.size(); ++l) {
    countLine += (l == 0 ? " " : ", ") + kLevels[l] + " " + std::to_string(counts[kLevels[l]]);
  }
  EXPECT_NE(r.out.find("\n" + countLine + "\n"), std::string::npos) << r.out.substr(expected.size());
  // Without --alarms the summary has no such line.
  const Outcome quiet = Decode(dir, {"--limits", limits, kDemo});
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.out.find("alarm changes"), std::string::npos);
}

// With --json and no --alarms, reading limits must leave the decoded JSON byte for byte the same.
TEST(AlarmsCli, LimitsChangeNoOtherOutput) {
  test::TempDir dir;
  test::WriteFile(dir / "limits.csv", LimitsFile(kDemoLimits));
  const Outcome without = Decode(dir, {"--json", "-", kDemo});
  const Outcome with = Decode(dir, {"--limits", (dir / "limits.csv").string(), "--json", "-", kDemo});
  ASSERT_EQ(without.status, 0);
  ASSERT_EQ(with.status, 0) << with.err;
  EXPECT_EQ(with.out, without.out);
}

TEST(AlarmsCli, TheInstalledExampleFileReadsAndFitsTheDemoPass) {
  test::TempDir dir;
  const Outcome r = Decode(dir, {"--limits", std::string(NORVALA_SAMPLES_DIR) + "/limits.csv", "--alarms", kDemo});
  ASSERT_EQ(r.status, 0) << r.err;
  // Plausible ranges: the demo pass touches the watch level now and then, never worse.
  EXPECT_NE(r.out.find("ok -> watch"), std::string::npos) << r.out;
  // The count line for the installed example must end with zero changes to every level above
  // watch.
  EXPECT_NE(r.out.find(", warning 0, distress 0, critical 0, severe 0\n"), std::string::npos) << r.out;
}

// Every case must exit with status 2, name the problem on standard error and write nothing to
// standard output.
TEST(AlarmsCli, UnusableLimitsAndOptionsAreUsageErrors) {
  test::TempDir dir;
  test::WriteFile(dir / "bad.csv", "channel,warning_high\n1,2\n1,3\n");
  test::WriteFile(dir / "good.csv", "channel,warning_high\n1,2\n");
  test::WriteFile(dir / "col.csv", "channel,warning_hi\n");
  const std::string bad = (dir / "bad.csv").string();
  const std::string good = (dir / "good.csv").string();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* message;  // a piece of standard error
  };
  const std::vector<Case> cases{
      {"channel twice", {"--limits", bad, "--csv", (dir / "csv").string(), kDemo}, "bad.csv: line 3, column 1"},
      {"unknown column", {"--limits", (dir / "col.csv").string(), kDemo}, "col.csv: line 1, column 2"},
      {"missing file", {"--limits", (dir / "none.csv").string(), kDemo}, "none.csv"},
      {"a folder", {"--limits", dir.path().string(), kDemo}, "limits not usable"},
      {"alarms without limits", {"--alarms", kDemo}, "--alarms needs --limits"},
      {"alarms and jsonl on standard output", {"--limits", good, "--alarms", "--jsonl", "-", kDemo}, "--alarms"},
      {"alarms and json on standard output", {"--limits", good, "--alarms", "--json", "-", kDemo}, "--alarms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome r = Decode(dir, c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
  // The --csv folder of the first case must not exist, so the limits are read and rejected before
  // any output is opened.
  EXPECT_FALSE(std::filesystem::exists(dir / "csv")) << "an output was begun before the limits were read";
}

// Cells are split on every comma, and a trailing CR is dropped so that CRLF rows parse the same
// way.
std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
  // The demo pass's rows hold no quoted fields.
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> row;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');) row.push_back(cell);
    rows.push_back(row);
  }
  return rows;
}

TEST(AlarmsCli, ReportStatisticsEqualThoseOfEveryCsvRow) {
  test::TempDir dir;
  const Outcome csv = Decode(dir, {"--csv", (dir / "csv").string(), kDemo});
  ASSERT_EQ(csv.status, 0) << csv.err;
  const Outcome r = Decode(dir, {"--report", kDemo});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto table = r.out.find("channel statistics over every record:\n");
  ASSERT_NE(table, std::string::npos) << r.out;
  std::map<std::string, std::vector<std::string>> reported;  // by name
  std::istringstream in(r.out.substr(table));
  std::string line;
  std::getline(in, line);
  std::getline(in, line);  // the column names
  // The table's rows start with two blanks, and the first line without them ends it. Each row has
  // nine tab-separated cells: cell 1 is the name, then the count, the minimum and its time, the
  // maximum and its time, the mean and the standard deviation.
  while (std::getline(in, line) && line.rfind("  ", 0) == 0) {
    std::vector<std::string> cells;
    std::istringstream s(line.substr(2));
    for (std::string cell; std::getline(s, cell, '\t');) cells.push_back(cell);
    ASSERT_EQ(cells.size(), 9u) << line;
    reported[cells[1]] = cells;
  }

  std::size_t channels = 0;
  for (const char* kind : {"eps", "com", "cdhs", "adcs"}) {
    const auto rows = CsvRows(ReadFile(dir / "csv" / (std::string(kind) + ".csv")));
    ASSERT_GT(rows.size(), 1u) << kind;
    // The channels of eps rows begin at column 5, and those of the other kinds at column 4; column
    // 0 holds the row's time.
    const std::size_t first = std::string(kind) == "eps" ? 5 : 4;
    for (std::size_t c = first; c < rows[0].size(); ++c) {
      const std::string& name = rows[0][c];
      if (name.rfind("Sun ", 0) == 0) continue;  // the sun sensors are not channels
      SCOPED_TRACE(name);
      ++channels;
      double sum = 0;
      double minimum = INFINITY;
      double maximum = -INFINITY;
      std::string minAt;
      std::string maxAt;
      std::vector<double> values;
      for (std::size_t i = 1; i < rows.size(); ++i) {
        const double v = std::stod(rows[i][c]);
        values.push_back(v);
        sum += v;
        // The strict comparisons keep the time of the first row that reached an extreme when later
        // rows tie it.
        if (v < minimum) minimum = v, minAt = rows[i][0];
        if (v > maximum) maximum = v, maxAt = rows[i][0];
      }
      const double mean = sum / static_cast<double>(values.size());
      double squares = 0;
      for (const double v : values) squares += (v - mean) * (v - mean);
      // This is the sample deviation, divided by n - 1; a channel with a single value gets 0.
      const double sd = values.size() > 1 ? std::sqrt(squares / static_cast<double>(values.size() - 1)) : 0;
      ASSERT_TRUE(reported.count(name));
      const auto& cells = reported[name];
      EXPECT_EQ(cells[2], std::to_string(values.size()));
      EXPECT_EQ(std::stod(cells[3]), minimum);
      EXPECT_EQ(cells[4], minAt);
      EXPECT_EQ(std::stod(cells[5]), maximum);
      EXPECT_EQ(cells[6], maxAt);
      // The mean must equal, bit for bit, the sum taken in row order divided by the count, while
      // the deviation is allowed a relative error of 1e-9.
      EXPECT_EQ(std::stod(cells[7]), mean);
      EXPECT_NEAR(std::stod(cells[8]), sd, 1e-9 * (1 + sd));
    }
  }
  // Equal sizes show the report lists exactly the channels counted from the CSV files, with none
  // extra.
  EXPECT_EQ(reported.size(), channels) << "a channel with no record is listed, or one with records is not";
}

}  // namespace
}  // namespace norvala
