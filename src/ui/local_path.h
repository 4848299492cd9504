#pragma once
// File names between the window's text and the bytes the core opens. Qt
// shows bytes that are no UTF-8 as U+FFFD, so QFile::encodeName alone would
// name another, missing file.

#include <QString>
#include <string>
#include <string_view>

namespace norvala {

// The bytes of a path the window was given as text (its command line, a file
// dialog, a drop): each component holding U+FFFD is found again in its
// folder, as the one entry that Qt shows by that text; otherwise (none, or
// several alike) the encoded text is taken as it is.
std::string PathBytes(const QString& path);

// Bytes from the file system, or a message from the core that names a file,
// as the window's text.
QString PathText(std::string_view bytes);

}  // namespace norvala
