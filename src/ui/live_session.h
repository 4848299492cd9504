#pragma once
// The window's live sessions: File > "Connect to TNC...", "Record to...",
// "Disconnect" and "Follow log file...", Telemetry > "Show recording in
// folder". A reader thread (LiveReader) reads and records; a timer four times
// a second hands its whole frames to the core and refreshes the window, so
// the window never waits on the link. Each part of the window that new
// frames made stale is shown again once its throttle allows, also after the
// frames stop: boxes, lists and the status line every tick, the charts at
// most 10 times a second, the CAM picture (which rewrites the image export)
// at most every 2 s and only while the CAM tab is in front.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "core/live/link_health.h"
#include "core/live/live_reader.h"
#include "core/live/replay_feed.h"
#include "ui/data_export_host.h"
#include "ui/live_window.h"

class QAction;
class QMenu;
class QWidget;

namespace norvala {

class ReplayWindow;

class LiveSession : public QObject {
  Q_OBJECT

 public:
  // How often the window follows the frames.
  static constexpr int kRefreshMs = 250;
  static constexpr qint64 kChartEveryMs = 100;
  static constexpr qint64 kRenderEveryMs = 2000;
  // Milliseconds from any fixed start; tests set their own.
  using Clock = std::function<qint64()>;
  // Ports the software TNCs serve KISS on: direwolf, then soundmodem and gr-satellites.
  static const QStringList kCommonPorts;

  // Adds the menu items to file, before `before`, and to telemetry.
  LiveSession(LiveWindow& window, QMenu* file, QAction* before, QMenu* telemetry);
  ~LiveSession() override;

  // Connects, recording by default into DefaultRecordingFolder() (empty: no recording).
  void ConnectTo(const QString& host, const QString& port);
  void Follow(const QString& path);
  void RecordTo(const QString& path);
  void Disconnect();
  bool Active() const { return reader_ != nullptr || replay_ != nullptr; }
  // Replays a log through the live path, playing at x1, with its controls
  // in a window of their own.
  void Replay(const QString& path);
  bool Replaying() const { return replay_ != nullptr; }
  void PlayPauseReplay();
  void SetReplaySpeed(double speed);
  // Jumps to a place of the replay (its seconds from the log's first stamp).
  void SeekReplay(double seconds);
  ReplayFeed* Feed() const { return replay_.get(); }
  ReplayWindow* ReplayControls() const;
  const LinkHealth& Health() const { return health_; }
  // A batch of files takes over the window: nothing stale is shown any more.
  void StopShowing();
  // The menu items as the session and a running batch allow.
  void UpdateActions();
  void SetClock(Clock clock) { clock_ = std::move(clock); }
  // Where the session's rows can be read again (DataExportHost::WhatIsShown):
  // the recording up to the frames shown.
  ShownData WhatIsShown() const;
  // Decodes and shows every frame received so far, at once: an export then
  // reads exactly what the window shows.
  void CatchUp();
  // The ADCS slider follows the newest record until the user moves it
  // (back to the newest: it follows again).
  bool FollowsNewestAdcs() const { return followAdcs_; }
  // Parts that wait for their throttle to show the newest frames.
  bool Stale() const { return valuesStale_ || chartsStale_ || renderStale_; }
  // Before a batch of files: false when the user keeps the live session.
  bool AskToDisconnect();
  // Takes the queued frames, decodes them, and shows them when the last
  // showing is a quarter second old (the timer's work).
  void Refresh();
  // The window's tab in front changed: a stale CAM picture brought to the
  // front is shown at once, as its throttle allows.
  void TabChanged();
  // The user moved the ADCS slider to a record: it stops following the
  // newest record, or follows it again when moved back to it.
  void AdcsSliderMoved(int position);

  // $XDG_DATA_HOME/norvala-decoder/live (made when missing).
  static QString DefaultRecordingFolder();
  // A recording's name: live-YYYYMMDDTHHMMSSZ.kss, the session's UTC start.
  static QString RecordingName(std::uint64_t startMillis);
  QString RecordingPath() const;
  std::uint64_t FramesDecoded() const { return framesDecoded_; }

  // Tests answer the window's questions here instead of a modal box.
  std::function<bool(QWidget*, const QString&)> ask;

  QAction* ConnectAction() const { return connect_; }
  QAction* RecordAction() const { return record_; }
  QAction* DisconnectAction() const { return disconnect_; }
  QAction* FollowAction() const { return follow_; }
  QAction* ShowRecordingAction() const { return showRecording_; }
  QAction* ReplayAction() const { return replayAction_; }
  // How "Show recording in folder" opens the folder; tests record it.
  std::function<bool(const QString& folder)> openFolder;

 signals:
  // After the window has shown newly decoded frames.
  void Refreshed();

 private:
  void Begin(std::unique_ptr<ByteSource> source, const QString& recordPath, bool followed);
  void ShowConnectDialog();
  // Boxes, lists, charts and pictures from the core's state, each part when
  // it is stale and its throttle allows (all but the picture at once when forced).
  void ShowFrames(qint64 now, bool force);
  void ShowStatus(const LiveReader::Progress& status);
  // What File > Open clears, for a session about to begin.
  void ClearForSession();
  // Frames per second, the last frame's age, records per kind, loose bytes.
  std::vector<std::string> HealthFormsNow(qint64 now, std::uint64_t looseBytes, QString& longForm) const;
  // Each value box's tooltip says its value's age; older than the stale time, it is drawn stale.
  void ShowValueAges(qint64 now);
  void ClearValueAges();
  void ShowReplay(qint64 now);
  void NoteRecording(const LiveReader::Progress& status);

  LiveWindow& window_;
  std::unique_ptr<LiveReader> reader_;
  std::unique_ptr<ReplayFeed> replay_;
  QPointer<ReplayWindow> replayWindow_;
  LinkHealth health_;
  bool agesShown_ = false;
  QTimer timer_;
  std::vector<std::uint8_t> frames_;  // taken from the reader; decoded up to consumed_
  std::vector<LiveReader::RecordedRun> recordedRuns_;  // of frames_ that the recording holds
  std::size_t consumed_ = 0;
  LiveReader::RecordMark takenMark_;  // the recording when frames_ was last taken
  LiveReader::RecordMark shownMark_;  // the recording up to the frames decoded
  std::uint64_t framesDecoded_ = 0;
  std::int64_t camCount_ = 0;
  static constexpr qint64 kNever = std::numeric_limits<qint64>::min() / 2;
  qint64 lastRenderMs_ = kNever;
  qint64 lastChartMs_ = kNever;
  qint64 lastShownMs_ = kNever;
  bool valuesStale_ = false;
  bool chartsStale_ = false;
  bool renderStale_ = false;
  bool followAdcs_ = true;
  bool draining_ = false;
  Clock clock_;
  // What the session can be read again from: the followed log, or the
  // recordings from where it began writing them.
  bool followed_ = false;
  bool recordingBroken_ = false;
  std::vector<BatchSource> recorded_;
  QString sourceName_;
  QAction* connect_ = nullptr;
  QAction* record_ = nullptr;
  QAction* disconnect_ = nullptr;
  QAction* follow_ = nullptr;
  QAction* showRecording_ = nullptr;
  QAction* replayAction_ = nullptr;
};

}  // namespace norvala
