/*
 * Reads and writes the user's own settings, each call through a fresh QSettings from UserSettings
 * under the same organisation and application name, so no settings object is shared or kept open
 * between calls.
 */
#include "ui/user_settings.h"

#include <QFileInfo>

namespace norvala {

QSettings UserSettings() { return QSettings(QStringLiteral("norvala-decoder"), QStringLiteral("norvala-decoder")); }

QString LastFolder() { return UserSettings().value(QStringLiteral("dialogs/folder")).toString(); }

void RememberFolderOf(const QString& path) {
  if (path.isEmpty()) return;
  const QFileInfo info(path);
  // A folder is stored as it is and a file gives the folder holding it, both made absolute:
  // "/logs/a.bin" stores "/logs".
  const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
  UserSettings().setValue(QStringLiteral("dialogs/folder"), folder);
}

bool BellOnAlarms() { return UserSettings().value(QStringLiteral("health/bell"), true).toBool(); }

void SetBellOnAlarms(bool on) { UserSettings().setValue(QStringLiteral("health/bell"), on); }

int StaleSeconds() {
  bool ok = false;
  const int seconds = UserSettings().value(QStringLiteral("health/staleSeconds"), 60).toInt(&ok);
  // A stored value that is not a number, or is below 1 (say 0), gives the 60-second default
  // instead.
  return ok && seconds >= 1 ? seconds : 60;
}

void SetStaleSeconds(int seconds) { UserSettings().setValue(QStringLiteral("health/staleSeconds"), seconds); }

ColourChoice Colours() { return ColourChoiceFromName(UserSettings().value(QStringLiteral("view/colours")).toString()); }

void SetColours(ColourChoice choice) { UserSettings().setValue(QStringLiteral("view/colours"), ColourChoiceName(choice)); }

}  // namespace norvala
