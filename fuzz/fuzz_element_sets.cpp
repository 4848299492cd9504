// Any text taken for two-line element sets. A satellite that reads gives a
// propagator or a reason; the places it gives are on the Earth's surface
// grid (latitude within the poles, longitude in (-180, 180], heights and
// look angles finite), and the passes over a station are in order, each
// rising to its maximum and setting after it.

#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "orbit/element_set.h"
#include "orbit/tracker.h"

namespace {

using namespace norvala;
using namespace norvala::orbit;

void CheckPlace(const Place& p) {
  FUZZ_CHECK(std::isfinite(p.ground.latitude_deg) && std::fabs(p.ground.latitude_deg) <= 90.0);
  FUZZ_CHECK(std::isfinite(p.ground.longitude_deg) && p.ground.longitude_deg > -180.0 &&
             p.ground.longitude_deg <= 180.0);
  FUZZ_CHECK(std::isfinite(p.ground.height_km));
  if (p.look) {
    FUZZ_CHECK(std::isfinite(p.look->elevation_deg) && std::fabs(p.look->elevation_deg) <= 90.0);
    FUZZ_CHECK(std::isfinite(p.look->azimuth_deg) && p.look->azimuth_deg >= 0.0 && p.look->azimuth_deg < 360.0);
    FUZZ_CHECK(std::isfinite(p.look->range_km) && p.look->range_km >= 0.0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Result<ElementSet> set = OnlyElementSet(text);
  if (!set.ok()) {
    FUZZ_CHECK(!set.error().empty());
    // Chosen by the number of a line 1 in the text, when there is one.
    const std::size_t at = text.find("\n1 ");
    if (at == std::string::npos || at + 8 > text.size()) return 0;
    const std::optional<std::uint32_t> norad = ParseNoradNumber(text.substr(at + 3, 5));
    if (!norad) return 0;
    set = FindElementSet(text, *norad);
    if (!set.ok()) return 0;
    FUZZ_CHECK(set->norad == *norad);
  }
  FUZZ_CHECK(ParseNoradNumber(NoradText(set->norad)) == set->norad);
  FUZZ_CHECK(set->eccentricity >= 0.0 && set->eccentricity < 1.0);
  const Result<Tracker> tracker = Tracker::Create(set.value(), StationPlace{{51.0, -1.5, 0.1}, 5.0});
  if (!tracker.ok()) {
    FUZZ_CHECK(!tracker.error().empty());
    return 0;
  }
  const double epoch = set->epoch_days_since_j2000 * 86400.0 + 946728000.0;
  for (const double offset : {0.0, -3600.0, 5400.0, 86400.0}) {
    const Result<Place> p = tracker->PlaceAt(epoch + offset);
    if (p.ok()) CheckPlace(p.value());
  }
  double previousLos = -INFINITY;
  for (const Pass& pass : tracker->Passes(epoch, epoch + 6 * 3600.0)) {
    FUZZ_CHECK(pass.aos < pass.los || pass.aos == pass.los);
    FUZZ_CHECK(pass.max >= pass.aos - 0.1 && pass.max <= pass.los + 0.1);
    FUZZ_CHECK(pass.aos > previousLos);
    FUZZ_CHECK(std::isfinite(pass.max_elevation_deg) && pass.max_elevation_deg >= 5.0 - 1e-6);
    previousLos = pass.los;
  }
  return 0;
}
