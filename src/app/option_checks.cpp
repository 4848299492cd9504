#include "option_checks.h"

#include <string>
#include <vector>

namespace norvala {

void ParseRefusingEmptyValues(CLI::App& app, int argc, const char* const* argv) {
  static const CLI::Validator notEmpty(
      [](std::string& value) { return value.empty() ? std::string("an empty value") : std::string(); }, "",
      "not empty");
  for (CLI::Option* option : app.get_options()) {
    if (option->get_type_size() > 0) option->check(notEmpty);
  }

  std::vector<std::string> args;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") optionsEnded = true;
    // Only "--name=" itself: in "--json=out=" the value is "out=".
    if (!optionsEnded && arg.size() > 3 && arg.starts_with("--") && arg.find('=') == arg.size() - 1) {
      args.push_back(arg.substr(0, arg.size() - 1));
      args.emplace_back();
    } else {
      args.push_back(arg);
    }
  }
  // CLI11 takes the arguments last first.
  app.parse(std::vector<std::string>(args.rbegin(), args.rend()));
}

}  // namespace norvala
