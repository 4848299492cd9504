// Every pair of norvala-decode's options, run as a user would: a pair the
// option table refuses is a usage error naming both; any other pair, with
// what the table says its options need, runs (never exit 2). No run ends
// with an option left unread and exit 0 unless the table lets it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <map>
#include <set>
#include <sstream>

#include "option_table.h"
#include "support/kiss_log_builder.h"
#include "support/run_decode.h"

namespace norvala {
namespace {

using test::KissLogBuilder;

class OptionPairs : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = KissLogBuilder().Utc("15-Nov-2014 10:23:45.67").Frame(test::EpsFrame()).WriteTo(dir_ / "pass.kss").string();
    test::WriteFile(dir_ / "station.ini", std::string("[station]\ncallsign = N0CALL\nlatitude = 49.7\n"
                                                      "longitude = -8.9\nnorad_id = 99901\n"));
    test::WriteFile(dir_ / "limits.csv",
                    std::string("min_violations,channel,watch_low,watch_high,warning_low,warning_high,distress_low,"
                                "distress_high,critical_low,critical_high,severe_low,severe_high\n"
                                "1,\"Power 3V3 A out [V]\",3.305,3.32,,,,,,,,\n"));
    test::WriteFile(dir_ / "sets.tle",
                    std::string("1 99901U 26001A   26347.50000000  .00001000  00000-0  50000-4 0  9994\n"
                                "2 99901  97.5000 120.0000 0010000  90.0000 270.0000 15.20000000    12\n"));
    // No default station or outbox of the user's is read.
    ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (dir_ / "state").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_STATE_HOME");
  }

  // The words of each option; paths without a folder land in the run's own
  // folder. Servers refuse at once, and no run waits for them.
  std::vector<std::string> Words(const std::string& option) const {
    const std::map<std::string, std::vector<std::string>> words = {
        {"LOG", {log_}},
        {"--connect", {"--connect", "127.0.0.1:9"}},
        {"--follow", {"--follow", log_}},
        {"--replay", {"--replay", log_}},
        {"--speed", {"--speed", "max"}},
        {"--record", {"--record", "rec.kss"}},
        {"--stop-after-frames", {"--stop-after-frames", "1"}},
        {"--stop-after-seconds", {"--stop-after-seconds", "0.2"}},
        {"--json", {"--json", "out.json"}},
        {"--export", {"--export"}},
        {"--png", {"--png", "png"}},
        {"--csv", {"--csv", "csv"}},
        {"--jsonl", {"--jsonl", "out.jsonl"}},
        {"--fits", {"--fits", "fits"}},
        {"--report", {"--report"}},
        {"--channels", {"--channels"}},
        {"--limits", {"--limits", (dir_ / "limits.csv").string()}},
        {"--alarms", {"--alarms"}},
        {"--station", {"--station", (dir_ / "station.ini").string()}},
        {"--sids", {"--sids", "http://127.0.0.1:9/"}},
        {"--sids-wait", {"--sids-wait", "0"}},
        {"--outbox-max-bytes", {"--outbox-max-bytes", "1048576"}},
        {"--sids-dry-run", {"--sids-dry-run"}},
        {"--influx", {"--influx", "http://127.0.0.1:9/write?db=x"}},
        {"--outbox", {"--outbox", "outbox"}},
        {"--outbox-list", {"--outbox-list"}},
        {"--outbox-retry-rejected", {"--outbox-retry-rejected"}},
        {"--merge", {"--merge", "merged.kss"}},
        {"--merge-window", {"--merge-window", "5"}},
        {"--tle", {"--tle", (dir_ / "sets.tle").string()}},
        {"--norad", {"--norad", "99901"}},
        {"--min-elevation", {"--min-elevation", "5"}},
        {"--pass-margin", {"--pass-margin", "60"}},
        {"--on-aos", {"--on-aos", "true"}},
        {"--on-los", {"--on-los", "true"}},
        {"--track", {"--track", "2026-12-14T00:00:00Z", "+10m", "60"}},
        {"--passes", {"--passes", "2026-12-14T00:00:00Z", "+24h"}},
    };
    const auto at = words.find(option);
    return at == words.end() ? std::vector<std::string>{} : at->second;
  }

  test::TempDir dir_;
  std::string log_;
};

bool Has(const std::set<std::string>& s, const std::string& name) { return s.count(name) > 0; }

bool JoinsAll(const std::string& option, const std::set<std::string>& with) {
  for (const std::string& other : with) {
    if (!PairRefusal(option, other).empty()) return false;
  }
  return true;
}

