#pragma once
// What the Orbit tab (ui/tabs/orbit_tab.h) needs of the window, and nothing
// more: Form1 implements it. The tab reads the core's records and frames;
// the window charts a channel and shows a record's time in its other tabs.

#include <QString>
#include <cstdint>
#include <string>

#include "decoders/channel_table.h"

class QWidget;

namespace norvala {

class DecoderCore;

class OrbitTabHost {
 public:
  virtual ~OrbitTabHost() = default;

  // The window itself: the parent of the file dialog.
  virtual QWidget* Widget() = 0;
  virtual const DecoderCore& ShownCore() const = 0;
  // A link is giving frames now (the map follows the clock), or a replay is
  // (the map follows the replay's newest time).
  virtual bool LiveSessionActive() const = 0;
  virtual bool ReplayActive() const = 0;
  virtual void SetStatus(const QString& text) = 0;
  // The window's one message box.
  virtual void ShowMessage(const QString& text) = 0;
  // The channel the value chart shows (0: none yet), and charting another:
  // the map colours its records by the same channel.
  virtual int ChartedChannel() const = 0;
  virtual void ChartChannel(int channel) = 0;
  // A record chosen on the map: the value chart marks it, the ADCS slider
  // goes to the ADCS record nearest its time and the HexDump list to the
  // first frame of its time.
  virtual void ShowRecordTime(RecordKind kind, std::int64_t record, const std::string& timeText) = 0;
};

}  // namespace norvala
