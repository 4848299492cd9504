#pragma once
// RGB rasters to PNG files, through libpng. Kept out of the core library so
// that only the programs that write pictures link libpng.

#include <filesystem>
#include <string>

#include "base/result.h"
#include "images/image_render.h"

namespace norvala {

// Writes the raster as an 8-bit RGB PNG.
Status WritePng(const RgbRaster& raster, const std::filesystem::path& path);

// Reads an 8-bit RGB PNG back (any PNG libpng can turn into RGB).
Result<RgbRaster> ReadPng(const std::filesystem::path& path);

}  // namespace norvala
