#include "images/image_render.h"

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/read_file.h"
#include "base/replacing_file.h"

// Loops over every cell of a picture: under a fuzzer their coverage callbacks
// would cost most of each run and tell nothing.
#if defined(__clang__)
#define NORVALA_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define NORVALA_NO_COVERAGE
#endif

namespace norvala {

RenderGains GainsFromSliders(int redValue, int blueValue, int greenValue) {
  return {redValue / 100.0, greenValue / 100.0, blueValue / 100.0};
}

std::string GainCaption(int sliderValue) {
  std::string text = sliderValue < 0 ? "-" : "";
  const long magnitude = std::labs(static_cast<long>(sliderValue));
  text += std::to_string(magnitude / 100);
  long hundredths = magnitude % 100;
  if (hundredths != 0) {
    text += '.';
    text += static_cast<char>('0' + hundredths / 10);
    if (hundredths % 10 != 0) text += static_cast<char>('0' + hundredths % 10);
  }
  return text;
}

namespace {

std::uint8_t Channel(int v, double gain) {
  // nearbyint rounds in the current mode, which is to-nearest-even unless
  // someone changed it; the rule needs exactly that.
  const double x = std::nearbyint(static_cast<double>(v) * gain);
  if (!(x > 0)) return 0;  // gains are never negative; NaN drawn as 0
  return x >= 255 ? 255 : static_cast<std::uint8_t>(x);
}

// The colours of every v for one set of gains: one render looks up about a
// million points, so rounding each v once pays.
class ColourTable {
 public:
  NORVALA_NO_COVERAGE explicit ColourTable(const RenderGains& gains) : rgb_(32768 * 3) {
    for (int v = 0; v < 32768; ++v) {
      const Rgb c = ColourOf(v, gains);
      rgb_[static_cast<std::size_t>(v) * 3] = c.r;
      rgb_[static_cast<std::size_t>(v) * 3 + 1] = c.g;
      rgb_[static_cast<std::size_t>(v) * 3 + 2] = c.b;
    }
  }
  const std::uint8_t* operator[](int v) const { return &rgb_[static_cast<std::size_t>(v) * 3]; }

