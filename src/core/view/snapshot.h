#pragma once
// The window snapshot apart from its pixels: the picture's name, the status
// text, and the external converter started on the saved picture.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace norvala {

// ImagePath, "norvala_" and the log's file name (the part after the last
// "/", with every "norvala_" taken out), then every "kss" in the whole path
// turned into "bmp". A path without "kss" gets ".bmp" appended instead, so
// that it never names the log. No log yet gives ImagePath + "norvala_".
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

// Writes the picture to the path; its failure's reason may be empty.
using PictureWriter = std::function<Status(const std::string& path)>;

struct SnapshotResult {
  std::string path;
  Status saved;
  std::string status;  // for the status line
};

// Saves the picture under SnapshotPath (with ".bmp" appended when that is
// the log itself by another name) and, once it is saved, hands it to
// the converter without waiting; a converter that cannot start is ignored.
SnapshotResult SaveSnapshot(std::string_view imagePath, std::string_view logPath, const PictureWriter& write,
                            const ProgramStarter& start = StartProgramDetached);

}  // namespace norvala
