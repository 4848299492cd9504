// The window's sources as units (name.h with name.cpp) and the units each
// includes: the data-out commands reach the main window only through the
// small interface it implements, never its own files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using Includes = std::map<std::string, std::set<std::string>>;

Includes UiIncludes() {
  Includes units;
  const std::regex include(R"re(^\s*#\s*include\s+"ui/([A-Za-z0-9_]+)\.h")re");
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(NORVALA_SOURCE_DIR) / "src/ui")) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".h" && ext != ".cpp") continue;
    const std::string unit = entry.path().stem().string();
    units[unit];
    std::ifstream in(entry.path());
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
      if (std::regex_search(line, m, include) && m[1] != unit) units[unit].insert(m[1]);
    }
  }
  return units;
}

std::set<std::string> Reached(const Includes& units, const std::string& from) {
  std::set<std::string> seen;
  std::vector<std::string> todo{from};
  while (!todo.empty()) {
    const std::string unit = todo.back();
    todo.pop_back();
    const auto it = units.find(unit);
    if (it == units.end()) continue;
    for (const std::string& next : it->second) {
      if (seen.insert(next).second) todo.push_back(next);
    }
  }
  return seen;
}

TEST(IncludeCircleTest, DataExportActionsReachTheWindowOnlyThroughItsInterface) {
  const Includes units = UiIncludes();
  ASSERT_TRUE(units.count("form1") && units.count("data_export_actions")) << "the sources moved";
  ASSERT_TRUE(units.at("form1").count("data_export_actions")) << "the case tests nothing";
  const std::set<std::string> reached = Reached(units, "data_export_actions");
  EXPECT_FALSE(reached.count("form1"));
  EXPECT_FALSE(reached.count("data_export_actions")) << "a circle through the export actions";
  EXPECT_TRUE(reached.count("data_export_host"));
}

}  // namespace