 private:
  std::vector<std::uint8_t> rgb_;
};

// Screen pixel of each image column (or row) at a scale.
std::vector<int> ScreenPositions(int count, double scale) {
  std::vector<int> out(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const float x = static_cast<float>(i * scale);
    out[static_cast<std::size_t>(i)] = static_cast<int>(std::floor(x));
  }
  return out;
}

int ViewExtent(int count, double scale) {
  return static_cast<int>(std::floor(static_cast<float>((count - 1) * scale))) + 1;
}

NORVALA_NO_COVERAGE void DrawWithTable(const ImageStore& store, int slot, const ColourTable& colours, double scale,
                   ValueCarry& carry, RgbRaster& view) {
  const int w = ViewExtent(ImageStore::kWidth, scale);
  const int h = ViewExtent(ImageStore::kHeight, scale);
  if (view.width != w || view.height != h || view.rgb.size() != static_cast<std::size_t>(w) * h * 3) view.Resize(w, h);

  const auto xs = ScreenPositions(ImageStore::kWidth, scale);
  const auto ys = ScreenPositions(ImageStore::kHeight, scale);
  const auto cells = store.Cells();
  const bool inStore = slot >= 0 && slot < ImageStore::kSlots;
  std::uint8_t* out = view.rgb.data();
  for (int r = 0; r < ImageStore::kHeight; ++r) {
    std::uint8_t* line = out + static_cast<std::size_t>(ys[static_cast<std::size_t>(r)]) * static_cast<std::size_t>(w) * 3;
    const std::size_t rowBase = static_cast<std::size_t>(r) * ImageStore::kWidth;
    // A row no chunk reached holds one value, so it is one colour, and the
    // carry after it is what its last cell would leave (early in a pass that
    // is most of the picture). At scales up to 1 its columns cover the line.
    std::optional<int> rowValue;
    if (!inStore) {
      rowValue = carry.Current();
    } else if (const auto same = store.UntouchedValue(static_cast<std::int64_t>(rowBase),
                                                      static_cast<std::int64_t>(rowBase) + ImageStore::kWidth)) {
      rowValue = carry.Next(*same);
    }
    if (rowValue && scale <= 1.0) {
      const std::uint8_t* c = colours[*rowValue];
      for (std::uint8_t* px = line; px < line + static_cast<std::size_t>(w) * 3; px += 3) {
        px[0] = c[0];
        px[1] = c[1];
        px[2] = c[2];
      }
      continue;
    }
    for (int col = 0; col < ImageStore::kWidth; ++col) {
      // A slot outside the store yields no cell, like a cell of 0 or more: v carries on.
      const int v = inStore ? carry.Next(cells[(rowBase + static_cast<std::size_t>(col)) * ImageStore::kSlots +
                                               static_cast<std::size_t>(slot)])
                            : carry.Current();
      const std::uint8_t* c = colours[v];
      std::uint8_t* px = line + static_cast<std::size_t>(xs[static_cast<std::size_t>(col)]) * 3;
      px[0] = c[0];
      px[1] = c[1];
      px[2] = c[2];
    }
  }
}

// The table of the last gains this thread drew with: a window renders with
// the same gains again and again, and building one costs about as much as
// drawing a picture.
const ColourTable& ColoursFor(const RenderGains& gains) {
  thread_local std::optional<RenderGains> builtFor;
  thread_local std::unique_ptr<ColourTable> table;
  if (!builtFor || builtFor->red != gains.red || builtFor->green != gains.green || builtFor->blue != gains.blue) {
    table = std::make_unique<ColourTable>(gains);
    builtFor = gains;
  }
  return *table;
}

}  // namespace

Rgb ColourOf(int v, const RenderGains& gains) {
  return {Channel(v, gains.red), Channel(v, gains.green), Channel(v, gains.blue)};
}

void DrawSlot(const ImageStore& store, int slot, const RenderGains& gains, double scale, ValueCarry& carry,
              RgbRaster& view) {
  DrawWithTable(store, slot, ColoursFor(gains), scale, carry, view);
}

RgbRaster RenderFullSlot(const ImageStore& store, int slot, const RenderGains& gains) {
  RgbRaster raster;
  ValueCarry carry;
  DrawSlot(store, slot, gains, 1.0, carry, raster);
  return raster;
}

// --- Export ------------------------------------------------------------------

namespace {

std::filesystem::path InFolder(const std::filesystem::path& folder, const char* name) {
  return folder.empty() ? std::filesystem::path(name) : folder / name;
}

// header.txt: created empty when missing; on any failure the previous text stays.
Status ReadHeader(const std::filesystem::path& path, std::string& headerText) {
  Result<std::string> header = ReadSmallFile(path.string());
  if (!header.ok() && header.errnum() == ENOENT) {
    // Never through a symlink that points nowhere.
    const UniqueFd created(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    header = created.Valid() ? Result<std::string>(std::string()) : Result<std::string>(ErrnoFailure());
  }
  if (!header.ok()) return std::move(header).failure();
  headerText = std::move(header).value();
  return Status();
}

Status WriteCells(ReplacingFile& file, std::span<const std::int16_t> cells) {
  if constexpr (std::endian::native == std::endian::little) {
    return file.Write(cells.data(), cells.size_bytes());
  } else {
    std::vector<std::uint8_t> bytes(cells.size_bytes());
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const auto u = static_cast<std::uint16_t>(cells[i]);
      bytes[2 * i] = static_cast<std::uint8_t>(u & 0xFF);
      bytes[2 * i + 1] = static_cast<std::uint8_t>(u >> 8);
    }
    return file.Write(bytes.data(), bytes.size());
  }
}

}  // namespace

ExportOutcome WriteImageExport(const ImageStore& store, ImageExportState& state) {
  ExportOutcome outcome;
  if (state.inMemory != nullptr) {
    std::string& out = *state.inMemory;
    out.assign(state.headerText);
    const auto cells = store.Cells();
    static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);
    if constexpr (std::endian::native == std::endian::little) {
      out.append(reinterpret_cast<const char*>(cells.data()), cells.size_bytes());
    } else {
      for (const std::int16_t c : cells) {
        out += static_cast<char>(static_cast<std::uint16_t>(c) & 0xFF);
        out += static_cast<char>(static_cast<std::uint16_t>(c) >> 8);
      }
    }
    return outcome;
  }
  outcome.header = ReadHeader(InFolder(state.folder, kHeaderFileName), state.headerText);

  const std::filesystem::path target = InFolder(state.folder, kExportFileName);
  ReplacingFile file(target.string());
  // Every render rewrites the export, so it is not worth waiting for the disk.
  Status s = file.Open();
  if (s.ok()) s = file.Write(state.headerText.data(), state.headerText.size());
  if (s.ok()) s = WriteCells(file, store.Cells());
  if (s.ok()) s = file.Commit(/*syncToDisk=*/false);
  if (!s.ok()) outcome.written = Failure{"cannot write " + target.string() + ": " + s.error(), s.errnum()};
  return outcome;
}

// --- One render ----------------------------------------------------------------

std::array<int, 2> ThumbnailSlots(int slot) {
  switch (slot) {
    case 1: return {2, 3};
    case 2: return {1, 3};
    case 3: return {1, 2};
    default: return {0, 0};
  }
}

void RenderImage(const ImageStore& store, int slot, const RenderGains& gains, ImageExportState& exportState,
                 RenderedViews& views) {
  views.exportOutcome = WriteImageExport(store, exportState);

  const ColourTable& colours = ColoursFor(gains);
  ValueCarry carry;
  DrawWithTable(store, slot, colours, kMainViewScale, carry, views.main);

  const auto others = ThumbnailSlots(slot);
  views.thumbnailsDrawn = others[0] != 0;
  if (!views.thumbnailsDrawn) return;
  for (std::size_t i = 0; i < 2; ++i) views.thumbnails[i].caption = "slot " + std::to_string(others[i]);
  for (std::size_t i = 0; i < 2; ++i) {
    views.thumbnails[i].slot = others[i];
    DrawWithTable(store, others[i], colours, kThumbnailScale, carry, views.thumbnails[i].raster);
  }
}

}  // namespace norvala
