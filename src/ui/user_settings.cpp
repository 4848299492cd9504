#include "ui/user_settings.h"

#include <QFileInfo>

namespace norvala {

QSettings UserSettings() { return QSettings(QStringLiteral("norvala-decoder"), QStringLiteral("norvala-decoder")); }

QString LastFolder() { return UserSettings().value(QStringLiteral("dialogs/folder")).toString(); }

void RememberFolderOf(const QString& path) {
  if (path.isEmpty()) return;
  const QFileInfo info(path);
  const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
  UserSettings().setValue(QStringLiteral("dialogs/folder"), folder);
}

}  // namespace norvala
