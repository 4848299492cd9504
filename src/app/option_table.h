#pragma once
// Which of norvala-decode's options may share a run: one table of every
// option, its kind, the kinds and options it cannot join, and what it needs.
// A run either lets every option it was given take effect or is a usage
// error; no option is ever left unread.

#include <string>
#include <string_view>
#include <vector>

namespace norvala {

enum class OptionKind {
  Input,              // the logs of a batch
  LiveSource,         // a live session's one source
  LiveSetting,        // how a live session goes
  Output,             // what a decoding writes or prints
  Listing,            // a table printed before anything else
  Check,              // records checked against limits
  Forwarding,         // records sent to servers
  ForwardingSetting,  // how they are sent
  DryRun,             // the forms printed, nothing sent
  OutboxCommand,      // what the outbox holds, listed or queued again
  Merge,              // stations' logs merged into one, nothing decoded
  MergeSetting,
  Orbit,         // element sets: each record's place
  OrbitSetting,  // which satellite, which passes
  OrbitTable,    // the track or the passes printed, nothing decoded
};

struct OptionRule {
  std::string_view name;  // as --help shows it; "LOG" for the logs
  OptionKind kind;
  std::vector<OptionKind> refusesKinds;
  // Options of a kind the row otherwise joins.
  std::vector<std::string_view> refusesOptions;
  // Each group: one of these must be given too.
  std::vector<std::vector<std::string_view>> needs;
};

// Every option but --help and --version, which end the run before any other
// is read.
const std::vector<OptionRule>& OptionRules();

// Why options a and b cannot be given together, or "" when they can. The
// table's own refusals work both ways, and an option refuses what everything
// it could need refuses (--speed needs --replay, so it refuses what --replay
// refuses).
std::string PairRefusal(std::string_view a, std::string_view b);

// The usage error of the options given (names as in the table): the first
// pair that cannot go together, else the first need not met; "" when none.
std::string OptionTableError(const std::vector<std::string>& given);

}  // namespace norvala
