#pragma once
// The window snapshot apart from its pixels: the picture's name, the status
// text, and the external converter started on the saved picture.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace norvala {

// ImagePath, "norvala_" and the log's file name (the part after the last
// "/", with every "norvala_" taken out), then every "kss" in the whole path
// turned into "bmp". No log yet gives ImagePath + "norvala_".
std::string SnapshotPath(std::string_view imagePath, std::string_view logPath);

// The converter's argument vector, program name first: the picture path is
// one argument, whatever blanks or dashes it holds.
std::vector<std::string> ConverterArguments(const std::string& picturePath);

// Starts a program with these arguments (the first names it, searched in
// PATH) and returns at once; the child is reaped when it ends, so none
// lingers as a zombie. No shell is involved. False when it could not start.
bool StartProgramDetached(const std::vector<std::string>& argv);

// How the snapshot starts a program; tests put a recorder here.
using ProgramStarter = std::function<bool(const std::vector<std::string>& argv)>;

// Writes the picture to the path; false (with a reason, possibly empty) when
// it could not be written.
using PictureWriter = std::function<bool(const std::string& path, std::string& reason)>;

struct SnapshotResult {
  std::string path;
  bool saved = false;
  std::string status;  // for Label3
};

// Saves the picture under SnapshotPath and, once it is saved, hands it to
// the converter without waiting; a converter that cannot start is ignored.
SnapshotResult SaveSnapshot(std::string_view imagePath, std::string_view logPath, const PictureWriter& write,
                            const ProgramStarter& start = StartProgramDetached);

}  // namespace norvala
