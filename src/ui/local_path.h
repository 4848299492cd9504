#pragma once
// The bytes of a file name the window was given as text (its command line,
// the file dialog, a drop). Qt shows bytes that are no UTF-8 as U+FFFD, so
// QFile::encodeName alone would name another, missing file.

#include <QString>
#include <string>

namespace norvala {

// The path's bytes: each component holding U+FFFD is found again in its
// folder, as the one entry that Qt shows by that text; otherwise (none, or
// several alike) the encoded text is taken as it is.
std::string LocalPathBytes(const QString& path);

}  // namespace norvala
