#pragma once
// The window's live sessions: File > "Connect to TNC...", "Record to...",
// "Disconnect" and "Follow log file...". A reader thread (LiveReader) reads
// and records; a timer a few times a second hands its whole frames to the
// core and refreshes the boxes, charts, lists and the status line, so the
// window never waits on the link.

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "core/live_reader.h"

class QAction;
class QMenu;
class QWidget;

namespace norvala {

class Form1;

class LiveSession : public QObject {
  Q_OBJECT

 public:
  // How often the window follows the frames.
  static constexpr int kRefreshMs = 250;
  // Ports the software TNCs serve KISS on: direwolf, then soundmodem and gr-satellites.
  static const QStringList kCommonPorts;

  // Adds the menu items to file, before `before`.
  LiveSession(Form1& window, QMenu* file, QAction* before);
  ~LiveSession() override;

  // Connects, recording by default into DefaultRecordingFolder() (empty: no recording).
  void ConnectTo(const QString& host, const QString& port);
  void Follow(const QString& path);
  void RecordTo(const QString& path);
  void Disconnect();
  bool Active() const { return reader_ != nullptr; }
  // Before a batch of files: false when the user keeps the live session.
  bool AskToDisconnect();
  // Takes the queued frames, decodes them, and shows them when the last
  // showing is a quarter second old (the timer's work).
  void Refresh();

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

 signals:
  // After the window has shown newly decoded frames.
  void Refreshed();

 private:
  void Begin(std::unique_ptr<ByteSource> source, const QString& recordPath);
  void ShowConnectDialog();
  // Boxes, lists, charts and pictures from the core's state.
  void ShowFrames(qint64 now);
  void ShowStatus(const LiveReader::Status& status);
  void UpdateActions();

  Form1& window_;
  std::unique_ptr<LiveReader> reader_;
  QTimer timer_;
  std::vector<std::uint8_t> frames_;  // taken from the reader; decoded up to consumed_
  std::size_t consumed_ = 0;
  std::uint64_t framesDecoded_ = 0;
  std::int64_t camCount_ = 0;
  qint64 lastRenderMs_ = 0;
  qint64 lastChartMs_ = 0;
  qint64 lastShownMs_ = 0;
  bool shown_ = true;  // the window shows every frame decoded
  bool draining_ = false;
  QAction* connect_ = nullptr;
  QAction* record_ = nullptr;
  QAction* disconnect_ = nullptr;
  QAction* follow_ = nullptr;
};

}  // namespace norvala
