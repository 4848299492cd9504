#pragma once
// One picture slot as a standard FITS file, written with cfitsio. Kept out
// of the core library so that only the programs that write pictures link it.

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/result.h"
#include "images/cam_coverage.h"
#include "images/image_store.h"

namespace norvala {

struct FitsSlotInfo {
  int slot = 1;               // 1..3
  std::string dateObs;        // ISO 8601 UTC without the zone letter; empty: no DATE-OBS card
  std::int64_t chunks = 0;    // camera chunks received for the slot
  std::int64_t cellsWritten = 0;
};

// Writes slot 1..3 of the store as a 640 x 480 primary image of 16-bit
// cells (BZERO 32768, so the stored numbers are the cells as they are),
// rows from the bottom up as FITS shows them. The file is written under a
// temporary name beside the target and renamed over it when complete.
Status WriteSlotFits(const ImageStore& store, const FitsSlotInfo& info, const std::filesystem::path& path);

// The information of a slot from the coverage, with DATE-OBS from an ISO time ("...Z").
FitsSlotInfo SlotInfo(const CamCoverage& coverage, int slot, const std::string& isoTimeOfLastChunk);

}  // namespace norvala
