// conf.ini of any content, parsed from memory and read from a file. The
// result is compared with a plain second reading of the rules: lines split
// at CR LF, LF or CR; empty lines and lines that begin with "#" skipped, and
// lines without "="; blanks around key and value dropped; keys and "YES" in
// any case; the last line of a key wins.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "core/view/conf_ini.h"

namespace {

using namespace norvala;

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return u;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

ConfSettings Rules(std::string text, ConfSettings s) {
  // One line end for all three kinds, then one line per piece.
  std::string lines;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      lines += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      lines += text[i];
    }
  }
  std::size_t start = 0;
  while (start < lines.size()) {
    std::size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    const std::string_view line = std::string_view(lines).substr(start, end - start);
    start = end + 1;
    const std::size_t eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string_view::npos) continue;
    const std::string key = Upper(Trim(line.substr(0, eq)));
    const std::string_view value = Trim(line.substr(eq + 1));
    if (key == "IMAGE_PATH") s.imagePath = value;
    if (key == "SCREENSHOT") s.screenshotVisible = Upper(value) == "YES";
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FuzzFolder folder("norvala-fuzz-conf");
  const std::string text(reinterpret_cast<const char*>(data), size);
  const ConfSettings defaults = DefaultConfSettings(folder.path.string());
  FUZZ_CHECK(defaults.imagePath == folder.path.string() + "/" && defaults.screenshotVisible);

  const ConfSettings parsed = ParseConfIni(text, defaults);
  const ConfSettings want = Rules(text, defaults);
  FUZZ_CHECK(parsed.imagePath == want.imagePath);
  FUZZ_CHECK(parsed.screenshotVisible == want.screenshotVisible);

  {
    std::ofstream out(folder.path / "conf.ini", std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  const ConfSettings loaded = LoadConfIni(folder.path.string(), defaults).settings;
  FUZZ_CHECK(loaded.imagePath == want.imagePath);
  FUZZ_CHECK(loaded.screenshotVisible == want.screenshotVisible);
  return 0;
}
