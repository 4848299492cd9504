#pragma once
// norvala-decode's --merge: stations' logs into one log of every
// transmission, with a table of what each log gave.

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "core/merge/log_merge.h"

namespace norvala {

struct MergeArgs {
  std::string out;
  double windowSeconds = kDefaultMergeWindowSeconds;
  bool Wanted() const { return !out.empty(); }
};

// What may share a run with --merge is the option table's.
void AddMergeOptions(CLI::App& app, MergeArgs& args);

// Merges, prints the table; returns the exit status (2: usage error).
int RunMerge(const MergeArgs& args, const std::vector<std::string>& logs);

}  // namespace norvala
