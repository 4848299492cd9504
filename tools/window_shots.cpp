// norvala-window-shots: opens the window on log files as the command line
// does, waits for the batch, and saves a PNG of the window for each tab.
// Used by docs/make-screenshots.sh under Xvfb; not installed.
// Usage: norvala-window-shots [--dark] [--only NAME | --live | --alarms LIMITS | --orbit ELEMENTS STATION [--only NAME]]
//        OUTPUT_FOLDER LOG...
//   --dark       chooses View > Colours > Dark in the window (kept in the
//                user's settings, so give it a settings folder of its own);
//                the tabs, the chart with a second channel and the coverage
//                view are saved with "-dark" before ".png"
//   --only NAME  just the EPS tab, saved as window-NAME.png (for the
//                high-DPI and dark checks)
//   --live       connects to a TNC on 127.0.0.1 that sends the first log in
//                one burst, records it as the window does by default (under
//                $XDG_DATA_HOME), and saves the EPS, CAM and ADCS tabs after
//                it as window-live-eps.png, window-live-cam.png, window-live-adcs.png
//   --replay     replays the first log at x100 for a few seconds, pauses, and
//                saves the window as window-replay.png and the replay's
//                controls as replay-controls.png
//   --alarms LIMITS  reads the limits file LIMITS, opens the logs and saves
//                the EPS tab with its level marks and limit lines and the
//                Alarms tab, as window-alarms-eps.png and window-alarms-list.png
//                (with --dark: window-alarms-eps-dark.png, window-alarms-list-dark.png)
//   --orbit ELEMENTS STATION  puts STATION in the user's station file, loads
//                the element sets ELEMENTS, opens the logs and, on a clock set
//                to the middle of their EPS records, chooses the middle record
//                on the Orbit tab and saves it as window-orbit.png
//                (window-orbit-dark.png with --dark, window-NAME.png with --only)

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QAction>
#include <QStyleFactory>
#include <QTimer>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "ui/tabs/alarm_panel.h"
#include "ui/tabs/chart_control.h"
#include "ui/colours.h"
#include "ui/form1.h"
#include "core/decode/time_text.h"
#include "orbit/station.h"
#include "ui/live_session.h"
#include "ui/local_path.h"
#include "ui/tabs/orbit_tab.h"
#include "ui/dialogs/picture_window.h"
#include "ui/dialogs/replay_window.h"
#include "ui/window_widgets.h"

namespace {

// The window as it shows on the screen (menus included); on a platform
// without a screen to copy, the window drawn by itself.
QPixmap Shot(QWidget& w) {
  QCoreApplication::processEvents();
  if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
    if (QScreen* screen = w.screen()) {
      const QRect frame = w.frameGeometry();
      return screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    }
  }
  return w.grab();
}

// Saves a shot of `w` as `file` and names it on standard output, or says on
// standard error that it could not.
bool SaveShot(QWidget& w, const QString& file) {
  if (!Shot(w).save(file)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    return false;
  }
  std::printf("%s\n", qPrintable(file));
  return true;
}

