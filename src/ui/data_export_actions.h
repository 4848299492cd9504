#pragma once
// The data-out commands of the window: File > "Export CSV..." and "Save
// picture...", the CAM picture's context menu, Telemetry > "Log report...".
// They re-read the batch's logs (List3) into the core's exports, so the
// window's own state is never touched.

#include <QString>
#include <QStringList>
#include <functional>
#include <string>

class QMenu;

namespace norvala {

class Form1;

// How the commands ask for a folder or a file name ("" when cancelled);
// tests replace them.
struct DataExportPrompts {
  std::function<QString(const QString& title)> folder;
  std::function<QString(const QString& title, const QString& filters, QString* chosenFilter)> saveFile;
};

// Adds the items to the menus and the picture's context menu.
void AddDataExportActions(Form1& window, QMenu* file, QMenu* telemetry);
void SetDataExportPrompts(DataExportPrompts prompts);

// The commands themselves; each says its outcome in the status line.
// CSV files of every record of the batch into folder, with a progress
// dialog; false when cancelled or failed (no file is then replaced).
bool ExportBatchCsv(Form1& window, const QString& folder);
// The shown slot as FITS (".fits") or PNG (any other name).
bool SavePicture(Form1& window, const QString& path);
// The log report of the batch as text.
std::string BatchReportText(const QStringList& paths);

}  // namespace norvala
