#pragma once
// The data-out commands of the window: File > "Export CSV..." and "Save
// picture...", the CAM picture's context menu, Telemetry > "Log report...".
// They read again what the window shows (DataExportHost::WhatIsShown) into a
// core of their own on a worker thread, so the window's state is never
// touched and the window never freezes.

#include <QString>
#include <functional>
#include <string>

#include "ui/data_export_host.h"

class QMenu;

namespace norvala {

// How the commands ask for a folder or a file name ("" when cancelled);
// tests replace them.
struct DataExportPrompts {
  std::function<QString(const QString& title)> folder;
  std::function<QString(const QString& title, const QString& filters, QString* chosenFilter)> saveFile;
};

// Adds the items to the menus and the picture's context menu.
void AddDataExportActions(DataExportHost& host, QMenu* file, QMenu* telemetry);
// Empty functions put the real dialogs back.
void SetDataExportPrompts(DataExportPrompts prompts);

// A file name as the chosen filter wants it: the filter's first suffix added
// when the name has none ("shown" and "PNG (*.png)" give "shown.png").
QString WithFilterSuffix(const QString& path, const QString& chosenFilter);

// The commands themselves; each says its outcome in the status line.
// CSV files of every record the window shows into folder, with a progress
// dialog; false when cancelled or failed (no file is then replaced).
bool ExportBatchCsv(DataExportHost& host, const QString& folder);
// The shown slot as FITS (".fits") or PNG (any other name).
bool SavePicture(DataExportHost& host, const QString& path);
// Telemetry > "Log report...": read again with progress, then shown.
void ShowLogReport(DataExportHost& host);

// Decodes what `shown` names into a core of its own, on a worker thread,
// with every record handed to sink; a progress dialog titled `title` with
// Cancel meanwhile. False when cancelled: the sink's work is then to be
// thrown away.
bool ReadAgainWithProgress(DataExportHost& host, const QString& title, const ShownData& shown, RecordSink& sink);

}  // namespace norvala
