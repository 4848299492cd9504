// The window's sources as units (name.h with name.cpp) and the units each
// includes: no unit reaches itself, and the parts that need the main window
// reach it only through the small interfaces it implements, never its files.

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
  const std::regex include(R"re(^\s*#\s*include\s+"ui/(?:[a-z]+/)?([A-Za-z0-9_]+)\.h")re");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(NORVALA_SOURCE_DIR) / "src/ui")) {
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

// The shortest way from `from` back to itself ("a -> b -> a"), or "" when
// there is none.
std::string CircleThrough(const Includes& units, const std::string& from) {
  std::map<std::string, std::string> cameFrom;
  std::vector<std::string> queue{from};
  for (std::size_t next = 0; next < queue.size(); ++next) {
    const std::string unit = queue[next];
    const auto it = units.find(unit);
    if (it == units.end()) continue;
    for (const std::string& to : it->second) {
      if (to == from) {
        std::string path = to;
        for (std::string at = unit; at != from; at = cameFrom.at(at)) path = at + " -> " + path;
        return from + " -> " + path;
      }
      if (cameFrom.emplace(to, unit).second) queue.push_back(to);
    }
  }
  return "";
}

// The circle finder itself, on a made-up folder: it must see a circle that
// does not start at the unit it is asked about, and no circle where a unit
// only leads into one.
TEST(IncludeCircleTest, TheCircleFinderNamesTheCircle) {
  const Includes units{{"a", {"b", "d"}}, {"b", {"c"}}, {"c", {"a"}}, {"d", {}}, {"e", {"a"}}};
  EXPECT_EQ(CircleThrough(units, "a"), "a -> b -> c -> a");
  EXPECT_EQ(CircleThrough(units, "c"), "c -> a -> b -> c");
  EXPECT_EQ(CircleThrough(units, "d"), "");
  EXPECT_EQ(CircleThrough(units, "e"), "") << "leads into a circle, is not on one";
  EXPECT_EQ(CircleThrough({{"x", {"y"}}, {"y", {"x"}}}, "y"), "y -> x -> y");
}

// A part that needs the window reaches it through an interface the window
// implements; no source of the window reaches itself.
TEST(IncludeCircleTest, NoUnitOfTheWindowReachesItself) {
  const Includes units = UiIncludes();
  ASSERT_TRUE(units.count("form1") && !units.at("form1").empty()) << "the sources moved";
  for (const auto& [unit, includes] : units) {
    EXPECT_EQ(CircleThrough(units, unit), "") << unit << " reaches itself";
  }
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

// The live session, the alarms, the merge, the forwarding, the channel rows
// and the HexDump tab know nothing of the window's class: each that calls
// the window goes through the interface the window implements for it.
TEST(IncludeCircleTest, TheWindowsPartsReachItOnlyThroughTheirInterfaces) {
  const Includes units = UiIncludes();
  ASSERT_TRUE(units.count("form1")) << "the sources moved";
  struct Case {
    const char* unit;
    const char* through;  // the interface it reaches instead, or empty
  };
  for (const Case& c : {Case{"live_session", "live_window"}, Case{"alarm_panel", "alarm_panel_host"},
                        Case{"merge_logs", "merge_logs_host"}, Case{"network_sharing", "network_sharing_host"},
                        Case{"channel_panels", ""}, Case{"hexdump_tab", ""}}) {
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
