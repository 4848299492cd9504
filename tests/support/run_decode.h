#pragma once
// norvala-decode run as a user would, for the test programs whose build
// names its path in NORVALA_DECODE.

#include <string>
#include <vector>

#include "support/kiss_log_builder.h"  // TempDir
#include "support/run_command.h"

#ifndef NORVALA_DECODE
#error "NORVALA_DECODE must name the norvala-decode program"
#endif

namespace norvala::test {

// Runs norvala-decode with args; its output is caught in dir.
inline CommandOutcome Decode(const TempDir& dir, const std::vector<std::string>& args) {
  return RunCommand(NORVALA_DECODE, args, dir.path());
}

}  // namespace norvala::test
