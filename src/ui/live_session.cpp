#include "ui/live_session.h"

#include "base/path_clash.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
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
#include "ui/form1.h"
#include "ui/list_models.h"
#include "ui/window_widgets.h"

namespace norvala {

namespace {

// At most this much of a backlog is decoded per turn of the event loop, so a
// flood of frames never holds the window up; the rest follows at once after.
constexpr std::size_t kBytesPerTurn = std::size_t{1} << 18;
constexpr int kBacklogMs = 2;
constexpr qint64 kChartEveryMs = 1000;
// Rendering writes the export file: pictures follow at most this often.
constexpr qint64 kRenderEveryMs = 2000;

// The user's settings, not conf.ini: conf.ini belongs to the program's folder.
QSettings UserSettings() { return QSettings(QStringLiteral("norvala-decoder"), QStringLiteral("norvala-decoder")); }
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

LiveSession::LiveSession(Form1& window, QMenu* file, QAction* before) : QObject(&window), window_(window) {
  connect_ = new QAction(QStringLiteral("Connect to TNC..."), this);
  connect_->setObjectName(QStringLiteral("MenuFileConnect"));
  record_ = new QAction(QStringLiteral("Record to..."), this);
  record_->setObjectName(QStringLiteral("MenuFileRecord"));
  disconnect_ = new QAction(QStringLiteral("Disconnect"), this);
  disconnect_->setObjectName(QStringLiteral("MenuFileDisconnect"));
  follow_ = new QAction(QStringLiteral("Follow log file..."), this);
  follow_->setObjectName(QStringLiteral("MenuFileFollow"));
  file->insertActions(before, {connect_, record_, disconnect_, follow_});
  file->insertSeparator(before);
  QObject::connect(connect_, &QAction::triggered, this, &LiveSession::ShowConnectDialog);
  QObject::connect(disconnect_, &QAction::triggered, this, &LiveSession::Disconnect);
  QObject::connect(record_, &QAction::triggered, this, [this] {
    const QString path = QFileDialog::getSaveFileName(&window_, QStringLiteral("Record to"), RecordingPath(),
                                                      QStringLiteral("KISS logs (*.kss);;All files (*)"), nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
    if (!path.isEmpty()) RecordTo(path);
  });
  QObject::connect(follow_, &QAction::triggered, this, [this] {
    const QString path = QFileDialog::getOpenFileName(&window_, QStringLiteral("Follow log file"), QString(),
                                                      QStringLiteral("KISS logs (*.kss);;All files (*)"));
    if (!path.isEmpty()) Follow(path);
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
  QSettings settings(QStringLiteral("norvala-decoder"), QStringLiteral("norvala-decoder"));
  settings.setValue(QStringLiteral("live/host"), host->text().trimmed());
  settings.setValue(QStringLiteral("live/port"), port->currentText().trimmed());
  ConnectTo(host->text().trimmed(), port->currentText().trimmed());
}

void LiveSession::ConnectTo(const QString& host, const QString& port) {
  const QString folder = DefaultRecordingFolder();
  const QString record = folder.isEmpty() ? QString() : folder + QLatin1Char('/') + RecordingName(ClockMillis());
  Begin(std::make_unique<TcpLink>(host.toStdString(), port.toStdString()), record);
}

void LiveSession::Follow(const QString& path) { Begin(std::make_unique<FollowedFile>(LocalPath(path)), QString()); }

void LiveSession::RecordTo(const QString& path) {
  if (reader_) reader_->RecordTo(LocalPath(path));
  // No output of the window may replace the recording.
  AddProtectedFile({"the recording", LocalPath(path)});
  window_.core_.SetCurrentLogPath(LocalPath(path));
}

void LiveSession::Begin(std::unique_ptr<ByteSource> source, const QString& recordPath) {
  Disconnect();
  DecoderCore& core = window_.core_;
  // What File > Open clears, then a batch that grows.
  core.BeginLive();
  window_.ShowBoxes(1, 97);
  window_.ui_.List6Model->Reload();
  window_.ui_.Text6->clear();
  window_.ui_.Check2->setChecked(false);
  core.SetCurrentLogPath(recordPath.isEmpty() ? source->Name() : LocalPath(recordPath));
  framesDecoded_ = 0;
  lastRenderMs_ = lastChartMs_ = lastShownMs_ = 0;
  shown_ = true;
  camCount_ = 0;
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
  const std::string name = reader_->SourceName();
  reader_.reset();
  timer_.stop();
  QString text = QStringLiteral("Live: ended (") + QString::fromStdString(name) + QStringLiteral(") | frames: ") +
                 QString::number(status.dataFrames);
  if (!status.recordPath.empty()) text += QStringLiteral(" | recorded to ") + QFile::decodeName(status.recordPath.c_str());
  window_.ui_.Label3->setText(text);
  UpdateActions();
}

bool LiveSession::AskToDisconnect() {
  if (!reader_) return true;
  if (!ask(&window_, QStringLiteral("A live session is running. Disconnect it and open files?"))) return false;
  Disconnect();
  return true;
}

void LiveSession::Refresh() {
  if (!reader_) return;
  reader_->TakeFrames(frames_);
  const LiveReader::Status status = reader_->CurrentStatus();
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
    }
    framesDecoded_ = static_cast<std::uint64_t>(core.FramesInFile());
    shown_ = false;
    // A backlog goes on after the window's other events; a zero wait would
    // starve the window's own timers.
    if (!frames_.empty() && !draining_) QTimer::singleShot(kBacklogMs, this, &LiveSession::Refresh);
  }
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  if (!shown_ && (draining_ || now - lastShownMs_ >= kRefreshMs)) {
    ShowFrames(now);
    emit Refreshed();
  }
  ShowStatus(status);
  if (!status.running && frames_.empty() && !draining_) {
    reader_->TakeFrames(frames_);
    if (frames_.empty()) {
      reader_.reset();
      timer_.stop();
      UpdateActions();
    }
  }
}

void LiveSession::ShowFrames(qint64 now) {
  shown_ = true;
  lastShownMs_ = now;
  DecoderCore& core = window_.core_;
  core.UpdateBoxes();
  const RecordStores& rs = core.Records();
  if (rs.CdhsCount > 0) window_.ShowBoxes(kCdhsFirst, kCdhsLast);
  if (rs.ComCount > 0) window_.ShowBoxes(kComFirst, kComLast);
  if (rs.EpsCount > 0) {
    window_.ShowBoxes(1, kEpsLast);
    window_.ui_.Label4->setText(Latin1(core.ObcLabel()));
  }
  if (rs.AdcsCount > 0) window_.ShowBoxes(kAdcsFirst, kAdcsLast);
  if (rs.AdcsSelectorMax) {
    window_.ui_.HScroll4->setMaximum(static_cast<int>(std::clamp<std::int64_t>(*rs.AdcsSelectorMax, INT_MIN, INT_MAX)));
  }
  window_.SyncLists();
  window_.ui_.Label8->setText(QString::number(core.Outputs().size()));
  window_.ui_.Text2->setText(QString::number(core.FramesInFile()));
  // Charts and pictures cost the most to draw: less often, and pictures only
  // while the CAM tab shows them (rendering also rewrites the export file).
  if (draining_ || now - lastChartMs_ >= kChartEveryMs) {
    lastChartMs_ = now;
    window_.DrawSunChart(window_.ui_.HScroll4->value());
    if (window_.selectedChannel_ > 0) window_.Draw_Chart(window_.selectedChannel_);
  }
  const bool camShown = window_.ui_.SSTab1->Caption(window_.ui_.SSTab1->CurrentIndex()) == QStringLiteral("CAM");
  if (rs.CamCount != camCount_ && camShown && (draining_ || now - lastRenderMs_ >= kRenderEveryMs)) {
    camCount_ = rs.CamCount;
    lastRenderMs_ = now;
    window_.RenderImage(window_.ui_.HScroll5->value());
  }
}

void LiveSession::ShowStatus(const LiveReader::Status& status) {
  QString text = QStringLiteral("Live: ") + QString::fromStdString(status.message) + QStringLiteral(" | frames: ") +
                 QString::number(status.dataFrames);
  if (!status.lastFrameUtc.empty()) text += QStringLiteral(" | last: ") + QString::fromStdString(status.lastFrameUtc);
  if (!status.recordPath.empty()) {
    text += QStringLiteral(" | recording to ") + QFile::decodeName(status.recordPath.c_str());
    if (!status.recordNote.empty()) text += QStringLiteral(" (") + QString::fromStdString(status.recordNote) + QLatin1Char(')');
  } else if (!status.recordError.empty()) {
    text += QStringLiteral(" | ") + QString::fromStdString(status.recordError);
  }
  window_.ui_.Label3->setText(text);
  window_.ui_.Label3->setToolTip(text);
}

void LiveSession::UpdateActions() {
  const bool active = reader_ != nullptr;
  record_->setEnabled(active);
  disconnect_->setEnabled(active);
}

}  // namespace norvala
