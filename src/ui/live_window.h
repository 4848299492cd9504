#pragma once
// What a live session (ui/live_session.h) needs of the window that shows its
// frames, and nothing more: Form1 implements it. The session decodes into the
// core and says when to show what; the window owns its widgets.

#include <QString>
#include <string>
#include <vector>

class QLineEdit;
class QWidget;

namespace norvala {

class DecoderCore;

class LiveWindow {
 public:
  virtual ~LiveWindow() = default;

  // The window itself: the parent of the session's dialogs and windows.
  virtual QWidget* Widget() = 0;
  virtual DecoderCore& Core() = 0;
  // A batch of files has the window: no session may begin.
  virtual bool BatchRunning() const = 0;
  // The status line (see Form1::SetStatus).
  virtual void SetStatus(const QString& text, const QString& elidableFolder, const QString& more = QString()) = 0;
  // The link's health beside it, in forms of less and less detail (see
  // ui/status_fit.h); none: no link.
  virtual void SetHealth(std::vector<std::string> forms, const QString& tip) = 0;

  // A session begins (or a replay starts over) on a cleared core: the window
  // clears what File > Open clears and shows the session from now on.
  virtual void BeginSession() = 0;
  // The core started again from nothing: its record sinks go on it again and
  // the Outputs list is read anew.
  virtual void CoreStartedOver() = 0;
  // The one refresh of the window from the core's state.
  virtual void ShowCoreState() = 0;
  // The sun chart at the ADCS slider's record and the value chart of the
  // selected channel, drawn again.
  virtual void DrawCharts() = 0;
  // The CAM picture of the slot shown, rendered again.
  virtual void RenderShownSlot() = 0;
  virtual bool CamInFront() const = 0;

  // The ADCS slider's record, and a move of it that is not the user's.
  virtual int ShownAdcsRecord() const = 0;
  virtual void FollowAdcsRecord(int record) = 0;

  // A channel's value box (nullptr: none), for its age and stale look.
  virtual QLineEdit* ValueBox(int channel) = 0;
};

}  // namespace norvala
