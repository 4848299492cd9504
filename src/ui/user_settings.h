#pragma once
// The user's own settings (QSettings), not conf.ini: conf.ini belongs to the
// program's folder. The folder last used by any file dialog, the window's
// size and place, the live link's host and port, the health settings, the
// colours.

#include <QSettings>
#include <QString>

#include "ui/colours.h"

namespace norvala {

QSettings UserSettings();
// The folder the last file dialog was in ("" before any).
QString LastFolder();
// Remembers the folder of `path` (a file), or `path` itself when it is a folder.
void RememberFolderOf(const QString& path);
// A live value not updated for longer than this is drawn as stale (health/staleSeconds, default 60).
int StaleSeconds();
void SetStaleSeconds(int seconds);

// Ring the bell when a channel's alarm level changes to critical or severe
// during a live session (default on).
bool BellOnAlarms();
void SetBellOnAlarms(bool on);
// View > Colours (view/colours, default System).
ColourChoice Colours();
void SetColours(ColourChoice choice);

}  // namespace norvala
