#pragma once
// What File > "Merge station logs…" (ui/dialogs/merge_logs.h) needs of the window,
// and nothing more: Form1 implements it. The merge waits for a batch and
// hands its result to the window to open.

#include <QStringList>

class QWidget;

namespace norvala {

class MergeLogsHost {
 public:
  virtual ~MergeLogsHost() = default;

  // The window itself: the parent of the merge's dialogs.
  virtual QWidget* Widget() = 0;
  // A batch of files has the window: no merge may begin.
  virtual bool BatchRunning() const = 0;
  // Opens logs as one batch, as a drop on the window does.
  virtual void OpenFiles(const QStringList& paths) = 0;
};

}  // namespace norvala
