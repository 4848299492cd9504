#include "core/view/snapshot.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "base/read_file.h"
#include "base/text_util.h"

extern char** environ;

namespace norvala {

std::string SnapshotPath(std::string_view imagePath, std::string_view logPath) {
  const std::size_t slash = logPath.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? logPath : logPath.substr(slash + 1);
  std::string path(imagePath);
  path += "norvala_";
  path += ReplaceAll(name, "norvala_", "");
  std::string picture = ReplaceAll(path, "kss", "bmp");
  // Without "kss" the name could be the log's own (norvala_pass.KSS in
  // ImagePath), so the picture gets an extension of its own.
  if (picture == path && !logPath.empty()) picture += ".bmp";
  return picture;
}

std::vector<std::string> ConverterArguments(const std::string& picturePath) {
  std::vector<std::string> argv{"nconvert", "-out", "png", "-transpcolor", "240", "240",
                                "240",      "-colors", "256", "-quiet", "-D"};
  // A relative path that begins with a dash would read as an option.
  argv.push_back(picturePath.starts_with('-') ? "./" + picturePath : picturePath);
  return argv;
}

bool StartProgramDetached(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  // Reaping on a thread of its own touches no signal disposition that the
  // toolkit or other children rely on, and never blocks the window.
  std::thread([pid] {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

SnapshotResult SaveSnapshot(std::string_view imagePath, std::string_view logPath, const PictureWriter& write,
                            const ProgramStarter& start) {
  SnapshotResult result;
  result.path = SnapshotPath(imagePath, logPath);
  // The same file by another name (a folder reached through a symlink).
  if (!logPath.empty() && SameFile(result.path, std::string(logPath))) result.path += ".bmp";
  result.saved = write(result.path);
  if (!result.saved.ok()) {
    result.status = "Snapshot not saved: cannot write " + result.path;
    if (!result.saved.error().empty()) result.status += ": " + result.saved.error();
    return result;
  }
  result.status = result.path + " saved";
  if (start) start(ConverterArguments(result.path));
  return result;
}

}  // namespace norvala
