#pragma once
// The channel rows of the EPS, COM / CDHS and ADCS tabs: titled panels
// (Frame1..4, Frame6..13) holding per channel an option button (Option1), a
// value box (Text1) and a unit (Unit), and the on-board time (Label4) under
// the COM panel. It owns its widgets and marks the selected channel; Form1
// places it, fills the boxes and draws the chart of the selection.

#include <QObject>
#include <array>

#include "decoders/channel_table.h"

class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace norvala {

class Panel;

class ChannelPanels : public QObject {
  Q_OBJECT

 public:
  // Builds the panels on the tab pages (EPS, COM / CDHS, Outputs, CAM, ADCS,
  // HexDump); a channel that no panel shows gets its row on `client`, out of
  // sight.
  ChannelPanels(const std::array<QWidget*, 6>& pages, QWidget* client);

  // FrameN of the panels; nullptr for a number that is not one of them.
  Panel* Frame(int n) const;
  const std::array<QRadioButton*, kChannelCount>& Option1() const { return option1_; }
  const std::array<QLineEdit*, kChannelCount>& Text1() const { return text1_; }
  // A null entry is a channel without a unit label.
  const std::array<QLabel*, kChannelCount>& Unit() const { return unit_; }
  QLabel* Label4() const { return label4_; }

  // The selected channel; 0 before any.
  int Selected() const { return selected_; }
  // Ticks the channel's button and highlights its box; every other button is
  // unticked and its box plain, whatever panel it lies in.
  void Select(int channel);
  // A Ctrl+click toggled the channel's button: only the selection keeps one ticked.
  void KeepSelectionTicked(int channel);

 signals:
  // A click on Option1(channel), and a Ctrl+click on it.
  void SelectClicked(int channel);
  void OverlayClicked(int channel);

 private:
  void MakeRow(QWidget* parent, int channel, int frame, int top);

  std::array<Panel*, 14> frames_{};
  std::array<QRadioButton*, kChannelCount> option1_{};
  std::array<QLineEdit*, kChannelCount> text1_{};
  std::array<QLabel*, kChannelCount> unit_{};
  QLabel* label4_ = nullptr;
  int selected_ = 0;
};

}  // namespace norvala
