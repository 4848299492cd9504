// Times one full render: the export file, the main view and both thumbnails,
// on a store holding the three demo pictures. Prints milliseconds.
// Usage: render_bench [RUNS=50] [FOLDER]   (FOLDER: where the export goes; default a fresh temp folder)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "demo_pass.h"
#include "images/image_render.h"
#include "support/kiss_log_builder.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

struct Summary {
  double min, median, mean;
};

Summary Summarise(std::vector<double> t) {
  std::sort(t.begin(), t.end());
  double sum = 0;
  for (const double x : t) sum += x;
  return {t.front(), t[t.size() / 2], sum / static_cast<double>(t.size())};
}

void Print(const char* what, const Summary& s) {
  std::printf("%-40s min %7.2f ms   median %7.2f ms   mean %7.2f ms\n", what, s.min, s.median, s.mean);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = std::max(1, argc > 1 ? std::atoi(argv[1]) : 50);
  norvala::test::TempDir temp;
  const std::filesystem::path folder = argc > 2 ? std::filesystem::path(argv[2]) : temp.path();

  auto store = std::make_unique<norvala::ImageStore>();
  store->Clear(-32768);
  for (int slot = 1; slot <= 3; ++slot) {
    const auto picture = norvala::demo::DemoPicture(slot);
    for (int p = 0; p < norvala::ImageStore::kPixels; ++p) {
      store->SetCell(slot, p, static_cast<std::int16_t>(picture[static_cast<std::size_t>(p)] - 32768));
    }
  }

  norvala::ImageExportState exportState{folder, {}};
  norvala::RenderedViews views;
  const auto gains = norvala::StartupGains();
  norvala::RenderImage(*store, 2, gains, exportState, views);  // warm-up: first allocation of the views
  if (!views.exportOutcome.written.ok()) {
    std::fprintf(stderr, "render_bench: export not written: %s\n", views.exportOutcome.written.error().c_str());
    return 1;
  }

  std::vector<double> full, exportOnly, viewsOnly;
  for (int i = 0; i < runs; ++i) {
    auto t0 = Clock::now();
    norvala::RenderImage(*store, 1 + i % 3, gains, exportState, views);
    full.push_back(Ms(t0));

    t0 = Clock::now();
    (void)norvala::WriteImageExport(*store, exportState);
    exportOnly.push_back(Ms(t0));

    t0 = Clock::now();
    norvala::ValueCarry carry;
    norvala::DrawSlot(*store, 2, gains, norvala::kMainViewScale, carry, views.main);
    norvala::DrawSlot(*store, 1, gains, norvala::kThumbnailScale, carry, views.thumbnails[0].raster);
    norvala::DrawSlot(*store, 3, gains, norvala::kThumbnailScale, carry, views.thumbnails[1].raster);
    viewsOnly.push_back(Ms(t0));
  }
  std::printf("export folder: %s, %d runs\n", folder.c_str(), runs);
  Print("full render (export + main + 2 thumbs)", Summarise(full));
  Print("  export file alone", Summarise(exportOnly));
  Print("  three views alone", Summarise(viewsOnly));
  return 0;
}
