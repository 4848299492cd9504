#pragma once
// File > "Merge station logs…": stations' logs of the same passes into one
// log, each transmission once, under a progress dialog that can cancel
// (leaving no file); the table is shown and the merged log opened.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QMenu;

namespace norvala {

class MergeLogsHost;

class MergeLogsAction : public QObject {
  Q_OBJECT

 public:
  // Adds the menu item to file, before `before`.
  MergeLogsAction(MergeLogsHost& window, QMenu* file, QAction* before);

  QAction* Action() const { return action_; }
  // Merges, shows the table and opens the result; false when nothing was
  // written (cancelled, refused or failed).
  bool Merge(const QStringList& logs, const QString& out);

  // The dialogs that ask for the logs and the output; tests answer here.
  std::function<QStringList()> pickLogs;
  std::function<QString(const QStringList& logs)> pickOutput;
  // Says why a merge is refused (a message box).
  std::function<void(const QString& text)> tell;

 private:
  void Run();

  MergeLogsHost& window_;
  QAction* action_ = nullptr;
  bool running_ = false;
};

}  // namespace norvala
