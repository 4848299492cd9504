#pragma once
// RGB rasters to PNG files, through libpng. Kept out of the core library so
// that only the programs that write pictures link libpng.

#include <filesystem>
#include <string>

#include "images/image_render.h"

namespace norvala {

// Writes the raster as an 8-bit RGB PNG; false with a reason on failure.
bool WritePng(const RgbRaster& raster, const std::filesystem::path& path, std::string& error);

// Reads an 8-bit RGB PNG back (any PNG libpng can turn into RGB); false with a reason on failure.
bool ReadPng(const std::filesystem::path& path, RgbRaster& raster, std::string& error);

}  // namespace norvala
