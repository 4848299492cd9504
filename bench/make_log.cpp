// Writes a generated mixed log of the given size for benchmarks and scripts.
// Usage: make_log PATH MEGABYTES

#include <cstdio>
#include <cstdlib>

#include "support/mixed_log.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_log PATH MEGABYTES\n");
    return 2;
  }
  const auto size = norvala::test::WriteMixedLog(argv[1], std::strtoull(argv[2], nullptr, 10) << 20);
  std::printf("%s: %llu bytes\n", argv[1], static_cast<unsigned long long>(size));
  return 0;
}
