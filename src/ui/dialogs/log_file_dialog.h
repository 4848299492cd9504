#pragma once
// The open-file dialog of File > Open, behind a small interface so
// that tests can pick files, cancel and overflow without a real dialog.

#include <QStringList>
#include <memory>

class QWidget;

namespace norvala {

struct DialogOutcome {
  enum class Kind { Confirmed, Cancelled, Failed };
  Kind kind = Kind::Cancelled;
  QStringList paths;  // full paths in the order the dialog returned them (Confirmed)
};

class LogFileDialog {
 public:
  virtual ~LogFileDialog() = default;
  virtual DialogOutcome Ask(QWidget* parent) = 0;
};

// The filters, log files first and selected.
inline constexpr char kLogFileFilters[] = "Log Files (*.kss);;Text Files (*.txt);;All Files (*)";

// The toolkit's dialog: several existing files, the three filters.
class QtLogFileDialog : public LogFileDialog {
 public:
  DialogOutcome Ask(QWidget* parent) override;
};

// A selection made elsewhere (command line, drop): confirmed as it stands.
class FixedSelection : public LogFileDialog {
 public:
  explicit FixedSelection(QStringList paths) : paths_(std::move(paths)) {}
  DialogOutcome Ask(QWidget*) override { return {DialogOutcome::Kind::Confirmed, paths_}; }

 private:
  QStringList paths_;
};

}  // namespace norvala
