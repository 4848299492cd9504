#pragma once
// Files as tests see them: read and written whole, the state of a folder to
// compare before and after a run, a little-endian cell of an export, and a
// limit on the size of files this process may write.

#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvala::test {

// A file's bytes ("" when it cannot be read).
std::string ReadFile(const std::filesystem::path& path);
// Writes bytes as the whole file; throws std::runtime_error when it cannot.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);
void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// What must not change of a regular file.
struct FileState {
  std::optional<std::string> bytes;  // when this process may read them
  std::uintmax_t size = 0;
  std::int64_t mtimeNs = 0;
  std::filesystem::perms perms = std::filesystem::perms::none;
  friend bool operator==(const FileState&, const FileState&) = default;
};
// Every regular file below a folder.
std::map<std::filesystem::path, FileState> FileStates(const std::filesystem::path& dir);

// The signed 16-bit little-endian number at an offset of a file's bytes.
int CellAt(const std::string& file, std::size_t offset);

// Something that stands where a program expects a small regular file, and
// the reason the program gives for not reading it.
struct SpecialFile {
  const char* name;
  void (*make)(const std::filesystem::path&);  // throws when it cannot
  const char* reason;
};
// A FIFO no one writes to, a link to /dev/zero, a folder, and a sparse file
// one byte past the small-file limit of 16 MiB.
const std::vector<SpecialFile>& SpecialFiles();

// Limits the size of files this process may write, for one scope; a write
// past it fails with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool ok() const { return ok_; }

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
  bool ok_ = false;
};

}  // namespace norvala::test
