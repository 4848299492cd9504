#include "images/png_file.h"

#include <png.h>

#include <cstring>
#include <string>

#include "base/read_file.h"
#include "base/replacing_file.h"

namespace norvala {

Status WritePng(const RgbRaster& raster, const std::filesystem::path& path) {
  if (raster.width <= 0 || raster.height <= 0 ||
      raster.rgb.size() != static_cast<std::size_t>(raster.width) * static_cast<std::size_t>(raster.height) * 3) {
    return Failure{"empty or malformed raster", 0};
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
    Failure failure{image.message, 0};
    png_image_free(&image);
    return failure;
  }
  std::string bytes(size, '\0');
  const bool encoded = png_image_write_to_memory(&image, bytes.data(), &size, 0, raster.rgb.data(), 0, nullptr) != 0;
  Failure failure{encoded ? "" : image.message, 0};
  png_image_free(&image);
  if (!encoded) return failure;
  bytes.resize(size);
  return WriteWholeFile(path.string(), bytes, /*syncToDisk=*/true);
}

Result<RgbRaster> ReadPng(const std::filesystem::path& path) {
  // Through the reading door, as every file this program reads: never a
  // FIFO or device, never more than the small-file limit.
  const Result<std::string> bytes = ReadSmallFile(path.string());
  if (!bytes.ok()) return bytes.failure();
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes->data(), bytes->size()) == 0) return Failure{image.message, 0};
  image.format = PNG_FORMAT_RGB;
  RgbRaster out;
  out.Resize(static_cast<int>(image.width), static_cast<int>(image.height));
  if (png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) == 0) {
    Failure failure{image.message, 0};
    png_image_free(&image);
    return failure;
  }
  return out;
}

}  // namespace norvala
