/*
 * Decides whether two named paths are one file by building an Identity for each (stat result plus
 * resolved path) and comparing the pair with Same. FindOutputClash checks each output against
 * every input and every earlier output. The protected list is process-wide, guarded by a mutex,
 * and checked by ProtectedFileClash.
 */
#include "base/path_clash.h"

#include <sys/stat.h>

#include <filesystem>
#include <mutex>

#include "base/path_text.h"

namespace norvala {

namespace {

struct Identity {
  bool exists = false;
  bool charDevice = false;
  dev_t dev = 0;
  ino_t ino = 0;
  std::string resolved;
};

// An input is read through a symlink; an output replaces a symlink in its
// place (the replacing writer never writes through one), so an output is
// the link itself.
Identity Identify(const std::string& path, bool output) {
  Identity id;
  struct stat st {};
  // lstat for an output, so a symlink there is identified as the link itself rather than as its
  // target.
  if ((output ? ::lstat(path.c_str(), &st) : ::stat(path.c_str(), &st)) == 0) {
    id.exists = true;
    id.charDevice = S_ISCHR(st.st_mode);
    id.dev = st.st_dev;
    id.ino = st.st_ino;
  }
  std::error_code ec;
  const auto resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
  // If the path cannot be made absolute or resolved, the text as given is compared instead.
  id.resolved = ec ? path : resolved.string();
  return id;
}

bool Same(const Identity& a, const Identity& b) {
  if (a.charDevice || b.charDevice) return false;
  if (a.exists && b.exists) return a.dev == b.dev && a.ino == b.ino;
  // When only one side exists they never match. When neither exists the resolved paths decide, so
  // two new outputs named a/x and ./a/x clash.
  return a.exists == b.exists && a.resolved == b.resolved;
}

std::string Said(const NamedPath& p) { return p.role + " " + PrintablePath(p.path); }

std::mutex gProtectedMutex;
std::vector<NamedPath> gProtected;

}  // namespace

std::string FindOutputClash(const std::vector<NamedPath>& inputs, const std::vector<NamedPath>& outputs) {
  std::vector<Identity> in;
  for (const auto& p : inputs) in.push_back(Identify(p.path, false));
  std::vector<Identity> out;
  for (std::size_t o = 0; o < outputs.size(); ++o) {
    out.push_back(Identify(outputs[o].path, true));
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      if (Same(out[o], in[i])) return Said(outputs[o]) + " and " + Said(inputs[i]) + " are the same file";
    }
    for (std::size_t e = 0; e < o; ++e) {
      if (Same(out[o], out[e])) return Said(outputs[e]) + " and " + Said(outputs[o]) + " are the same file";
    }
  }
  return "";
}

void SetProtectedFiles(std::vector<NamedPath> files) {
  const std::lock_guard<std::mutex> lock(gProtectedMutex);
  gProtected = std::move(files);
}

void AddProtectedFile(NamedPath file) {
  const std::lock_guard<std::mutex> lock(gProtectedMutex);
  gProtected.push_back(std::move(file));
}

std::string ProtectedFileClash(const std::string& target) {
  std::vector<NamedPath> files;
  {
    const std::lock_guard<std::mutex> lock(gProtectedMutex);
    if (gProtected.empty()) return "";
    // The list is copied so that the stat calls run without holding the lock.
    files = gProtected;
  }
  const Identity t = Identify(target, true);
  for (const auto& f : files) {
    if (Same(t, Identify(f.path, false))) return "it is " + Said(f);
  }
  return "";
}

}  // namespace norvala
