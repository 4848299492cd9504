// norvala-demo-pass: writes the demo log (by default samples/demo-pass.kss).
// The same program always writes the same bytes.

#include <iostream>
#include <string>
#include <string_view>

#include "base/replacing_file.h"
#include "demo_pass.h"

int main(int argc, char** argv) {
  // With more than one argument the usage goes to stderr with exit status 2; a lone -h or --help
  // prints it and exits 0.
  if (argc > 2 || (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help"))) {
    std::cerr << "usage: norvala-demo-pass [OUTPUT.kss]   (default samples/demo-pass.kss)\n";
    return argc == 2 ? 0 : 2;
  }
  const std::string path = argc == 2 ? argv[1] : "samples/demo-pass.kss";
  norvala::demo::DemoPassStats st;
  // The stats are filled while the bytes are built, so the summary below matches what is written.
  const auto bytes = norvala::demo::BuildDemoPass(&st);
  const norvala::Status written = norvala::WriteWholeFile(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), /*syncToDisk=*/false);
  // On a failed write the status's error text is reported and the program exits 1, printing no
  // summary.
  if (!written.ok()) {
    std::cerr << "norvala-demo-pass: cannot write " << path << ": " << written.error() << "\n";
    return 1;
  }
  // The camera chunk count includes the repeated chunks.
  std::cout << path << ": " << bytes.size() << " bytes; " << st.timestamps << " time stamps, " << st.eps << " EPS, "
            << st.com << " COM, " << st.com2 << " COM-2, " << st.cdhs << " CDHS, " << st.adcsA << " ADCS-A, "
            << st.adcsB << " ADCS-B, " << st.tlm << " TLM, " << st.camFrames << " camera chunks (" << st.camRepeats
            << " repeated, " << st.camMissing << " never sent)\n";
  return 0;
}
