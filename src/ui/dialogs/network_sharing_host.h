#pragma once
// What the forwarding (ui/dialogs/network_sharing.h) needs of the window, and
// nothing more: Form1 implements it. The forwarding's sink goes on the
// window's core beside the window's own.

class QWidget;

namespace norvala {

class RecordSink;

class NetworkSharingHost {
 public:
  virtual ~NetworkSharingHost() = default;

  // The window itself: the parent of the settings dialog and the question.
  virtual QWidget* Widget() = 0;
  // The forwarding's sink beside the window's own (nullptr: none).
  virtual void SetSharingSink(RecordSink* sink) = 0;
};

}  // namespace norvala
