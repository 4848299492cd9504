// norvala-make-ksy: writes the Kaitai Struct description of a frame (by
// default kaitai/norvala1.ksy) from the decoder's tables; with --names,
// prints every JSON Lines value name and its identifier instead.

#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/replacing_file.h"
#include "ksy_writer.h"

int main(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  if (argc > 2 || first == "-h" || first == "--help") {
    std::cerr << "usage: norvala-make-ksy [OUTPUT.ksy]   (default kaitai/norvala1.ksy)\n"
                 "       norvala-make-ksy --names      (kind, name and identifier of every JSON Lines value, "
                 "tab-separated)\n";
    return argc > 2 ? 2 : 0;
  }
  try {
    if (first == "--names") {
      for (const auto& v : norvala::ksy::JsonLinesValueNames()) std::cout << v.kind << '\t' << v.name << '\t' << v.id << '\n';
      return std::cout.flush() ? 0 : 1;
    }
    const std::string path = argc == 2 ? first : "kaitai/norvala1.ksy";
    const norvala::Status written = norvala::WriteWholeFile(path, norvala::ksy::Norvala1Ksy(), /*syncToDisk=*/false);
    if (!written.ok()) {
      std::cerr << "norvala-make-ksy: cannot write " << path << ": " << written.error() << "\n";
      return 1;
    }
    std::cout << path << " written\n";
    return 0;
  } catch (const std::logic_error& e) {
    std::cerr << "norvala-make-ksy: " << e.what() << "\n";
    return 1;
  }
}