// A pair and what its options need, from the table: for each need not met,
// the first option that goes with all the others. Then what makes the run
// end at once: no wait for a server, a stop for a live source, the run's own
// outbox, the station --sids needs.
std::set<std::string> RunnableSet(const std::string& a, const std::string& b) {
  std::set<std::string> s{a, b};
  for (bool grew = true; grew;) {
    grew = false;
    for (const OptionRule& rule : OptionRules()) {
      if (!Has(s, std::string(rule.name))) continue;
      for (const auto& group : rule.needs) {
        bool met = false;
        for (const auto& need : group) met = met || Has(s, std::string(need));
        if (met) continue;
        for (const auto& need : group) {
          if (JoinsAll(std::string(need), s)) {
            s.insert(std::string(need));
            grew = true;
            break;
          }
        }
      }
    }
  }
  const auto add = [&s](const std::string& option) {
    if (JoinsAll(option, s)) s.insert(option);
  };
  const bool sends = (Has(s, "--sids") || Has(s, "--influx")) && !Has(s, "--sids-dry-run");
  if (sends) add("--sids-wait");
  if (Has(s, "--sids") || Has(s, "--tle")) add("--station");
  if (Has(s, "--connect") || Has(s, "--follow")) add("--stop-after-seconds");
  if (sends || Has(s, "--outbox-list") || Has(s, "--outbox-retry-rejected")) add("--outbox");
  return s;
}

TEST_F(OptionPairs, EveryPairRunsOrIsRefusedAsTheTableSays) {
  const auto& rules = OptionRules();
  struct Planned {
    std::string pair;
    bool refused;
    std::vector<std::string> names;  // what a refusal must name
    std::vector<std::string> args;
    std::filesystem::path folder;
  };
  std::vector<Planned> runs;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    for (std::size_t j = i + 1; j < rules.size(); ++j) {
      const std::string a(rules[i].name);
      const std::string b(rules[j].name);
      Planned p{a + " " + b, !PairRefusal(a, b).empty(), {a, b}, {}, dir_ / ("run" + std::to_string(runs.size()))};
      std::filesystem::create_directory(p.folder);
      if (p.refused) {
        for (const std::string& option : {a, b}) {
          const auto words = Words(option);
          p.args.insert(p.args.end(), words.begin(), words.end());
        }
      } else {
        const std::set<std::string> set = RunnableSet(a, b);
        std::vector<std::string> given(set.begin(), set.end());
        ASSERT_EQ(OptionTableError(given), "") << p.pair << ": no options the table lets it run with";
        for (const OptionRule& rule : rules) {
          if (!Has(set, std::string(rule.name))) continue;
          const auto words = Words(std::string(rule.name));
          p.args.insert(p.args.end(), words.begin(), words.end());
        }
      }
      for (const std::string& option : {a, b}) ASSERT_FALSE(Words(option).empty()) << option << " has no words";
      runs.push_back(std::move(p));
    }
  }

  // A few at a time: most runs end in milliseconds, the live ones after their stop.
  const std::size_t atOnce = 6;
  std::size_t refusedPairs = 0;
  for (std::size_t start = 0; start < runs.size(); start += atOnce) {
    std::vector<std::future<test::CommandOutcome>> outcomes;
    for (std::size_t k = start; k < std::min(runs.size(), start + atOnce); ++k) {
      outcomes.push_back(std::async(std::launch::async, [&run = runs[k]] {
        std::vector<std::string> argv{NORVALA_DECODE};
        argv.insert(argv.end(), run.args.begin(), run.args.end());
        return test::RunCommand(argv, run.folder, run.folder, std::chrono::seconds(20));
      }));
    }
    for (std::size_t k = start; k < std::min(runs.size(), start + atOnce); ++k) {
      const test::CommandOutcome r = outcomes[k - start].get();
      const Planned& p = runs[k];
      std::string line;
      for (const auto& w : p.args) line += w + " ";
      EXPECT_FALSE(r.timedOut) << line;
      if (p.refused) {
        ++refusedPairs;
        EXPECT_EQ(r.status, 2) << line << "\n" << r.err;
        for (const std::string& name : p.names) {
          EXPECT_NE(r.err.find(name), std::string::npos) << line << ": " << name << " is not named: " << r.err;
        }
        EXPECT_EQ(r.out, "") << line;
      } else {
        EXPECT_TRUE(r.status == 0 || r.status == 1) << line << "\n" << r.err;
      }
    }
  }
  // The table refuses pairs of every family it knows.
  for (const auto& [a, b] : std::vector<std::pair<std::string, std::string>>{
           {"--merge", "--sids"}, {"--merge", "--influx"}, {"--merge", "--replay"}, {"--merge", "--limits"},
           {"--merge", "--alarms"}, {"--merge", "--sids-dry-run"}, {"--merge", "--outbox-list"},
           {"LOG", "--connect"}, {"--speed", "--connect"}, {"--sids-dry-run", "--influx"}}) {
    EXPECT_FALSE(PairRefusal(a, b).empty()) << a << " " << b;
  }
  EXPECT_GT(refusedPairs, 0u);
}

// The table holds every option --help shows, and nothing else.
TEST_F(OptionPairs, TheTableHoldsEveryOptionOfHelp) {
  const test::CommandOutcome help = test::Decode(dir_, {"--help"});
  ASSERT_EQ(help.status, 0) << help.err;
  std::set<std::string> shown;
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (line.starts_with("  --") && first != "--version") shown.insert(first);
    if (line.starts_with("  LOG ")) shown.insert("LOG");
  }
  std::set<std::string> table;
  for (const OptionRule& rule : OptionRules()) table.insert(std::string(rule.name));
  EXPECT_EQ(shown, table);
}

}  // namespace
}  // namespace norvala
