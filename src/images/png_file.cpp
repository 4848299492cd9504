#include "images/png_file.h"

#include <png.h>

#include <cstring>
#include <string>

#include "base/replacing_file.h"

namespace norvala {

bool WritePng(const RgbRaster& raster, const std::filesystem::path& path, std::string& error) {
  if (raster.width <= 0 || raster.height <= 0 ||
      raster.rgb.size() != static_cast<std::size_t>(raster.width) * static_cast<std::size_t>(raster.height) * 3) {
    error = "empty or malformed raster";
    return false;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(raster.width);
  image.height = static_cast<png_uint_32>(raster.height);
  image.format = PNG_FORMAT_RGB;
  // Encoded in memory, then written whole through the replacing writer: a
  // failed or stopped write leaves an earlier picture as it was.
  png_alloc_size_t size = 0;
  if (png_image_write_get_memory_size(image, size, 0, raster.rgb.data(), 0, nullptr) == 0) {
    error = image.message;
    png_image_free(&image);
    return false;
  }
  std::string bytes(size, '\0');
  const bool encoded = png_image_write_to_memory(&image, bytes.data(), &size, 0, raster.rgb.data(), 0, nullptr) != 0;
  if (!encoded) error = image.message;
  png_image_free(&image);
  if (!encoded) return false;
  bytes.resize(size);
  return WriteWholeFile(path.string(), bytes, /*syncToDisk=*/true, error);
}

bool ReadPng(const std::filesystem::path& path, RgbRaster& raster, std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    error = image.message;
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  RgbRaster out;
  out.Resize(static_cast<int>(image.width), static_cast<int>(image.height));
  if (png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) == 0) {
    error = image.message;
    png_image_free(&image);
    return false;
  }
  raster = std::move(out);
  return true;
}

}  // namespace norvala
