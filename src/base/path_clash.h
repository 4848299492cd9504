#pragma once
// Whether an output would land on an input or on another output: compared
// by device and inode where the file exists, else by the resolved path.
// Character devices (/dev/null, /dev/stdout) never clash. A symlink in an
// output's place is the output itself (it gets replaced, never written
// through); an input is what its links lead to.

#include <string>
#include <vector>

namespace norvala {

struct NamedPath {
  std::string role;  // how the user named it: "the log", "--json", "the recording"
  std::string path;
};

// The first output that names the same file as an input or an earlier
// output, said as "--json a.kss and the log a.kss are the same file"; "" when none.
std::string FindOutputClash(const std::vector<NamedPath>& inputs, const std::vector<NamedPath>& outputs);

// Files that no output of this process may replace, whatever writes it:
// ReplacingFile refuses them. The window sets its batch's logs and its
// recording here, norvala-decode its logs and recording.
void SetProtectedFiles(std::vector<NamedPath> files);
void AddProtectedFile(NamedPath file);
// Why target may not be written ("it is the log a.kss"), or "".
std::string ProtectedFileClash(const std::string& target);

}  // namespace norvala
