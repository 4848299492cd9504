// A merge left half done shows as its conflict markers at the start of a
// line; a compiler catches them in code, but nothing else reads the README,
// the documents, the scripts or the data. Every text file of the tree is
// read, the build folders and Git's own left out.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool Skipped(const fs::path& dir) {
  const std::string name = dir.filename().string();
  return name == ".git" || name.rfind("build", 0) == 0 || name == "node_modules" || name == ".cache";
}

TEST(MergeMarkers, NoFileHoldsAConflictLeftOver) {
  std::vector<std::string> found;
  std::size_t files = 0;
  const fs::path root(NORVALA_SOURCE_DIR);
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_directory() && Skipped(it->path())) {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file() || it->file_size() > (4u << 20)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::string line;
    int number = 0;
    ++files;
    while (std::getline(in, line)) {
      ++number;
      // Seven signs and a space or the line's end, as Git writes them.
      for (const char* marker : {"<<<<<<<", ">>>>>>>", "|||||||"}) {
        if (line.rfind(marker, 0) == 0 && (line.size() == 7 || line[7] == ' ')) {
          found.push_back(fs::relative(it->path(), root).string() + ":" + std::to_string(number) + ": " + line);
        }
      }
    }
  }
  EXPECT_GT(files, 100u);  // the walk reached the tree
  for (const auto& f : found) ADD_FAILURE() << f;
}

}  // namespace
