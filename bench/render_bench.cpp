// One full render (the export file, the main view and both thumbnails), the
// export alone and the views alone, on a store holding the three demo
// pictures. Google Benchmark.
// Usage: render_bench [--benchmark_...] [FOLDER]   (where the export goes; default a fresh temp folder)

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "demo_pass.h"
#include "images/image_render.h"
#include "support/kiss_log_builder.h"

namespace {

// The store, export setting, views and gains that all three benchmarks share through one pointer;
// the views stay allocated from the warm-up render on, so timed renders reuse them.
struct Scene {
  norvala::ImageStore store;
  norvala::ImageExportState exportState;
  norvala::RenderedViews views;
  norvala::RenderGains gains = norvala::StartupGains();
};

void FullRender(benchmark::State& state, Scene* s) {
  int i = 0;
  // The slot cycles through 1, 2, 3, 1, … as i counts up, so each of the three demo pictures is
  // rendered in turn.
  for (auto _ : state) norvala::RenderImage(s->store, 1 + i++ % 3, s->gains, s->exportState, s->views);
}

void ExportAlone(benchmark::State& state, Scene* s) {
  for (auto _ : state) benchmark::DoNotOptimize(norvala::WriteImageExport(s->store, s->exportState));
}

void ViewsAlone(benchmark::State& state, Scene* s) {
  for (auto _ : state) {
    // A fresh carry for each iteration, so every pass draws the main view from slot 2 and the
    // thumbnails from slots 1 and 3 from the same starting state.
    norvala::ValueCarry carry;
    norvala::DrawSlot(s->store, 2, s->gains, norvala::kMainViewScale, carry, s->views.main);
    norvala::DrawSlot(s->store, 1, s->gains, norvala::kThumbnailScale, carry, s->views.thumbnails[0].raster);
    norvala::DrawSlot(s->store, 3, s->gains, norvala::kThumbnailScale, carry, s->views.thumbnails[1].raster);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  norvala::test::TempDir temp;
  const std::filesystem::path folder = argc > 1 ? std::filesystem::path(argv[1]) : temp.path();

  auto scene = std::make_unique<Scene>();
  // Cells hold a picture value offset by -32768: the clear value marks an empty cell, and a
  // picture value of 500 is stored as -32268.
  scene->store.Clear(-32768);
  for (int slot = 1; slot <= 3; ++slot) {
    const auto picture = norvala::demo::DemoPicture(slot);
    for (int p = 0; p < norvala::ImageStore::kPixels; ++p) {
      scene->store.SetCell(slot, p, static_cast<std::int16_t>(picture[static_cast<std::size_t>(p)] - 32768));
    }
  }
  // The export goes to the chosen folder, with the state's second member left empty.
  scene->exportState = {folder, {}};
  // Warm-up: the first render allocates the views.
  norvala::RenderImage(scene->store, 2, scene->gains, scene->exportState, scene->views);
  // A failed warm-up export ends the program before any timing, so no benchmark measures a write
  // that cannot succeed.
  if (!scene->views.exportOutcome.written.ok()) {
    std::fprintf(stderr, "render_bench: export not written: %s\n", scene->views.exportOutcome.written.error().c_str());
    return 1;
  }
  std::printf("export folder: %s\n", folder.c_str());
  benchmark::RegisterBenchmark("full render (export + main + 2 thumbs)", FullRender, scene.get())
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("export file alone", ExportAlone, scene.get())->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("three views alone", ViewsAlone, scene.get())->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
