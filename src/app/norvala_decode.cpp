// norvala-decode: decodes KISS logs as one batch, without a window, and
// prints a summary or the batch state as JSON.

#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "core/batch_json.h"
#include "images/image_render.h"
#include "images/png_file.h"
#include "norvala_version.h"  // made by CMake from the project's version

int main(int argc, char** argv) {
  CLI::App app{"Decode Norvala-1 KISS logs as one batch, as File > Open does.", "norvala-decode"};
  app.set_version_flag("--version", std::string("norvala-decode ") + norvala::kVersion, "Print the version and exit");
  app.footer(
      "Without --json it prints a summary: the files, the data frames of each, the records of each kind and "
      "the time range.\n\nExit status: 0 when every log was decoded and every output written, 1 when a log "
      "could not be read or an output not written, 2 for a usage error.");
  std::string jsonPath;
  std::vector<std::string> logs;
  bool exportImages = false;
  std::string pngDir;
  app.add_option("--json", jsonPath, "write the batch state as JSON to FILE ('-' for standard output)")
      ->type_name("FILE");
  app.add_flag("--export", exportImages,
               "after the batch render slot 2, writing header.txt and new_image.fits in the working directory");
  app.add_option("--png", pngDir, "write slot1.png, slot2.png and slot3.png (640 x 480, start-up gains) into DIR")
      ->type_name("DIR");
  app.add_option("LOG", logs, "log files, decoded in this order")->required();
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {  // --help or --version
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return 2;
  }

  auto core = std::make_unique<norvala::DecoderCore>();
  const auto files = norvala::RunBatch(*core, logs);

  int status = 0;
  for (const auto& f : files) {
    if (!f.result.readable) {
      std::cerr << "norvala-decode: cannot read " << f.path << ": " << f.result.error << "\n";
      status = 1;
    }
  }

  if (exportImages) {
    // What the window does after a batch: render slot 2, which rewrites the export.
    norvala::ImageExportState exportState;
    norvala::RenderedViews views;
    norvala::RenderImage(core->Images(), 2, norvala::StartupGains(), exportState, views);
    if (!views.exportOutcome.written) {
      std::cerr << "norvala-decode: export not written: " << views.exportOutcome.error << "\n";
      status = 1;
    }
  }
  if (!pngDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(pngDir, ec);
    for (int slot = 1; slot <= 3; ++slot) {
      const auto path = std::filesystem::path(pngDir) / ("slot" + std::to_string(slot) + ".png");
      std::string error;
      if (!norvala::WritePng(norvala::RenderFullSlot(core->Images(), slot, norvala::StartupGains()), path, error)) {
        std::cerr << "norvala-decode: cannot write " << path.string() << ": " << error << "\n";
        status = 1;
      }
    }
  }

  std::ios::sync_with_stdio(false);
  if (jsonPath == "-") {
    norvala::WriteBatchJson(*core, files, std::cout);
    std::cout.flush();
  } else {
    norvala::WriteBatchSummary(*core, files, std::cout);
    if (!jsonPath.empty()) {
      std::ofstream out(jsonPath, std::ios::binary);
      if (out) norvala::WriteBatchJson(*core, files, out);
      if (!out) {
        std::cerr << "norvala-decode: cannot write " << jsonPath << "\n";
        status = 1;
      }
    }
  }
  if (!std::cout) status = 1;
  return status;
}
