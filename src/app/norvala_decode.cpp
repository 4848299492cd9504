// norvala-decode: decodes KISS logs as one batch, without a window, and
// prints a summary or the batch state as JSON.

#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <memory>

#include "app/batch_json.h"

int main(int argc, char** argv) {
  CLI::App app{"Decode Norvala-1 KISS logs as one batch, as File > Open does."};
  std::string jsonPath;
  std::vector<std::string> logs;
  app.add_option("--json", jsonPath, "write the batch state as JSON to FILE ('-' for standard output)")
      ->type_name("FILE");
  app.add_option("LOG", logs, "log files, decoded in this order")->required();
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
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
