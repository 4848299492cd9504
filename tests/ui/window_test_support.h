#pragma once
// A main window on Qt's offscreen platform with a dialog and a message box
// that tests steer: pick files, cancel, overflow, and read the messages.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QColor>
#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>

#include "support/files.h"
#include "support/kiss_log_builder.h"
#include "ui/tabs/chart_control.h"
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

// The contrast of two colours as WCAG measures it: 1 (the same) to 21 (black on white).
inline double Contrast(const QColor& a, const QColor& b) {
  const auto luminance = [](const QColor& c) {
    const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
  };
  const double x = luminance(a);
  const double y = luminance(b);
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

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
  const Form1Widgets& ui() { return window_->Ui(); }
  QString Box(int channel) { return ui().Text1[static_cast<std::size_t>(channel)]->text(); }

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

// "B" in the value chart's own coordinates (it lies on the client area).
inline QRect CheckInChart(const Form1Widgets& ui) {
  return QRect(ui.Check1->mapTo(ui.Client, QPoint(0, 0)) - ui.MSChart1->mapTo(ui.Client, QPoint(0, 0)),
               ui.Check1->size());
}

// The HexDump list's lines as the window shows them.
inline QStringList List6Lines(const Form1& w) {
  QStringList lines;
  const QAbstractItemModel* model = w.Ui().List6->model();
  for (int row = 0; row < model->rowCount(); ++row) lines << model->index(row, 0).data().toString();
  return lines;
}

// A pass with frames of every tag, some of whose dumps hold the hex digit C.
inline KissLogBuilder MixedPass() {
  KissLogBuilder log;
  log.Utc("15-Nov-2014 10:23:45.67")
      .Frame(EpsWithRaw(0x0C0C))  // listed as COM
      .Frame(TlmFrame())
      .Frame(ComFrame())
      .Frame(AdcsAFrame())
      .Frame(CdhsFrame())
      .Frame(FrameBytes::Data(24).Put(18, {0xCC, 0x0C, 0x4F}))  // UNK, "CC 0C 4F "
      .Frame(FrameBytes::Data(17))                               // UNK, empty dump
      .Frame(CamFrame(1, 0));
  return log;
}

// Two frames: one whose time text holds a byte above 127 and whose dump ends
// in FF, one with an empty dump.
inline KissLogBuilder TinyPass() {
  KissLogBuilder log;
  log.Timestamp(std::string("\xE4X"))
      .Frame(FrameBytes::Data(21).Put(18, {0xAB, 0xFF, 0x01}))
      .Utc("15-Nov-2014 10:23:45.67")
      .Frame(FrameBytes::Data(17));
  return log;
}

}  // namespace norvala::test
