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

// The live session and the HexDump tab know nothing of the window's class:
// the session goes through the interface the window implements.
TEST(IncludeCircleTest, TheLiveSessionAndTheHexDumpTabDoNotReachTheWindow) {
  const Includes units = UiIncludes();
  ASSERT_TRUE(units.count("form1")) << "the sources moved";
  struct Case {
    const char* unit;
    const char* through;  // the interface it reaches instead, or empty
  };
  for (const Case& c : {Case{"live_session", "live_window"}, Case{"hexdump_tab", ""}}) {
    SCOPED_TRACE(c.unit);
    ASSERT_TRUE(units.count(c.unit)) << "the sources moved";
    ASSERT_TRUE(Reached(units, "form1").count(c.unit)) << "the case tests nothing";
    const std::set<std::string> reached = Reached(units, c.unit);
    EXPECT_FALSE(reached.count("form1"));
    EXPECT_FALSE(reached.count(c.unit)) << "a circle";
    if (*c.through != '\0') {
      EXPECT_TRUE(reached.count(c.through));
    }
  }
}

}  // namespace
