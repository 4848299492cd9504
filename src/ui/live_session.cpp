#include "ui/live_session.h"

#include "base/path_clash.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTabBar>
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
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <climits>
#include <cstring>

#include "kiss/time_stamp.h"
#include "ui/alarm_panel.h"
#include "ui/form1.h"
#include "ui/list_models.h"
#include "ui/user_settings.h"
#include "ui/window_widgets.h"

namespace norvala {

namespace {

// At most this much of a backlog is decoded per turn of the event loop, so a
// flood of frames never holds the window up; the rest follows at once after.
constexpr std::size_t kBytesPerTurn = std::size_t{1} << 18;
constexpr int kBacklogMs = 2;

QString SettingsHost() { return UserSettings().value(QStringLiteral("live/host"), QStringLiteral("localhost")).toString(); }
QString SettingsPort() { return UserSettings().value(QStringLiteral("live/port"), QStringLiteral("8001")).toString(); }

std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The end of the last whole frame within the first `budget` bytes or just
// after: frames are FEND .. FEND and no FEND lies inside one, so two FENDs in
// a row are always the border between two frames.
std::size_t CutAfter(const std::uint8_t* bytes, std::size_t n, std::size_t budget) {
  if (n <= budget) return n;
  for (std::size_t i = budget; i + 1 < n; ++i) {
    if (bytes[i] == 0xC0 && bytes[i + 1] == 0xC0) return i + 1;
  }
  return n;
}

}  // namespace

const QStringList LiveSession::kCommonPorts{QStringLiteral("8001"), QStringLiteral("8100")};

LiveSession::LiveSession(Form1& window, QMenu* file, QAction* before, QMenu* telemetry)
    : QObject(&window), window_(window) {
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
  file->insertActions(before, {connect_, record_, disconnect_, follow_});
  file->insertSeparator(before);
  QObject::connect(connect_, &QAction::triggered, this, &LiveSession::ShowConnectDialog);
  QObject::connect(disconnect_, &QAction::triggered, this, &LiveSession::Disconnect);
  QObject::connect(record_, &QAction::triggered, this, [this] {
    const QString start = RecordingPath().isEmpty() ? LastFolder() : RecordingPath();
    const QString path = QFileDialog::getSaveFileName(&window_, QStringLiteral("Record to"), start,
                                                      QStringLiteral("KISS logs (*.kss);;All files (*)"), nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty()) return;
    RememberFolderOf(path);
    RecordTo(path);
  });
  QObject::connect(follow_, &QAction::triggered, this, [this] {
    const QString path = QFileDialog::getOpenFileName(&window_, QStringLiteral("Follow log file"), LastFolder(),
                                                      QStringLiteral("KISS logs (*.kss);;All files (*)"));
    if (path.isEmpty()) return;
    RememberFolderOf(path);
    Follow(path);
  });
  showRecording_ = telemetry->addAction(QStringLiteral("Show recording in f&older"));
  showRecording_->setObjectName(QStringLiteral("MnuShowRecording"));
  openFolder = [](const QString& folder) { return QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
  QObject::connect(showRecording_, &QAction::triggered, this, [this] {
    if (recorded_.empty()) return;
    const QString path = QFile::decodeName(QByteArray::fromStdString(recorded_.back().path));
    const QString folder = QFileInfo(path).absolutePath();
    if (!openFolder(folder)) window_.SetStatus(QStringLiteral("Cannot open the folder ") + folder, folder);
  });
  // The CAM tab brought to the front shows a stale picture at once, as its throttle allows.
  QObject::connect(window.Ui().SSTab1->Bar(), &QTabBar::currentChanged, this, [this] {
    if (renderStale_ && CamInFront()) Refresh();
  });
  // A user's move of the ADCS slider stops it following the newest record;
  // moved back to the newest, it follows again.
  QObject::connect(window.Ui().HScroll4, &QScrollBar::actionTriggered, this, [this] {
    const std::int64_t newest = window_.core_.Records().StoredCount(RecordKind::Adcs);
    followAdcs_ = window_.ui_.HScroll4->sliderPosition() >= newest;
  });
  ask = [](QWidget* parent, const QString& text) {
    return QMessageBox::question(parent, QStringLiteral("Live session"), text) == QMessageBox::Yes;
  };
  timer_.setInterval(kRefreshMs);
  QObject::connect(&timer_, &QTimer::timeout, this, &LiveSession::Refresh);
  UpdateActions();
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
  const int month = static_cast<int>(std::string_view(kMonths).find(t.substr(3, 3)) / 3 + 1);
  return QStringLiteral("live-%1%2%3T%4%5%6Z.kss")
      .arg(QString::fromStdString(t.substr(7, 4)))
      .arg(month, 2, 10, QLatin1Char('0'))
      .arg(QString::fromStdString(t.substr(0, 2)), QString::fromStdString(t.substr(12, 2)),
           QString::fromStdString(t.substr(15, 2)), QString::fromStdString(t.substr(18, 2)));
}

QString LiveSession::RecordingPath() const {
  if (!reader_) return {};
  return QFile::decodeName(reader_->CurrentStatus().recordPath.c_str());
}

void LiveSession::ShowConnectDialog() {
  QDialog dialog(&window_);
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
  if (dialog.exec() != QDialog::Accepted) return;
  QSettings settings = UserSettings();
  settings.setValue(QStringLiteral("live/host"), host->text().trimmed());
  settings.setValue(QStringLiteral("live/port"), port->currentText().trimmed());
  ConnectTo(host->text().trimmed(), port->currentText().trimmed());
}

void LiveSession::ConnectTo(const QString& host, const QString& port) {
  const QString folder = DefaultRecordingFolder();
  const QString record = folder.isEmpty() ? QString() : folder + QLatin1Char('/') + RecordingName(ClockMillis());
  Begin(std::make_unique<TcpLink>(host.toStdString(), port.toStdString()), record, false);
}

void LiveSession::Follow(const QString& path) {
  Begin(std::make_unique<FollowedFile>(LocalPath(path)), QString(), true);
}

void LiveSession::RecordTo(const QString& path) {
  if (reader_) reader_->RecordTo(LocalPath(path));
  // No output of the window may replace the recording.
  AddProtectedFile({"the recording", LocalPath(path)});
  window_.core_.SetCurrentLogPath(LocalPath(path));
}

void LiveSession::Begin(std::unique_ptr<ByteSource> source, const QString& recordPath, bool followed) {
  if (window_.BatchRunning()) return;
  Disconnect();
  DecoderCore& core = window_.core_;
  // What File > Open clears, then a batch that grows.
  core.BeginLive();
  if (window_.Alarms() != nullptr) window_.Alarms()->Restart();
  window_.ShowBoxes(1, 97);
  window_.ui_.List6Model->Reload();
  window_.ui_.Text6->clear();
  window_.ui_.Check2->setChecked(false);
  core.SetCurrentLogPath(recordPath.isEmpty() ? source->Name() : LocalPath(recordPath));
  framesDecoded_ = 0;
  lastRenderMs_ = lastChartMs_ = lastShownMs_ = kNever;
  // The last batch's charts and picture go at the first refresh.
  valuesStale_ = chartsStale_ = renderStale_ = true;
  followAdcs_ = true;
  camCount_ = 0;
  followed_ = followed;
  window_.liveShown_ = true;
  recordingBroken_ = false;
  recorded_.clear();
  takenMark_ = shownMark_ = {};
  sourceName_ = QString::fromStdString(source->Name());
  if (followed) recorded_.push_back({source->Name(), 0});
  std::vector<NamedPath> inputs;
  if (!recordPath.isEmpty()) inputs.push_back({"the recording", LocalPath(recordPath)});
  if (!source->IsLink()) inputs.push_back({"the followed log", source->Name()});
  SetProtectedFiles(std::move(inputs));
  reader_ = std::make_unique<LiveReader>(std::move(source), LocalPath(recordPath));
  timer_.start();
  UpdateActions();
  ShowStatus(reader_->CurrentStatus());
}

void LiveSession::Disconnect() {
  if (!reader_) return;
  reader_->Stop();
  // The frames still queued, until none is left.
  draining_ = true;
  do Refresh();
  while (!frames_.empty());
  draining_ = false;
  const LiveReader::Status status = reader_->CurrentStatus();
  NoteRecording(status);
  const std::string name = reader_->SourceName();
  reader_.reset();
  // A stale picture still follows when its throttle allows.
  if (!Stale()) timer_.stop();
  QString text = QStringLiteral("Live: ended (") + QString::fromStdString(name) + QStringLiteral(") | frames: ") +
                 QString::number(status.dataFrames);
  QString folder;
  if (!status.recordPath.empty()) {
    const QString path = QFile::decodeName(status.recordPath.c_str());
    folder = QFileInfo(path).path() + QLatin1Char('/');
    text += QStringLiteral(" | recorded to ") + path;
  }
  window_.SetStatus(text, folder);
  UpdateActions();
}

void LiveSession::StopShowing() {
  valuesStale_ = chartsStale_ = renderStale_ = false;
  if (!reader_) timer_.stop();
}

ShownData LiveSession::WhatIsShown() const {
  if (!recordingBroken_ && !recorded_.empty()) {
    const BatchSource& first = recorded_.front();
    QString description = QStringLiteral("Reading the live session again from ") +
                          (followed_ ? QStringLiteral("the followed log ") : QStringLiteral("its recording ")) +
                          QFileInfo(QFile::decodeName(QByteArray::fromStdString(first.path))).fileName();
    if (first.from > 0) description += QStringLiteral(" from byte %1 on").arg(first.from);
    if (recorded_.size() > 1) description += QStringLiteral(" and %1 more").arg(recorded_.size() - 1);
    std::vector<BatchSource> sources = recorded_;
    // Frames recorded but not yet shown stay out.
    if (!shownMark_.path.empty() && sources.back().path == shownMark_.path) sources.back().to = shownMark_.end;
    return {ShownData::Kind::Recording, std::move(sources), description};
  }
  const RecordStores& rs = window_.core_.Records();
  const std::int64_t kept = rs.StoredCount(RecordKind::Eps) + rs.StoredCount(RecordKind::Com) +
                            rs.StoredCount(RecordKind::Cdhs) + rs.StoredCount(RecordKind::Adcs);
  return {ShownData::Kind::KeptRecords, {},
          QStringLiteral("the %1 records kept in memory: the live session is not recorded").arg(kept)};
}

bool LiveSession::AskToDisconnect() {
  if (!reader_) return true;
  if (!ask(&window_, QStringLiteral("A live session is running. Disconnect it and open files?"))) return false;
  Disconnect();
  return true;
}

void LiveSession::CatchUp() {
  if (!reader_) return;
  draining_ = true;
  Refresh();
  draining_ = false;
}

void LiveSession::Refresh() {
  LiveReader::Status status;
  if (reader_) {
    reader_->TakeFrames(frames_, &takenMark_);
    status = reader_->CurrentStatus();
    if (!frames_.empty()) {
      DecoderCore& core = window_.core_;
      const std::uint8_t* next = frames_.data() + consumed_;
      const std::size_t left = frames_.size() - consumed_;
      const std::size_t cut = draining_ ? left : CutAfter(next, left, kBytesPerTurn);
      core.FeedLive(next, cut);
      consumed_ += cut;
      if (consumed_ == frames_.size()) {
        frames_.clear();
        consumed_ = 0;
        shownMark_ = takenMark_;
      }
      framesDecoded_ = static_cast<std::uint64_t>(core.FramesInFile());
      valuesStale_ = chartsStale_ = true;
      if (core.Records().CamCount != camCount_) {
        camCount_ = core.Records().CamCount;
        renderStale_ = true;
      }
      // A backlog goes on after the window's other events; a zero wait would
      // starve the window's own timers.
      if (!frames_.empty() && !draining_) QTimer::singleShot(kBacklogMs, this, &LiveSession::Refresh);
    }
  }
  const bool wasStale = valuesStale_ || chartsStale_;
  ShowFrames(clock_(), draining_);
  if (wasStale && !valuesStale_) emit Refreshed();
  if (!reader_) {
    if (!Stale()) timer_.stop();
    return;
  }
  ShowStatus(status);
  if (!status.running && frames_.empty() && !draining_) {
    reader_->TakeFrames(frames_, &takenMark_);
    if (frames_.empty()) {
      NoteRecording(reader_->CurrentStatus());
      reader_.reset();
      if (!Stale()) timer_.stop();
      UpdateActions();
    }
  }
}

bool LiveSession::CamInFront() const {
  const TabStrip& tabs = *window_.ui_.SSTab1;
  return tabs.Caption(tabs.CurrentIndex()) == QStringLiteral("CAM");
}

void LiveSession::ShowFrames(qint64 now, bool force) {
  DecoderCore& core = window_.core_;
  if (valuesStale_ && (force || now - lastShownMs_ >= kRefreshMs)) {
    valuesStale_ = false;
    lastShownMs_ = now;
    core.UpdateBoxes();
    window_.ShowValues();
    // The sun chart's record: the newest, unless the user chose another.
    const std::int64_t newest = core.Records().StoredCount(RecordKind::Adcs);
    if (followAdcs_ && newest > 0 && window_.ui_.HScroll4->value() != newest) {
      const QSignalBlocker quiet(window_.ui_.HScroll4);
      window_.ui_.HScroll4->setValue(static_cast<int>(std::min<std::int64_t>(newest, INT_MAX)));
      chartsStale_ = true;
    }
  }
  // Charts cost more to draw: at most 10 times a second, and always once more
  // after the last frame.
  if (chartsStale_ && (force || now - lastChartMs_ >= kChartEveryMs)) {
    chartsStale_ = false;
    lastChartMs_ = now;
    window_.DrawSunChart(window_.ui_.HScroll4->value());
    if (window_.selectedChannel_ > 0) window_.Draw_Chart(window_.selectedChannel_);
  }
  // Rendering rewrites the image export: at most every 2 s, and only while
  // the CAM tab shows the picture (brought to the front, it renders then).
  if (renderStale_ && CamInFront() && now - lastRenderMs_ >= kRenderEveryMs) {
    renderStale_ = false;
    lastRenderMs_ = now;
    window_.RenderImage(window_.ui_.HScroll5->value());
  }
}

void LiveSession::NoteRecording(const LiveReader::Status& status) {
  if (!status.recordError.empty()) recordingBroken_ = true;
  // A followed log holds the whole session already; a copy of it adds nothing.
  if (status.recordPath.empty() || followed_) return;
  if (recorded_.empty() || recorded_.back().path != status.recordPath) {
    recorded_.push_back({status.recordPath, status.recordFrom});
  }
}

void LiveSession::ShowStatus(const LiveReader::Status& status) {
  NoteRecording(status);
  QString text = QStringLiteral("Live: ") + QString::fromStdString(status.message) + QStringLiteral(" | frames: ") +
                 QString::number(status.dataFrames);
  if (!status.lastFrameUtc.empty()) text += QStringLiteral(" | last: ") + QString::fromStdString(status.lastFrameUtc);
  QString folder;
  if (!status.recordPath.empty()) {
    const QString path = QFile::decodeName(status.recordPath.c_str());
    folder = QFileInfo(path).path() + QLatin1Char('/');
    text += QStringLiteral(" | recording to ") + path;
    if (!status.recordNote.empty()) text += QStringLiteral(" (") + QString::fromStdString(status.recordNote) + QLatin1Char(')');
  } else if (!status.recordError.empty()) {
    text += QStringLiteral(" | ") + QString::fromStdString(status.recordError);
  }
  window_.SetStatus(text, folder);
  UpdateActions();
}

void LiveSession::UpdateActions() {
  const bool active = reader_ != nullptr;
  const bool batch = window_.BatchRunning();
  connect_->setEnabled(!batch);
  follow_->setEnabled(!batch);
  record_->setEnabled(active);
  disconnect_->setEnabled(active);
  showRecording_->setEnabled(!followed_ && !recorded_.empty());
}

}  // namespace norvala
