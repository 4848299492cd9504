/*
 * Checks that BufferedWriter sends the same bytes to a named file, a raw descriptor and an
 * ostream, and that on failure it keeps the first error and writes nothing after it.
 */
#include "base/buffered_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>

namespace norvala {
namespace {

namespace fs = std::filesystem;

// A fresh temporary directory from mkdtemp, removed with all its contents when the test ends;
// Entries counts what it holds.
class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "norvala-writer-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~Folder() { fs::remove_all(path_); }
  fs::path operator/(const char* name) const { return path_ / name; }
  std::size_t Entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(path_), {})); }

 private:
  fs::path path_;
};

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Text and stream output mixed, over several pieces, in the order written.
void WriteSample(BufferedWriter& out) {
  std::ostream stream(&out.Stream());
  for (int i = 0; i < 6000; ++i) {
    // Each line is 500 copies of one letter, cycling through a to z, then a space, the index and a
    // newline; i = 27 gives 500 'b's then " 27\n". Sample builds the same text in one string.
    out.Text() += std::string(500, static_cast<char>('a' + i % 26));
    out.Spill();
    stream << ' ' << i << '\n';
  }
}

std::string Sample() {
  std::string s;
  for (int i = 0; i < 6000; ++i) s += std::string(500, static_cast<char>('a' + i % 26)) + " " + std::to_string(i) + "\n";
  return s;
}

TEST(BufferedWriter, EveryTargetGetsTheSameBytes) {
  Folder dir;
  const std::string expected = Sample();
  // Makes the data longer than two pieces, so more than one piece is written out before Finish.
  ASSERT_GT(expected.size(), 2 * BufferedWriter::kPiece);  // several pieces go out

  {
    BufferedWriter file((dir / "out.txt").string());
    ASSERT_TRUE(file.Open().ok());
    WriteSample(file);
    EXPECT_FALSE(fs::exists(dir / "out.txt")) << "the target appeared before Finish";
    const Status finished = file.Finish(/*syncToDisk=*/true);
    ASSERT_TRUE(finished.ok()) << finished.error();
  }
  EXPECT_EQ(Read(dir / "out.txt"), expected);
  // After Finish only the target is in the folder, so no other file is left beside it.
  EXPECT_EQ(dir.Entries(), 1u);

  {
    const int fd = ::open((dir / "fd.txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    // The test opened this descriptor and closes it itself after Finish.
    BufferedWriter descriptor(fd);
    ASSERT_TRUE(descriptor.Open().ok());
    WriteSample(descriptor);
    EXPECT_TRUE(descriptor.Finish().ok());
    ::close(fd);
  }
  EXPECT_EQ(Read(dir / "fd.txt"), expected);

  std::ostringstream text;
  {
    BufferedWriter stream(text);
    WriteSample(stream);
    // A stream target has no Open or Finish in this test; Flush sends the buffered text.
    EXPECT_TRUE(stream.Flush().ok());
  }
  EXPECT_EQ(text.str(), expected);
}

TEST(BufferedWriter, TheFirstFailureIsKeptAndNothingFollowsIt) {
  Folder dir;
  {
    // On Linux every write to /dev/full fails with ENOSPC.
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    BufferedWriter full(fd);
    std::ostream stream(&full.Stream());
    stream << "lost";
    const Status flushed = full.Flush();
    EXPECT_FALSE(flushed.ok());
    EXPECT_EQ(flushed.errnum(), ENOSPC);
    EXPECT_EQ(flushed.error(), "No space left on device");
    // The stream sees it too, and the text written after it is dropped.
    stream << "more" << std::flush;
    EXPECT_TRUE(stream.bad());
    full.Text() += "more";
    EXPECT_EQ(full.Finish().error(), "No space left on device");
    // Finish reports the first failure again, and the text added after that failure is dropped.
    EXPECT_TRUE(full.Text().empty());
    ::close(fd);
  }
  {
    // A target that cannot be created: Finish repeats why, and writes nothing.
    BufferedWriter missing((dir / "gone" / "out.txt").string());
    // The parent folder is missing, so Open fails with ENOENT, and the folder is never created.
    EXPECT_EQ(missing.Open().errnum(), ENOENT);
    missing.Text() += "x";
    EXPECT_EQ(missing.Finish().errnum(), ENOENT);
    EXPECT_FALSE(fs::exists(dir / "gone"));
  }
  {
    std::ostringstream closed;
    // A stream already in a bad state makes Flush fail.
    closed.setstate(std::ios::badbit);
    BufferedWriter stream(closed);
    stream.Text() += "x";
    EXPECT_FALSE(stream.Flush().ok());
  }
}

}  // namespace
}  // namespace norvala
