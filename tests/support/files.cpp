/*
 * Helpers for tests that work with files: reading and writing whole files, building special files
 * on demand, a snapshot of every regular file under a folder, a signed little-endian 16-bit read,
 * and a scoped file-size limit. FileStates reads file contents through ReadFile. FileSizeLimit
 * changes process-wide state, the SIGXFSZ handler and RLIMIT_FSIZE, and its destructor puts both
 * back.
 */
#include "support/files.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace norvala::test {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing before the check makes a failure to flush the buffered bytes show in the stream state,
  // so a full disk or a size limit still throws.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  // The bytes are viewed as chars in place and passed to the string_view overload, which does the
  // writing.
  WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

const std::vector<SpecialFile>& SpecialFiles() {
  namespace fs = std::filesystem;
  // Built once, on the first call; the returned reference stays valid for the rest of the program.
  static const std::vector<SpecialFile> files{
      {"a FIFO no one writes to",
       [](const fs::path& p) {
         if (::mkfifo(p.c_str(), 0644) != 0) throw std::runtime_error("cannot make the FIFO " + p.string());
       },
       "not a regular file"},
      {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "not a regular file"},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "is a folder"},
      {"a sparse file past the limit",
       [](const fs::path& p) {
         // The file is created empty first because resize_file needs a file that exists; (16 <<
         // 20) + 1 is 16777217 bytes, one past 16 MiB.
         WriteFile(p, std::string_view());
         fs::resize_file(p, (std::uintmax_t{16} << 20) + 1);  // sparse: costs no disk
       },
       "larger than 16 MiB"},
  };
  return files;
}

std::map<std::filesystem::path, FileState> FileStates(const std::filesystem::path& dir) {
  std::map<std::filesystem::path, FileState> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    // is_regular_file follows symlinks, so a link to a regular file is recorded under the link's
    // own path.
    if (!e.is_regular_file()) continue;
    struct stat st {};
    ::stat(e.path().c_str(), &st);
    FileState s;
    s.size = static_cast<std::uintmax_t>(st.st_size);
    // Whole seconds and nanoseconds are joined into one count; for example, 2 s and 5 ns give
    // 2000000005.
    s.mtimeNs = std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
    s.perms = e.status().permissions();
    // For an unreadable file, bytes stays nullopt, so the file is compared by size, time and
    // permissions only.
    if (::access(e.path().c_str(), R_OK) == 0) s.bytes = ReadFile(e.path());
    files.emplace(e.path(), std::move(s));
  }
  return files;
}

int CellAt(const std::string& file, std::size_t offset) {
  // Needs offset + 1 < file.size(). Bytes 0xFE then 0xFF give 0xFFFE, which the int16_t cast turns
  // into -2.
  const auto lo = static_cast<std::uint8_t>(file[offset]);
  const auto hi = static_cast<std::uint8_t>(file[offset + 1]);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  // SIGXFSZ is ignored before the limit is lowered, so an oversized write returns an error instead
  // of ending the process; the old handler is kept for the destructor.
  oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  if (::getrlimit(RLIMIT_FSIZE, &old_) != 0) return;
  rlimit lim = old_;
  // Only the soft limit moves and the hard one is kept; setrlimit fails when bytes exceed the hard
  // limit, which leaves ok_ false.
  lim.rlim_cur = bytes;
  ok_ = ::setrlimit(RLIMIT_FSIZE, &lim) == 0;
}

FileSizeLimit::~FileSizeLimit() {
  // The limit is restored only if it was changed, but the handler is always restored because the
  // constructor always replaced it.
  if (ok_) ::setrlimit(RLIMIT_FSIZE, &old_);
  std::signal(SIGXFSZ, oldHandler_);
}

}  // namespace norvala::test
