/*
 * LiveSession runs a live decoding session from a TCP link to a TNC, a followed log file or a
 * replayed log, and feeds its frames into the window's decoder core. The menu actions made in the
 * constructor lead to Begin or Replay. Both clear the window through ClearForSession, protect the
 * session's files and start the timer. Each tick runs Refresh, which takes frames from the reader
 * or the replay feed, decodes them in slices of whole frames and throttles the redraws of values,
 * charts and the CAM picture. Disconnect drains the frames still queued through forced refreshes
 * before it drops the source and reports. recorded_ lists the logs holding the session, so that
 * WhatIsShown can say how the shown data is read again.
 */
#include "ui/live_session.h"

#include "base/path_clash.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QUrl>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <climits>
#include <cstring>

#include "kiss/live_stream.h"
#include "kiss/time_stamp.h"
#include "core/decode/decoder_core.h"
#include "decoders/channel_table.h"
#include "ui/dialogs/replay_window.h"
#include "ui/status_fit.h"
#include "ui/user_settings.h"
#include "ui/local_path.h"
#include "ui/window_widgets.h"

namespace norvala {

namespace {

// At most this much of a backlog is decoded per turn of the event loop, so a
// flood of frames never holds the window up; the rest follows at once after.
constexpr std::size_t kBytesPerTurn = std::size_t{1} << 18;
// The pause between backlog turns, in milliseconds.
constexpr int kBacklogMs = 2;

// Falls back to localhost, and to port 8001 below, when nothing is saved.
QString SettingsHost() { return UserSettings().value(QStringLiteral("live/host"), QStringLiteral("localhost")).toString(); }
QString SettingsPort() { return UserSettings().value(QStringLiteral("live/port"), QStringLiteral("8001")).toString(); }

// A stale value keeps its box's colours (they tell its level) and greys and
// slants its text.
void SetStaleLook(QLineEdit* box, bool stale) {
  // The font is fitted anew to each value: looked at, not remembered.
  if (box->font().italic() == stale && box->property(kBoxStale).toBool() == stale) return;
  box->setProperty(kBoxStale, stale);
  QFont font = box->font();
  font.setItalic(stale);
  box->setFont(font);
  ShowValueBox(box);
}

}  // namespace

// Offered in the connect dialog's editable port box.
const QStringList LiveSession::kCommonPorts{QStringLiteral("8001"), QStringLiteral("8100")};

LiveSession::LiveSession(LiveWindow& window, QMenu* file, QAction* before, QMenu* telemetry)
    : QObject(window.Widget()), window_(window) {
  // The lambda shares ownership of the timer, so clock_ gives milliseconds since construction for
  // every throttle and for replay pacing.
  auto monotonic = std::make_shared<QElapsedTimer>();
  monotonic->start();
  clock_ = [monotonic] { return monotonic->elapsed(); };
  connect_ = new QAction(QStringLiteral("&Connect to TNC..."), this);
  connect_->setObjectName(QStringLiteral("MenuFileConnect"));
  record_ = new QAction(QStringLiteral("&Record to..."), this);
  record_->setObjectName(QStringLiteral("MenuFileRecord"));
  disconnect_ = new QAction(QStringLiteral("&Disconnect"), this);
  disconnect_->setObjectName(QStringLiteral("MenuFileDisconnect"));
  follow_ = new QAction(QStringLiteral("&Follow log file..."), this);
  follow_->setObjectName(QStringLiteral("MenuFileFollow"));
  // The four actions go before the given action, followed by a separator.
  file->insertActions(before, {connect_, record_, disconnect_, follow_});
  file->insertSeparator(before);
  QObject::connect(connect_, &QAction::triggered, this, &LiveSession::ShowConnectDialog);
  QObject::connect(disconnect_, &QAction::triggered, this, &LiveSession::Disconnect);
  QObject::connect(record_, &QAction::triggered, this, [this] {
    // Opens at the current recording if there is one, or else at the last folder. The dialog
    // itself does not warn about an existing file.
    const QString start = RecordingPath().isEmpty() ? LastFolder() : RecordingPath();
    const QString path = QFileDialog::getSaveFileName(window_.Widget(), QStringLiteral("Record to"), start,
                                                      QStringLiteral("KISS logs (*.kss);;All files (*)"), nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty()) return;
    RememberFolderOf(path);
    RecordTo(path);
  });
  QObject::connect(follow_, &QAction::triggered, this, [this] {
    const QString path = QFileDialog::getOpenFileName(window_.Widget(), QStringLiteral("Follow log file"), LastFolder(),
                                                      QStringLiteral("KISS logs (*.kss);;All files (*)"));
    if (path.isEmpty()) return;
    RememberFolderOf(path);
    Follow(path);
  });
  replayAction_ = telemetry->addAction(QStringLiteral("Replay lo&g..."));
  replayAction_->setObjectName(QStringLiteral("MnuReplayLog"));
  QObject::connect(replayAction_, &QAction::triggered, this, [this] {
    const QString path = QFileDialog::getOpenFileName(window_.Widget(), QStringLiteral("Replay log"), LastFolder(),
                                                      QStringLiteral("KISS logs (*.kss *.KSS);;All files (*)"));
    if (path.isEmpty()) return;
    RememberFolderOf(path);
    Replay(path);
  });
  showRecording_ = telemetry->addAction(QStringLiteral("Show recording in f&older"));
  showRecording_->setObjectName(QStringLiteral("MnuShowRecording"));
  // The folder opener and the question below are held as members, which the actions call.
  openFolder = [](const QString& folder) { return QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
  QObject::connect(showRecording_, &QAction::triggered, this, [this] {
    if (recorded_.empty()) return;
    const QString path = PathText(recorded_.back().path);
    const QString folder = QFileInfo(path).absolutePath();
    // If the folder cannot be opened, the status names it.
    if (!openFolder(folder)) window_.SetStatus(QStringLiteral("Cannot open the folder ") + folder, folder);
  });
  ask = [](QWidget* parent, const QString& text) {
    return QMessageBox::question(parent, QStringLiteral("Live session"), text) == QMessageBox::Yes;
  };
  // Each tick of the timer refreshes the session, and the actions are enabled for the state at
  // start.
  timer_.setInterval(kRefreshMs);
  QObject::connect(&timer_, &QTimer::timeout, this, &LiveSession::Refresh);
  UpdateActions();
}

void LiveSession::TabChanged() {
  // The picture waits while the CAM tab is hidden, and is drawn as soon as the tab is brought to
  // the front.
  if (renderStale_ && window_.CamInFront()) Refresh();
}

void LiveSession::AdcsSliderMoved(int position) {
  // At or past the stored count the chart follows the newest ADCS record. Moving back stops it
  // following.
  followAdcs_ = position >= window_.Core().Records().StoredCount(RecordKind::Adcs);
}

LiveSession::~LiveSession() {
  // The window is going: stop reading and close the recording, show nothing.
  if (reader_) reader_->Stop();
}

QString LiveSession::DefaultRecordingFolder() {
  const QString folder =
      QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/norvala-decoder/live");
  QDir().mkpath(folder);
  return folder;
}

QString LiveSession::RecordingName(std::uint64_t startMillis) {
  // "03-May-2023 07:38:56.07 UTC" -> live-20230503T073856Z.kss
  const std::string t = UtcStampText(startMillis);
  static const char* kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  // Each month takes 3 characters, so "May" found at 12 gives 12 / 3 + 1 = 5.
  const int month = static_cast<int>(std::string_view(kMonths).find(t.substr(3, 3)) / 3 + 1);
  // Offsets into the stamp: the year at 7, the day at 0, hours at 12, minutes at 15 and seconds at
  // 18.
  return QStringLiteral("live-%1%2%3T%4%5%6Z.kss")
      .arg(QString::fromStdString(t.substr(7, 4)))
      .arg(month, 2, 10, QLatin1Char('0'))
      .arg(QString::fromStdString(t.substr(0, 2)), QString::fromStdString(t.substr(12, 2)),
           QString::fromStdString(t.substr(15, 2)), QString::fromStdString(t.substr(18, 2)));
}

QString LiveSession::RecordingPath() const {
  // Empty while no reader runs.
  if (!reader_) return {};
  return PathText(reader_->CurrentProgress().recordPath);
}

void LiveSession::ShowConnectDialog() {
  QDialog dialog(window_.Widget());
  dialog.setWindowTitle(QStringLiteral("Connect to TNC"));
  auto* form = new QFormLayout(&dialog);
  auto* host = new QLineEdit(SettingsHost(), &dialog);
  auto* port = new QComboBox(&dialog);
  port->setEditable(true);
  port->addItems(kCommonPorts);
  port->setCurrentText(SettingsPort());
  form->addRow(QStringLiteral("Host:"), host);
  form->addRow(QStringLiteral("Port (direwolf 8001, soundmodem 8100):"), port);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  form->addRow(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // Host and port are saved only when the dialog is accepted.
  if (dialog.exec() != QDialog::Accepted) return;
  QSettings settings = UserSettings();
  settings.setValue(QStringLiteral("live/host"), host->text().trimmed());
  settings.setValue(QStringLiteral("live/port"), port->currentText().trimmed());
  ConnectTo(host->text().trimmed(), port->currentText().trimmed());
}

void LiveSession::ConnectTo(const QString& host, const QString& port) {
  const QString folder = DefaultRecordingFolder();
  // Named by the start time in the default folder. An empty folder gives no recording.
  const QString record = folder.isEmpty() ? QString() : folder + QLatin1Char('/') + RecordingName(ClockMillis());
  Begin(std::make_unique<TcpLink>(host.toStdString(), port.toStdString()), record, false);
}

void LiveSession::Follow(const QString& path) {
  // A followed file is not recorded again, because it is itself the log.
  Begin(std::make_unique<FollowedFile>(PathBytes(path)), QString(), true);
}

void LiveSession::RecordTo(const QString& path) {
  // Without a reader, only the protection and the log path change.
  if (reader_) reader_->RecordTo(PathBytes(path));
  // No output of the window may replace the recording.
  AddProtectedFile({"the recording", PathBytes(path)});
  window_.Core().SetCurrentLogPath(PathBytes(path));
}

void LiveSession::ClearForSession() {
  // What File > Open clears, then a batch that grows.
  window_.Core().BeginLive();
  window_.BeginSession();
  frames_.clear();
  recordedRuns_.clear();
  consumed_ = 0;
  framesDecoded_ = 0;
  lastRenderMs_ = lastChartMs_ = lastShownMs_ = kNever;
  // The last batch's charts and picture go at the first refresh.
  valuesStale_ = chartsStale_ = renderStale_ = true;
  followAdcs_ = true;
  camCount_ = 0;
  // The health figures count from now.
  health_.Begin(clock_());
}

void LiveSession::Begin(std::unique_ptr<ByteSource> source, const QString& recordPath, bool followed) {
  // Ignored while a batch runs.
  if (window_.BatchRunning()) return;
  // Any earlier session is ended and drained before the window is cleared.
  Disconnect();
  ClearForSession();
  // The log path is the recording if there is one, or else the source's name.
  window_.Core().SetCurrentLogPath(recordPath.isEmpty() ? source->Name() : PathBytes(recordPath));
  followed_ = followed;
  recordingBroken_ = false;
  recorded_.clear();
  takenMark_ = shownMark_ = {};
  sourceName_ = QString::fromStdString(source->Name());
  // A followed log holds the session from its first byte.
  if (followed) recorded_.push_back({source->Name(), 0});
  std::vector<NamedPath> inputs;
  if (!recordPath.isEmpty()) inputs.push_back({"the recording", PathBytes(recordPath)});
  // A source that is not a link is a file, and no output may overwrite it.
  if (!source->IsLink()) inputs.push_back({"the followed log", source->Name()});
  SetProtectedFiles(std::move(inputs));
  reader_ = std::make_unique<LiveReader>(std::move(source), PathBytes(recordPath));
  timer_.start();
  UpdateActions();
  // Shows the first status before any frame arrives.
  ShowStatus(reader_->CurrentProgress());
}

void LiveSession::Replay(const QString& path) {
  if (window_.BatchRunning()) return;
  Disconnect();
  auto feed = std::make_unique<ReplayFeed>(PathBytes(path));
  // The feed is started before anything is cleared, so a log that cannot be read leaves the shown
  // data as it was.
  if (const Status started = feed->Start(); !started.ok()) {
    window_.SetStatus(QStringLiteral("Replay: cannot read ") + path + QStringLiteral(": ") +
                      QString::fromStdString(started.error()),
                      QString());
    return;
  }
  ClearForSession();
  window_.Core().SetCurrentLogPath(PathBytes(path));
  followed_ = false;
  recordingBroken_ = false;
  recorded_.clear();
  takenMark_ = shownMark_ = {};
  sourceName_ = path;
  // The replayed log is read, never written: no output of the window may replace it.
  SetProtectedFiles({{"the replayed log", PathBytes(path)}});
  feed->Play(clock_());
  replay_ = std::move(feed);
  // The controls are made once and reused. closed only disconnects while a replay exists, and
  // Disconnect resets replay_ before it closes the window, so closing does not recurse.
  if (!replayWindow_) {
    replayWindow_ = new ReplayWindow(window_.Widget());
    replayWindow_->playPause = [this] { PlayPauseReplay(); };
    replayWindow_->speedChosen = [this](double speed) { SetReplaySpeed(speed); };
    replayWindow_->seek = [this](double seconds) { SeekReplay(seconds); };
    replayWindow_->closed = [this] {
      if (replay_) Disconnect();
    };
  }
  {
    // The blocker keeps the reset to the first speed from calling speedChosen.
    const QSignalBlocker quiet(replayWindow_->SpeedBox());
    replayWindow_->SpeedBox()->setCurrentIndex(0);
  }
  replayWindow_->show();
  timer_.start();
  UpdateActions();
  Refresh();
}

ReplayWindow* LiveSession::ReplayControls() const { return replayWindow_.data(); }

void LiveSession::PlayPauseReplay() {
  if (!replay_) return;
  if (replay_->Playing()) {
    replay_->Pause(clock_());
  } else {
    replay_->Play(clock_());
  }
  Refresh();
}

void LiveSession::SetReplaySpeed(double speed) {
  if (!replay_) return;
  replay_->SetSpeed(speed, clock_());
  Refresh();
}

void LiveSession::SeekReplay(double seconds) {
  if (!replay_) return;
  // SeekTo returns true when the place lies behind.
  if (replay_->SeekTo(seconds, clock_())) {
    // Back: the log is decoded again from its start, as fast as possible up
    // to the place, into a core that starts over, so that no frame is listed twice.
    DecoderCore& core = window_.Core();
    core.ResetToStart();
    core.SetCurrentLogPath(replay_->Path());
    window_.CoreStartedOver();
    ClearForSession();
  }
  if (!replay_->Reading().ok()) {
    window_.SetStatus(QStringLiteral("Replay: cannot read ") + sourceName_ + QStringLiteral(": ") +
                      QString::fromStdString(replay_->Reading().error()),
                      QString());
  }
  Refresh();
}

void LiveSession::Disconnect() {
  if (replay_) {
    // What was taken is shown; the rest of the log is not replayed.
    draining_ = true;
    do Refresh();
    while (!frames_.empty());
    draining_ = false;
    const QString text = QStringLiteral("Replay: ended (") + sourceName_ + QStringLiteral(") | frames: ") +
                         QString::number(framesDecoded_);
    replay_.reset();
    if (replayWindow_) replayWindow_->close();
    // The timer keeps running while a stale view still waits for its throttle.
    if (!Stale()) timer_.stop();
    window_.SetHealth({}, QString());
    window_.SetStatus(text, QString());
    UpdateActions();
    return;
  }
  if (!reader_) return;
  // The reader is stopped first, so draining only empties what it already holds.
  reader_->Stop();
  // The frames still queued, until none is left.
  draining_ = true;
  do Refresh();
  while (!frames_.empty());
  draining_ = false;
  // Read before the reader is released.
  const LiveReader::Progress status = reader_->CurrentProgress();
  NoteRecording(status);
  const std::string name = reader_->SourceName();
  reader_.reset();
  // A stale picture still follows when its throttle allows.
  if (!Stale()) timer_.stop();
  QString text = QStringLiteral("Live: ended (") + QString::fromStdString(name) + QStringLiteral(") | frames: ") +
                 QString::number(status.dataFrames);
  QString folder;
  if (!status.recordPath.empty()) {
    const QString path = PathText(status.recordPath);
    // The folder goes to the status with a trailing slash.
    folder = QFileInfo(path).path() + QLatin1Char('/');
    text += QStringLiteral(" | recorded to ") + path;
  }
  window_.SetHealth({}, QString());
  window_.SetStatus(text, folder);
  UpdateActions();
}

void LiveSession::StopShowing() {
  valuesStale_ = chartsStale_ = renderStale_ = false;
  ClearValueAges();
  // The timer stops unless a reader is still running.
  if (!reader_) timer_.stop();
}

ShownData LiveSession::WhatIsShown() const {
  // The recording can stand for the shown data only if nothing broke it and at least one log was
  // recorded.
  if (!recordingBroken_ && !recorded_.empty()) {
    const BatchSource& first = recorded_.front();
    QString description = QStringLiteral("Reading the live session again from ") +
                          (followed_ ? QStringLiteral("the followed log ") : QStringLiteral("its recording ")) +
                          QFileInfo(PathText(first.path)).fileName();
    if (first.from > 0) description += QStringLiteral(" from byte %1 on").arg(first.from);
    if (recorded_.size() > 1) description += QStringLiteral(" and %1 more").arg(recorded_.size() - 1);
    std::vector<BatchSource> sources = recorded_;
    // Frames recorded but not yet shown stay out.
    if (!shownMark_.path.empty() && sources.back().path == shownMark_.path) sources.back().to = shownMark_.end;
    return {ShownData::Kind::Recording, std::move(sources), description};
  }
  // Otherwise only the records kept in memory can be named.
  const RecordStores& rs = window_.Core().Records();
  const std::int64_t kept = rs.StoredCount(RecordKind::Eps) + rs.StoredCount(RecordKind::Com) +
                            rs.StoredCount(RecordKind::Cdhs) + rs.StoredCount(RecordKind::Adcs);
  return {ShownData::Kind::KeptRecords, {},
          QStringLiteral("the %1 records kept in memory: the live session is not recorded").arg(kept)};
}

bool LiveSession::AskToDisconnect() {
  // With no session there is nothing to ask.
  if (!Active()) return true;
  if (!ask(window_.Widget(), QStringLiteral("A live session is running. Disconnect it and open files?"))) return false;
  Disconnect();
  return true;
}

void LiveSession::CatchUp() {
  if (!reader_) return;
  // One forced turn decodes everything taken so far.
  draining_ = true;
  Refresh();
  draining_ = false;
}

void LiveSession::Refresh() {
  const qint64 now = clock_();
  LiveReader::Progress status;
  bool more = false;  // the replay has more due at once
  if (reader_) {
    reader_->TakeFrames(frames_, &takenMark_, &recordedRuns_);
    status = reader_->CurrentProgress();
  } else if (replay_ && frames_.empty() && !draining_) {
    more = replay_->Take(frames_, now, kBytesPerTurn);
  }
  if (!frames_.empty()) {
    DecoderCore& core = window_.Core();
    const std::uint8_t* next = frames_.data() + consumed_;
    const std::size_t left = frames_.size() - consumed_;
    // Outside draining, each turn decodes at most kBytesPerTurn (262144) bytes, cut at whole
    // frames, so a 1 MiB backlog takes four turns or more.
    const std::size_t cut = draining_ ? left : WholeFramesUpTo({next, left}, kBytesPerTurn);
    FeedTaken(core, frames_, consumed_, cut, recordedRuns_);
    consumed_ += cut;
    // Only when the buffer is used up does the shown mark reach the taken mark.
    if (consumed_ == frames_.size()) {
      frames_.clear();
      recordedRuns_.clear();
      consumed_ = 0;
      shownMark_ = takenMark_;
    }
    framesDecoded_ = static_cast<std::uint64_t>(core.FramesInFile());
    valuesStale_ = chartsStale_ = true;
    // The picture is drawn again only when the count of CAM records changed.
    if (core.Records().CamCount != camCount_) {
      camCount_ = core.Records().CamCount;
      renderStale_ = true;
    }
    // A backlog goes on after the window's other events; a zero wait would
    // starve the window's own timers.
    if ((!frames_.empty() || more) && !draining_) QTimer::singleShot(kBacklogMs, this, &LiveSession::Refresh);
  }
  // Health counts only while a session is active.
  if (Active()) health_.Update(now, framesDecoded_, window_.Core().Records());
  const bool wasStale = valuesStale_ || chartsStale_;
  ShowFrames(now, draining_);
  if (Active()) ShowValueAges(now);
  // Refreshed is emitted only once stale values have actually been shown.
  if (wasStale && !valuesStale_) emit Refreshed();
  if (replay_) {
    ShowReplay(now);
    return;
  }
  if (!reader_) {
    if (!Stale()) timer_.stop();
    return;
  }
  ShowStatus(status);
  // The reader stopped by itself: one last take. If that brings nothing, the reader is released
  // and the session ends.
  if (!status.running && frames_.empty() && !draining_) {
    reader_->TakeFrames(frames_, &takenMark_, &recordedRuns_);
    if (frames_.empty()) {
      NoteRecording(reader_->CurrentProgress());
      reader_.reset();
      if (!Stale()) timer_.stop();
      UpdateActions();
    }
  }
}

void LiveSession::ShowFrames(qint64 now, bool force) {
  DecoderCore& core = window_.Core();
  // force skips the throttle for values and charts, but not for the picture.
  if (valuesStale_ && (force || now - lastShownMs_ >= kRefreshMs)) {
    valuesStale_ = false;
    lastShownMs_ = now;
    window_.ShowCoreState();
    // The sun chart's record: the newest, unless the user chose another.
    const std::int64_t newest = core.Records().StoredCount(RecordKind::Adcs);
    // Following also redraws the charts for the newly chosen record.
    if (followAdcs_ && newest > 0 && window_.ShownAdcsRecord() != newest) {
      window_.FollowAdcsRecord(static_cast<int>(std::min<std::int64_t>(newest, INT_MAX)));
      chartsStale_ = true;
    }
  }
  // Charts cost more to draw: at most 10 times a second, and always once more
  // after the last frame.
  if (chartsStale_ && (force || now - lastChartMs_ >= kChartEveryMs)) {
    chartsStale_ = false;
    lastChartMs_ = now;
    window_.DrawCharts();
  }
  // Rendering rewrites the image export: at most every 2 s, and only while
  // the CAM tab shows the picture (brought to the front, it renders then).
  if (renderStale_ && window_.CamInFront() && now - lastRenderMs_ >= kRenderEveryMs) {
    renderStale_ = false;
    lastRenderMs_ = now;
    window_.RenderShownSlot();
  }
}

void LiveSession::NoteRecording(const LiveReader::Progress& status) {
  // A recording error marks the recording broken, and WhatIsShown then falls back to the kept
  // records.
  if (!status.recording.ok()) recordingBroken_ = true;
  // A followed log holds the whole session already; a copy of it adds nothing.
  if (status.recordPath.empty() || followed_) return;
  // A new recording path, e.g. after Record to, is added with the byte it starts from.
  if (recorded_.empty() || recorded_.back().path != status.recordPath) {
    recorded_.push_back({status.recordPath, status.recordFrom});
  }
}

std::vector<std::string> LiveSession::HealthFormsNow(qint64 now, std::uint64_t looseBytes, QString& longForm) const {
  const RecordStores& rs = window_.Core().Records();
  const double fps = health_.FramesPerSecond(now);
  const auto since = health_.SinceLastFrameMs(now);
  HealthFigures figures;
  figures.frames = health_.DataFrames();
  figures.framesPerSecond = fps;
  if (since) figures.lastAgo = AgeText(*since);
  figures.eps = rs.EpsCount;
  figures.com = rs.ComCount;
  figures.cdhs = rs.CdhsCount;
  figures.adcs = rs.AdcsCount;
  figures.looseBytes = looseBytes;
  longForm = QStringLiteral("Link: %1 data frames decoded, %2 frames per second over the last %3 s")
                 .arg(health_.DataFrames())
                 .arg(fps, 0, 'f', 2)
                 .arg(LinkHealth::kRateWindowMs / 1000);
  longForm += since ? QStringLiteral("; the last one %1 ago").arg(QString::fromStdString(AgeText(*since)))
                    : QStringLiteral("; none yet");
  longForm += QStringLiteral("\nRecords: EPS %1, COM %2, CDHS %3, ADCS %4")
                  .arg(rs.EpsCount)
                  .arg(rs.ComCount)
                  .arg(rs.CdhsCount)
                  .arg(rs.AdcsCount);
  longForm += QStringLiteral("\n%1 bytes were not whole frames (noise between frames, frames cut off)").arg(looseBytes);
  return HealthForms(figures);
}

void LiveSession::ShowValueAges(qint64 now) {
  agesShown_ = true;
  const int staleSeconds = StaleSeconds();
  const qint64 staleMs = static_cast<qint64>(staleSeconds) * 1000;
  // Channels are walked from 1 upward, and those without a box are skipped.
  for (int ch = 1; ch < kChannelCount; ++ch) {
    QLineEdit* box = window_.ValueBox(ch);
    if (box == nullptr) continue;
    const auto age = health_.AgeMs(ch, now);
    // No age yet never counts as stale. An age counts only when it is over StaleSeconds times 1000
    // ms.
    const bool stale = age && *age > staleMs;
    // The whole value stays the tooltip's first line.
    QString note;
    if (age) {
      note = QStringLiteral("Value %1 old").arg(QString::fromStdString(AgeText(*age)));
      if (stale) note += QStringLiteral(" (stale: not updated for over %1 s)").arg(staleSeconds);
    } else {
      note = QStringLiteral("No value in this session yet");
    }
    SetBoxNote(box, kAgeNote, note);
    SetStaleLook(box, stale);
  }
}

void LiveSession::ClearValueAges() {
  // Nothing is done unless ages were shown.
  if (!agesShown_) return;
  agesShown_ = false;
  for (int ch = 0; ch < kChannelCount; ++ch) {
    QLineEdit* box = window_.ValueBox(ch);
    if (box == nullptr) continue;
    SetBoxNote(box, kAgeNote, QString());
    SetStaleLook(box, false);
  }
}

void LiveSession::ShowReplay(qint64 now) {
  const ReplayFeed& feed = *replay_;
  const double speed = feed.Speed();
  QString text = QStringLiteral("Replay ");
  text += speed == ReplayFeed::kAsFastAsPossible ? QStringLiteral("as fast as possible")
                                                 : QStringLiteral("\u00d7") + QString::number(speed);
  // A read failure is reported before an end, and an end before a pause.
  text += !feed.Reading().ok() ? QStringLiteral(": failed") : feed.Ended() ? QStringLiteral(": ended") : !feed.Playing() ? QStringLiteral(": paused") : QString();
  const auto duration = replay_->Duration();
  text += QStringLiteral(" | ") + ReplayWindow::Clock(feed.Position(now));
  if (duration) text += QStringLiteral(" / ") + ReplayWindow::Clock(*duration);
  if (feed.IsSatnogsExport()) {
    text += QStringLiteral(" | SatNOGS export");
    if (const ExportBadLines bad = feed.BadLines(); bad.count > 0) {
      text += QStringLiteral(", ") + QString::fromStdString(ExportBadLinesText(bad));
    }
  }
  QString longForm = QStringLiteral("Replaying ") + sourceName_;
  // Only a paced replay shortens the log's long pauses.
  if (speed != ReplayFeed::kAsFastAsPossible && feed.ShortenedGaps() > 0) {
    text += QStringLiteral(" | %1 pause(s) over 10 s shortened to 10 s").arg(feed.ShortenedGaps());
    longForm += QStringLiteral("\nPauses of over 10 s between the log's stamps are replayed as 10 s.");
  }
  if (!feed.Reading().ok()) longForm += QStringLiteral("\n") + QString::fromStdString(feed.Reading().error());
  QString health;
  std::vector<std::string> forms = HealthFormsNow(now, feed.LooseBytes(), health);
  window_.SetStatus(text, QString(), longForm + QLatin1Char('\n') + health);
  window_.SetHealth(std::move(forms), health);
  if (replayWindow_) {
    ReplayWindow::State state;
    state.log = QFileInfo(sourceName_).fileName();
    state.position = feed.Position(now);
    // -1 stands for an unknown duration.
    state.duration = duration.value_or(-1);
    state.playing = feed.Playing();
    // A failed read counts as ended for the controls.
    state.ended = feed.Ended() || !feed.Reading().ok();
    state.timeText = Latin1(window_.Core().TimeText());
    replayWindow_->Show(state);
  }
}

void LiveSession::ShowStatus(const LiveReader::Progress& status) {
  // Noted on every status, so that a change of recording path is caught.
  NoteRecording(status);
  QString health;
  std::vector<std::string> forms = HealthFormsNow(clock_(), status.looseBytes, health);
  QString text = QStringLiteral("Live: ") + QString::fromStdString(status.message);
  if (!status.lastFrameUtc.empty()) health += QStringLiteral("\nLast frame at ") + QString::fromStdString(status.lastFrameUtc);
  QString folder;
  if (!status.recordPath.empty()) {
    const QString path = PathText(status.recordPath);
    folder = QFileInfo(path).path() + QLatin1Char('/');
    text += QStringLiteral(" | recording to ") + path;
    if (!status.recordNote.empty()) text += QStringLiteral(" (") + QString::fromStdString(status.recordNote) + QLatin1Char(')');
  } else if (!status.recording.ok()) {
    text += QStringLiteral(" | ") + QString::fromStdString(status.recording.error());
  }
  window_.SetStatus(text, folder, health);
  window_.SetHealth(std::move(forms), health);
  UpdateActions();
}

void LiveSession::UpdateActions() {
  const bool active = Active();
  const bool batch = window_.BatchRunning();
  // No new source may start during a batch. Recording needs a reader. Showing the recording needs
  // a log that was recorded rather than followed.
  replayAction_->setEnabled(!batch);
  connect_->setEnabled(!batch);
  follow_->setEnabled(!batch);
  record_->setEnabled(reader_ != nullptr);
  disconnect_->setEnabled(active);
  showRecording_->setEnabled(!followed_ && !recorded_.empty());
}

}  // namespace norvala
