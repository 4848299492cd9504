#include "option_table.h"

#include <algorithm>
#include <cstddef>

namespace norvala {

namespace {

using K = OptionKind;

// Whatever a decoding needs to read from.
const std::vector<std::string_view> kAnInput = {"LOG", "--connect", "--follow", "--replay"};
const std::vector<std::string_view> kASender = {"--sids", "--influx"};

}  // namespace

const std::vector<OptionRule>& OptionRules() {
  static const std::vector<OptionRule> rules = {
      {"LOG", K::Input, {}, {}, {}},
      {"--connect", K::LiveSource, {K::Input, K::LiveSource}, {}, {}},
      {"--follow", K::LiveSource, {K::Input, K::LiveSource}, {}, {}},
      {"--replay", K::LiveSource, {K::Input, K::LiveSource}, {}, {}},
      {"--speed", K::LiveSetting, {}, {}, {{"--replay"}}},
      {"--record", K::LiveSetting, {}, {}, {{"--connect"}}},
      {"--stop-after-frames", K::LiveSetting, {}, {}, {{"--connect", "--follow", "--replay"}}},
      {"--stop-after-seconds", K::LiveSetting, {}, {}, {{"--connect", "--follow", "--replay"}}},
      {"--json", K::Output, {}, {}, {kAnInput}},
      {"--export", K::Output, {}, {}, {kAnInput}},
      {"--png", K::Output, {}, {}, {kAnInput}},
      {"--csv", K::Output, {}, {}, {kAnInput}},
      {"--jsonl", K::Output, {}, {}, {kAnInput}},
      {"--fits", K::Output, {}, {}, {kAnInput}},
      // In place of the summary, as the dry run's forms are.
      {"--report", K::Output, {}, {"--sids-dry-run"}, {kAnInput}},
      {"--channels", K::Listing, {}, {}, {}},
      {"--limits", K::Check, {}, {}, {kAnInput}},
      // Channels' alarms need limits; a silent pass's need only the passes.
      {"--alarms", K::Check, {}, {}, {{"--limits", "--tle"}}},
      // The station tags and forms what is sent, and places the passes.
      {"--station", K::ForwardingSetting, {}, {}, {{"--sids", "--influx", "--tle"}}},
      {"--sids", K::Forwarding, {}, {}, {}},
      {"--sids-wait", K::ForwardingSetting, {}, {}, {kASender}},
      // Sends nothing and touches no outbox: what would steer either has no use.
      {"--sids-dry-run", K::DryRun, {K::OutboxCommand}, {"--influx", "--outbox", "--sids-wait", "--outbox-max-bytes"},
       {{"--sids"}, kAnInput}},
      {"--influx", K::Forwarding, {}, {}, {}},
      {"--outbox", K::ForwardingSetting, {}, {}, {{"--sids", "--influx", "--outbox-list", "--outbox-retry-rejected"}}},
      // The size the outbox may grow to while frames are queued: only a run that sends queues.
      {"--outbox-max-bytes", K::ForwardingSetting, {}, {}, {kASender}},
      {"--outbox-list", K::OutboxCommand, {}, {}, {}},
      {"--outbox-retry-rejected", K::OutboxCommand, {}, {}, {}},
      // The merge writes only the merged log and its table; the rest takes a
      // second run on the merged log.
      {"--merge", K::Merge,
       {K::LiveSource, K::LiveSetting, K::Output, K::Listing, K::Check, K::Forwarding, K::ForwardingSetting, K::DryRun,
        K::OutboxCommand, K::Orbit, K::OrbitSetting, K::OrbitTable},
       {},
       {{"LOG"}}},
      {"--merge-window", K::MergeSetting, {}, {}, {{"--merge"}}},
      {"--tle", K::Orbit, {}, {}, {{"LOG", "--connect", "--follow", "--replay", "--track", "--passes"}}},
      {"--norad", K::OrbitSetting, {}, {}, {{"--tle"}}},
      {"--pass-margin", K::OrbitSetting, {}, {"--track", "--passes"}, {{"--tle"}}},
      // By the clock of a live session: a replay's or a batch's passes are gone by.
      {"--on-aos", K::OrbitSetting, {}, {}, {{"--tle"}, {"--connect", "--follow"}}},
      {"--on-los", K::OrbitSetting, {}, {}, {{"--tle"}, {"--connect", "--follow"}}},
      // Only passes use it: the report's and --passes'.
      {"--min-elevation", K::OrbitSetting, {}, {"--track"}, {{"--tle"}}},
      // Each prints only its table.
      {"--track", K::OrbitTable,
       {K::Input, K::LiveSource, K::LiveSetting, K::Output, K::Listing, K::Check, K::Forwarding, K::DryRun,
        K::OutboxCommand, K::Merge, K::MergeSetting, K::OrbitTable},
       {},
       {{"--tle"}}},
      {"--passes", K::OrbitTable,
       {K::Input, K::LiveSource, K::LiveSetting, K::Output, K::Listing, K::Check, K::Forwarding, K::DryRun,
        K::OutboxCommand, K::Merge, K::MergeSetting, K::OrbitTable},
       {},
       {{"--tle"}}},
  };
  return rules;
}

namespace {

std::ptrdiff_t IndexOf(std::string_view name) {
  const auto& rules = OptionRules();
  const auto at = std::find_if(rules.begin(), rules.end(), [name](const OptionRule& r) { return r.name == name; });
  return at == rules.end() ? -1 : at - rules.begin();
}

bool Has(const std::vector<std::string_view>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool Refuses(const OptionRule& a, const OptionRule& b) {
  return std::find(a.refusesKinds.begin(), a.refusesKinds.end(), b.kind) != a.refusesKinds.end() ||
         Has(a.refusesOptions, b.name);
}

// "--a", "--a or --b", "--a, --b or --c".
std::string Alternatives(const std::vector<std::string_view>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text += names[i];
  }
  return text;
}

struct PairTable {
  std::vector<std::vector<bool>> refused;
  std::vector<std::vector<std::string>> why;  // for a refusal that follows from a need
};

// The table's refusals both ways, then what follows from the needs until
// nothing more does.
PairTable BuildPairs() {
  const auto& rules = OptionRules();
  const std::size_t n = rules.size();
  PairTable t{std::vector<std::vector<bool>>(n, std::vector<bool>(n, false)),
              std::vector<std::vector<std::string>>(n, std::vector<std::string>(n))};
  for (std::size_t a = 0; a < n; ++a) {
    for (std::size_t b = 0; b < n; ++b) {
      if (a != b && (Refuses(rules[a], rules[b]) || Refuses(rules[b], rules[a]))) t.refused[a][b] = true;
    }
  }
  for (bool grew = true; grew;) {
    grew = false;
    for (std::size_t a = 0; a < n; ++a) {
      for (std::size_t b = 0; b < n; ++b) {
        if (a == b || t.refused[a][b]) continue;
        for (const auto& group : rules[a].needs) {
          if (Has(group, rules[b].name)) continue;
          const bool all = std::all_of(group.begin(), group.end(), [&](std::string_view need) {
            const std::ptrdiff_t i = IndexOf(need);
            return i >= 0 && t.refused[static_cast<std::size_t>(i)][b];
          });
          if (!all) continue;
          const std::string reason = std::string(rules[a].name) + " needs " + Alternatives(group) +
                                     (group.size() > 1 ? ", none of which can go" : ", which cannot go") +
                                     " with " + std::string(rules[b].name);
          t.refused[a][b] = t.refused[b][a] = true;
          t.why[a][b] = t.why[b][a] = reason;
          grew = true;
          break;
        }
      }
    }
  }
  return t;
}

const PairTable& Pairs() {
  static const PairTable pairs = BuildPairs();
  return pairs;
}

}  // namespace

std::string PairRefusal(std::string_view a, std::string_view b) {
  const std::ptrdiff_t i = IndexOf(a);
  const std::ptrdiff_t j = IndexOf(b);
  if (i < 0 || j < 0) return "";
  const auto x = static_cast<std::size_t>(i);
  const auto y = static_cast<std::size_t>(j);
  if (!Pairs().refused[x][y]) return "";
  std::string text = std::string(a) + " and " + std::string(b) + " cannot go together";
  if (!Pairs().why[x][y].empty()) text += ": " + Pairs().why[x][y];
  return text;
}

std::string OptionTableError(const std::vector<std::string>& given) {
  const auto& rules = OptionRules();
  std::vector<std::string_view> present;
  for (const OptionRule& r : rules) {
    if (std::find(given.begin(), given.end(), r.name) != given.end()) present.push_back(r.name);
  }
  for (std::size_t i = 0; i < present.size(); ++i) {
    for (std::size_t j = i + 1; j < present.size(); ++j) {
      if (std::string refusal = PairRefusal(present[i], present[j]); !refusal.empty()) return refusal;
    }
  }
  for (const OptionRule& r : rules) {
    if (!Has(present, r.name)) continue;
    for (const auto& group : r.needs) {
      if (std::none_of(group.begin(), group.end(), [&](std::string_view need) { return Has(present, need); })) {
        return std::string(r.name) + " needs " + Alternatives(group);
      }
    }
  }
  return "";
}

}  // namespace norvala
