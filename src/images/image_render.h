#pragma once
// Rendering of the camera pictures into RGB rasters, and the export of the
// whole image store to new_image.fits that every render writes. No toolkit:
// a window only puts the rasters on screen and shows the captions.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"
#include "images/image_store.h"

namespace norvala {

// --- Gains -----------------------------------------------------------------

// Colour gain slider values (0..100) at start-up.
inline constexpr int kStartRedSlider = 19;
inline constexpr int kStartBlueSlider = 23;
inline constexpr int kStartGreenSlider = 20;

struct RenderGains {
  double red = 0;
  double green = 0;
  double blue = 0;
};

// Each gain = slider value / 100, taken at the time of the render.
RenderGains GainsFromSliders(int redValue, int blueValue, int greenValue);
inline RenderGains StartupGains() {
  return GainsFromSliders(kStartRedSlider, kStartBlueSlider, kStartGreenSlider);
}

// A slider's caption: value / 100 as plain decimal text (19 -> "0.19", 50 -> "0.5", 100 -> "1").
std::string GainCaption(int sliderValue);

// --- Colour rule -------------------------------------------------------------

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// v (0..32767) times each gain, rounded half to even, capped at 255.
Rgb ColourOf(int v, const RenderGains& gains);

// The running v of one render: a cell below 0 gives v = cell + 32768; a cell
// of 0 or more (or no cell at all) has no value and keeps the v of the point
// before. One carry spans all views of a render and starts at 0.
class ValueCarry {
 public:
  int Next(std::int16_t cell) {
    if (cell < 0) v_ = cell + 32768;
    return v_;
  }
  int Current() const { return v_; }

 private:
  int v_ = 0;
};

// --- Rasters -----------------------------------------------------------------

// Tightly packed 8-bit RGB, rows top to bottom, 3 bytes per pixel.
struct RgbRaster {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  void Resize(int w, int h) {
    width = w;
    height = h;
    rgb.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3, 0);
  }
  Rgb At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
  bool Empty() const { return rgb.empty(); }
};

// Screen scale of the main view and of the two thumbnails.
inline constexpr double kMainViewScale = 0.7437;
inline constexpr double kThumbnailScale = 0.25;
// Image pixel (col, row) is a point at (col * scale, row * scale), the
// coordinates rounded to single precision, and lands on the screen pixel
// below and left of it (floor of each coordinate): the lower pixel, not the
// nearest, so that no point falls off the right or bottom edge
// (639 * 0.25 = 159.75 would round to 160).
inline constexpr int kMainViewWidth = 476;   // floor(639 * 0.7437) + 1
inline constexpr int kMainViewHeight = 357;  // floor(479 * 0.7437) + 1
inline constexpr int kThumbnailWidth = 160;
inline constexpr int kThumbnailHeight = 120;

// Draws every pixel of `slot` in row-major order onto `view` (already sized),
// the last pixel drawn at a screen pixel winning. `carry` runs on.
void DrawSlot(const ImageStore& store, int slot, const RenderGains& gains, double scale,
              ValueCarry& carry, RgbRaster& view);

// The full 640 x 480 raster of one slot, with a fresh carry (for PNG files).
RgbRaster RenderFullSlot(const ImageStore& store, int slot, const RenderGains& gains);

// --- Export ------------------------------------------------------------------

// What the export keeps from one render to the next.
struct ImageExportState {
  // Folder of header.txt and new_image.fits; empty means the working directory.
  std::filesystem::path folder;
  // The header text of the last successful read of header.txt (empty before).
  std::string headerText;
  // When set, the export's bytes go here instead of new_image.fits, behind
  // headerText as it is (header.txt is not read): a render held in memory.
  std::string* inMemory = nullptr;
};

inline constexpr char kHeaderFileName[] = "header.txt";
inline constexpr char kExportFileName[] = "new_image.fits";
inline constexpr std::size_t kExportCellBytes = static_cast<std::size_t>(ImageStore::kCells) * 2;  // 2,457,600

struct ExportOutcome {
  Status header;   // header.txt read (or created empty) this time, or why not
  Status written;  // new_image.fits replaced with header + cells, or why not
};

// Reads header.txt (creating it empty when missing; keeping the previous
// header text when unreadable: a folder, FIFO, device, or a file larger than
// kSmallFileLimit counts as unreadable), then replaces new_image.fits whole with the
// header text and the store's cells, 16-bit little-endian in memory order.
// The new file is written to a temporary file in the same folder and renamed
// over the old one, so the file is always exactly header + cells, and a
// failed write leaves any earlier export as it was.
ExportOutcome WriteImageExport(const ImageStore& store, ImageExportState& state);

// --- One render ----------------------------------------------------------------

struct Thumbnail {
  int slot = 0;
  std::string caption;  // "slot 1", "slot 2" or "slot 3"
  RgbRaster raster;     // 160 x 120
};

// What the CAM tab shows. Keep one for the window's lifetime and pass it to
// every render: views that a render does not draw keep their content.
struct RenderedViews {
  RgbRaster main;                      // 476 x 357, empty before the first render
  std::array<Thumbnail, 2> thumbnails; // upper, lower; each with its caption
  bool thumbnailsDrawn = false;        // this render drew the thumbnails
  ExportOutcome exportOutcome;
};

// The two other slots of 1..3 shown beside `slot`, or {0, 0} for any other slot.
std::array<int, 2> ThumbnailSlots(int slot);

// One render, in order: the export, the main view of `slot`, then (only for
// slots 1..3) both captions and the upper and lower thumbnails. One value
// carry runs through all three views. Never fails; a failed export is only
// noted in views.exportOutcome.
void RenderImage(const ImageStore& store, int slot, const RenderGains& gains,
                 ImageExportState& exportState, RenderedViews& views);

}  // namespace norvala
