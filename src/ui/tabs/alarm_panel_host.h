#pragma once
// What the limits and alarms (ui/tabs/alarm_panel.h) need of the window, and
// nothing more: Form1 implements it. The alarms watch the core's records;
// the window shows the value boxes and the chart that carry their marks.

#include <QString>

class QWidget;

namespace norvala {

class DecoderCore;

class AlarmPanelHost {
 public:
  virtual ~AlarmPanelHost() = default;

  // The window itself: the parent of the Limits window and the CSV dialog.
  virtual QWidget* Widget() = 0;
  // The core whose box values the levels are taken of.
  virtual const DecoderCore& ShownCore() const = 0;
  // A pass coming in now: only then does a critical change ring the bell.
  virtual bool LiveSessionActive() const = 0;
  virtual void SetStatus(const QString& text) = 0;
  // The limits were read again: the alarms go on the core's records anew,
  // then the value boxes' marks and the chart's limit lines follow them.
  virtual void UpdateRecordSink() = 0;
  virtual void ShowNewLimits() = 0;
};

}  // namespace norvala
