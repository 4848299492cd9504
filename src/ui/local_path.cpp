/*
 * Converts path text to file-system bytes and back. Text holding U+FFFD is rebuilt one component
 * at a time, with each such component looked up among its folder's entries by how Qt decodes them,
 * so that its bytes on disk are kept.
 */
#include "ui/local_path.h"

#include <dirent.h>

#include <QFile>
#include <QStringList>
#include <memory>

namespace norvala {

namespace {

// The one entry of `folder` that Qt shows as `name`, or empty.
std::string FindEntry(const std::string& folder, const QString& name) {
  // An empty folder is a relative path's first component, so the current folder is listed.
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
  if (!dir) return {};
  std::string found;
  int matches = 0;
  while (const dirent* e = ::readdir(dir.get())) {
    if (QFile::decodeName(e->d_name) == name) {
      found = e->d_name;
      ++matches;
    }
  }
  // Two entries that decode alike are ambiguous, so neither is taken.
  return matches == 1 ? found : std::string();
}

}  // namespace

std::string PathBytes(const QString& path) {
  if (!path.contains(QChar::ReplacementCharacter)) return QFile::encodeName(path).toStdString();
  std::string out;
  const QStringList parts = path.split(QLatin1Char('/'));
  for (qsizetype i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    const QString& part = parts[i];
    std::string bytes;
    // `out` holds the parent's bytes so far; for "/a/b" the empty first part makes it "/" before a
    // is searched.
    if (part.contains(QChar::ReplacementCharacter)) bytes = FindEntry(out, part);
    out += bytes.empty() ? QFile::encodeName(part).toStdString() : bytes;
  }
  return out;
}

QString PathText(std::string_view bytes) {
  return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

}  // namespace norvala
