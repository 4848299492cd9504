#pragma once
// A main window on Qt's offscreen platform with a dialog and a message box
// that tests steer: pick files, cancel, overflow, and read the messages.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <deque>
#include <memory>

#include "support/kiss_log_builder.h"
#include "ui/chart_control.h"
#include "ui/form1.h"
#include "ui/window_widgets.h"

namespace norvala::test {

// Answers File > Open with the outcomes queued by the test, in order; when
// none is left it cancels.
class ScriptedDialog : public LogFileDialog {
 public:
  DialogOutcome Ask(QWidget*) override {
    ++asked;
    if (answers.empty()) return {DialogOutcome::Kind::Cancelled, {}};
    DialogOutcome next = answers.front();
    answers.pop_front();
    return next;
  }
  void Pick(QStringList paths) { answers.push_back({DialogOutcome::Kind::Confirmed, std::move(paths)}); }
  void Cancel() { answers.push_back({DialogOutcome::Kind::Cancelled, {}}); }

  std::deque<DialogOutcome> answers;
  int asked = 0;
};

inline QString Q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

class WindowTest : public ::testing::Test {
 protected:
  WindowTest() {
    auto dialog = std::make_unique<ScriptedDialog>();
    dialog_ = dialog.get();
    ConfSettings settings{dir_.path().string() + "/", true};
    window_ = std::make_unique<Form1>(*core_, settings, std::move(dialog),
                                      [this](QWidget*, const QString& text) { messages_.push_back(text); });
    window_->show();
  }

  // Writes a log into the test's folder and returns its full path.
  QString Log(const std::string& name, const KissLogBuilder& log) { return Q(log.WriteTo(dir_ / name)); }

  // File > Open answered with these files.
  void OpenPicked(const QStringList& paths) {
    dialog_->Pick(paths);
    window_->MenuFileOpen_Click();
  }

  Form1& w() { return *window_; }
  QString Box(int channel) { return w().Text1(channel)->text(); }

  TempDir dir_;
  std::unique_ptr<DecoderCore> core_ = std::make_unique<DecoderCore>();
  ScriptedDialog* dialog_ = nullptr;
  QStringList messages_;
  std::unique_ptr<Form1> window_;
};

// An EPS frame whose channel 3 reads `raw` (position 30) and whose other
// readings follow from it.
inline FrameBytes EpsWithRaw(std::int16_t raw) {
  FrameBytes f = EpsFrame();
  for (int slot = 1; slot <= 48; ++slot) f.S16LE(24 + 2 * slot, static_cast<std::int16_t>(raw + slot));
  f.S16LE(30, raw);
  return f;
}

}  // namespace norvala::test
