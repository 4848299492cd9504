#pragma once
// A File > Open dialog that is always cancelled, for window tests that never
// open files through it.

#include "ui/dialogs/log_file_dialog.h"

namespace norvala::test {

class CancellingDialog : public LogFileDialog {
 public:
  DialogOutcome Ask(QWidget*) override { return {DialogOutcome::Kind::Cancelled, {}}; }
};

}  // namespace norvala::test
