// SGP4 positions per second on one core (the aim is 1,000,000 or more): a
// near-Earth satellite with the full drag terms, and one under 220 km perigee
// with the simpler ones, each propagated over a day in steps of a second.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "orbit/element_set.h"
#include "orbit/sgp4.h"

namespace {

using norvala::orbit::ParseElementLines;
using norvala::orbit::Sgp4;

Sgp4 Make(const char* line1, const char* line2) {
  auto el = ParseElementLines(line1, line2);
  if (!el.ok()) {
    std::fprintf(stderr, "%s\n", el.error().c_str());
    std::exit(1);
  }
  auto s = Sgp4::Create(el.value());
  if (!s.ok()) {
    std::fprintf(stderr, "%s\n", s.error().c_str());
    std::exit(1);
  }
  return s.value();
}

void Run(benchmark::State& state, const Sgp4& sgp4) {
  double t = 0;
  for (auto _ : state) {
    auto s = sgp4.Propagate(t);
    benchmark::DoNotOptimize(s);
    t += 1.0 / 60.0;
    if (t > 1440.0) t = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Sgp4FullDrag(benchmark::State& state) {
  static const Sgp4 s = Make("1 06251U 62025E   06176.82412014  .00008885  00000-0  12808-3 0  3985",
                             "2 06251  58.0579  54.0425 0030035 139.1568 221.1854 15.56387291  6774");
  Run(state, s);
}
BENCHMARK(BM_Sgp4FullDrag);

void BM_Sgp4SimpleDrag(benchmark::State& state) {
  static const Sgp4 s = Make("1 29238U 06022G   06177.28732010  .00766286  10823-4  13334-2 0   101",
                             "2 29238  51.5595 213.7903 0202579  95.2503 267.9010 15.73823839  1061");
  Run(state, s);
}
BENCHMARK(BM_Sgp4SimpleDrag);

}  // namespace

BENCHMARK_MAIN();
