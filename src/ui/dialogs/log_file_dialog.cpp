#include "ui/dialogs/log_file_dialog.h"

#include <QFileDialog>

#include "ui/user_settings.h"

namespace norvala {

DialogOutcome QtLogFileDialog::Ask(QWidget* parent) {
  // Set up anew for each Open: no file name, the platform's default title,
  // the folder last used, log files selected.
  QFileDialog dialog(parent, QString(), LastFolder());
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilters(QString::fromLatin1(kLogFileFilters).split(QStringLiteral(";;")));
  dialog.selectNameFilter(dialog.nameFilters().front());
  if (dialog.exec() != QDialog::Accepted) return {DialogOutcome::Kind::Cancelled, {}};
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return {DialogOutcome::Kind::Cancelled, {}};
  RememberFolderOf(files.front());
  return {DialogOutcome::Kind::Confirmed, files};
}

}  // namespace norvala