// A TNC on 127.0.0.1 that sends a log's bytes at once to the first client
// and keeps the link open until it ends.
class BurstTnc {
 public:
  explicit BurstTnc(const QString& log) {
    std::ifstream in(log.toStdString(), std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        ::listen(listener_, 1) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
      return;
    }
    port_ = ntohs(at.sin_port);
    thread_ = std::thread([this] {
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      for (std::size_t sent = 0; sent < bytes_.size();) {
        const ssize_t n = ::send(client, bytes_.data() + sent, bytes_.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      while (!done_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ::close(client);
    });
  }
  ~BurstTnc() {
    done_ = true;
    if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
  }
  int Port() const { return port_; }

 private:
  std::vector<char> bytes_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

void Settle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QStringList args = app.arguments();
  QString only;
  const bool dark = args.size() > 1 && args[1] == QStringLiteral("--dark");
  if (dark) args.removeAt(1);
  QString limits;
  if (args.size() > 2 && args[1] == QStringLiteral("--alarms")) {
    limits = args[2];
    args.remove(1, 2);
  }
  QString elements;
  QString station;
  if (args.size() > 3 && args[1] == QStringLiteral("--orbit")) {
    elements = args[2];
    station = args[3];
    args.remove(1, 3);
  }
  bool live = false;
  if (args.size() > 1 && args[1] == QStringLiteral("--live")) {
    live = true;
    args.removeAt(1);
  }
  bool replay = false;
  if (args.size() > 1 && args[1] == QStringLiteral("--replay")) {
    replay = true;
    args.removeAt(1);
  }
  if (args.size() > 2 && args[1] == QStringLiteral("--only")) {
    only = args[2];
    args.remove(1, 2);  // the option and its value
  }
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: norvala-window-shots OUTPUT_FOLDER [LOG...]\n");
    return 2;
  }
  const QDir out(args[1]);
  QDir().mkpath(out.path());

  auto core = std::make_unique<norvala::DecoderCore>();
  const std::string folder = QApplication::applicationDirPath().toStdString();
  norvala::Form1 window(*core, norvala::DefaultConfSettings(folder), std::make_unique<norvala::QtLogFileDialog>());
  window.move(0, 0);
  window.show();
  // The user's choice, as made in the menu.
  if (dark) window.Ui().MnuColours[static_cast<std::size_t>(norvala::ColourChoice::Dark)]->trigger();
  Settle(300);
  const QStringList logs = args.mid(2);
  if (live && !logs.isEmpty()) {
    // The user picks channel 3, then the whole pass arrives at once; the
    // shots are taken once the frames have stopped and every part caught up.
    window.SelectChannel(3);
    BurstTnc tnc(logs.front());
    if (tnc.Port() == 0) {
      std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
      return 1;
    }
    window.Live()->ConnectTo(QStringLiteral("127.0.0.1"), QString::number(tnc.Port()));
    std::uint64_t frames = 0;
    for (int quiet = 0; quiet < 10;) {
      Settle(300);
      const std::uint64_t now = window.Live()->FramesDecoded();
      quiet = now == frames && now > 0 ? quiet + 1 : 0;
      frames = now;
    }
    int status = 0;
    for (const auto& [tab, name] : {std::pair{0, "live-eps"}, std::pair{3, "live-cam"}, std::pair{4, "live-adcs"}}) {
      window.Ui().SSTab1->SetCurrentIndex(tab);
      Settle(2500);  // the CAM picture renders at most every 2 s
      const QString file = out.filePath(QStringLiteral("window-%1.png").arg(QString::fromLatin1(name)));
      if (!SaveShot(window, file)) status = 1;
    }
    window.Live()->Disconnect();
    return status;
  }
  if (!limits.isEmpty()) {
    // The pass against limits it crosses: the boxes' marks and the chart's
    // lines on the EPS tab (the battery temperature), then the list.
    window.Alarms()->LoadFrom(limits);
    if (!window.Alarms()->HasLimits()) {
      std::fprintf(stderr, "%s\n", qPrintable(window.Alarms()->Problem()));
      return 1;
    }
    window.OpenFiles(logs);
    window.Ui().Check1->click();  // a line, whose axis follows the values
    window.SelectChannel(19);
    int status = 0;
    const QString suffix = dark ? QStringLiteral("-dark") : QString();
    for (const auto& [tab, name] : {std::pair{0, "alarms-eps"}, std::pair{6, "alarms-list"}}) {
      window.Ui().SSTab1->SetCurrentIndex(tab);
      Settle(300);
      const QString file = out.filePath(QStringLiteral("window-%1%2.png").arg(QString::fromLatin1(name), suffix));
      if (!SaveShot(window, file)) status = 1;
    }
    return status;
  }
  if (!elements.isEmpty()) {
    // The station and the elements as the user gives them, then the logs.
    const QString target = norvala::PathText(norvala::DefaultStationPath());
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::remove(target);
    if (!QFile::copy(station, target)) {
      std::fprintf(stderr, "cannot copy %s to %s\n", qPrintable(station), qPrintable(target));
      return 1;
    }
    norvala::OrbitTab& orbit = *window.Orbit();
    orbit.ReloadStation();
    if (!orbit.LoadElements(elements)) {
      std::fprintf(stderr, "%s\n", qPrintable(window.Ui().Label3->toolTip()));
      return 1;
    }
    window.OpenFiles(logs);
    const norvala::RecordStores& records = core->Records();
    const std::int64_t n = records.StoredCount(norvala::RecordKind::Eps);
    const auto first = n > 0 ? norvala::ParseTimeText(*records.UtcText(norvala::RecordKind::Eps, 1)) : std::nullopt;
    const auto last = n > 0 ? norvala::ParseTimeText(*records.UtcText(norvala::RecordKind::Eps, n)) : std::nullopt;
    if (!first || !last) {
      std::fprintf(stderr, "the logs have no EPS records with a time\n");
      return 1;
    }
    const double middle = (first->seconds + last->seconds) / 2;
    orbit.SetClock([middle] { return middle; });
    orbit.Tick();
    window.Ui().SSTab1->SetCurrentIndex(window.Ui().SSTab1->Count() - 1);
    Settle(300);
    const std::size_t shown = orbit.Scene().records.size();
    if (shown > 0) orbit.SelectRecord(shown / 2);
    Settle(300);
    const QString name = only.isEmpty() ? QStringLiteral("orbit") + (dark ? QStringLiteral("-dark") : QString()) : only;
    return SaveShot(window, out.filePath(QStringLiteral("window-%1.png").arg(name))) ? 0 : 1;
  }
  if (replay && !logs.isEmpty()) {
    window.SelectChannel(3);
    window.Live()->Replay(logs.front());
    norvala::ReplayWindow* controls = window.Live()->ReplayControls();
    if (controls == nullptr) {
      std::fprintf(stderr, "the replay did not start\n");
      return 1;
    }
    controls->move(window.frameGeometry().right() - controls->width(), window.frameGeometry().bottom() + 8);
    controls->SpeedBox()->setCurrentIndex(2);  // x100
    Settle(3000);
    controls->PlayButton()->click();
    Settle(500);
    int status = 0;
    for (const auto& [widget, name] : {std::pair<QWidget*, const char*>{&window, "window-replay"},
                                      std::pair<QWidget*, const char*>{controls, "replay-controls"}}) {
      const QString file = out.filePath(QStringLiteral("%1.png").arg(QString::fromLatin1(name)));
      if (!SaveShot(*widget, file)) status = 1;
    }
    window.Live()->Disconnect();
    return status;
  }
  if (!logs.isEmpty()) window.OpenFiles(logs);
  Settle(300);

  static const char* kNames[] = {"eps", "com-cdhs", "outputs", "cam", "adcs", "hexdump"};
  int status = 0;
  if (!only.isEmpty()) {
    const QString file = out.filePath(QStringLiteral("window-%1.png").arg(only));
    return SaveShot(window, file) ? 0 : 1;
  }
  const QString suffix = dark ? QStringLiteral("-dark") : QString();
  const auto save = [&status, &out, &suffix](QWidget& w, const char* name) {
    const QString file = out.filePath(QStringLiteral("window-%1%2.png").arg(QString::fromLatin1(name), suffix));
    if (!SaveShot(w, file)) status = 1;
  };
  for (int tab = 0; tab < static_cast<int>(std::size(kNames)); ++tab) {
    window.Ui().SSTab1->SetCurrentIndex(tab);
    Settle(200);
    save(window, kNames[tab]);
  }
  // The value chart as a line: "Batt A Temp" with "B" unticked.
  window.Ui().SSTab1->SetCurrentIndex(0);
  window.SelectChannel(19);
  window.Ui().Check1->click();
  Settle(200);
  if (!dark) save(window, "line-chart");

  // The same chart zoomed in twice on its middle third, then with "Batt A
  // Volt" laid over it on the right axis.
  norvala::ChartControl& chart = *window.Ui().MSChart1;
  const QRectF plot = chart.PlotRect();
  chart.ZoomToRect(QRectF(plot.left() + plot.width() / 3, plot.top() + plot.height() / 4, plot.width() / 3, plot.height() / 2).toRect());
  Settle(200);
  if (!dark) save(window, "chart-zoomed");
  chart.ResetZoom();
  window.OverlayChannel(16);
  Settle(200);
  save(window, "chart-overlay");
  window.Ui().Check1->click();
  window.SelectChannel(19);

  // The CAM tab with the cells no chunk wrote tinted, and the slot at full
  // size, twice as large, the pointer over a cell.
  window.Ui().SSTab1->SetCurrentIndex(3);
  window.ShowCoverage(true);
  Settle(200);
  save(window, "cam-coverage");
  window.ShowCoverage(false);
  if (dark) return status;
  window.OpenFullPicture();
  if (norvala::PictureWindow* full = window.FullPicture()) {
    full->move(0, 0);
    full->resize(760, 600);
    full->SetZoom(2);
    Settle(300);
    const QPointF at(300, 260);
    QMouseEvent move(QEvent::MouseMove, at, full->Canvas()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(full->Canvas(), &move);
    Settle(200);
    save(*full, "full-picture");
  }
  return status;
}
