// The window (offscreen) following a live session: a local server sends a
// generated log's frames through a socket on 127.0.0.1, paced at a given
// rate or as fast as it goes; measured are the frames per second the window
// decodes and the event loop's latency (how late a 10 ms timer fires).
// Usage: live_window_bench [FRAMES_PER_SECOND=10000] [SECONDS=5]

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QStyleFactory>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "support/cancelling_dialog.h"
#include "support/mixed_log.h"
#include "support/fake_tnc.h"
#include "support/kiss_log_builder.h"
#include "support/run_command.h"
#include "ui/form1.h"
#include "ui/live_session.h"

namespace {

using Clock = std::chrono::steady_clock;

// Sends frames paced to `rate` data frames a second (0: as fast as it goes).
class PacedServer {
 public:
  PacedServer(std::vector<norvala::test::Bytes> frames, double rate) : frames_(std::move(frames)), rate_(rate) {
    listener_ = norvala::test::ListenOnLoopback(&port_, 1);
    thread_ = std::thread([this] { Serve(); });
  }
  ~PacedServer() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  int port() const { return port_; }

 private:
  void Serve() {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) return;
    const int c = ::accept(listener_, nullptr, nullptr);
    const auto start = Clock::now();
    std::size_t sentData = 0;
    std::vector<std::uint8_t> chunk;
    for (std::size_t i = 0; i < frames_.size() && !stop_;) {
      // The frames due by now, in one send.
      const double due = rate_ > 0 ? std::chrono::duration<double>(Clock::now() - start).count() * rate_ : 1e18;
      chunk.clear();
      while (i < frames_.size() && (static_cast<double>(sentData) < due) && chunk.size() < (1u << 20)) {
        chunk.insert(chunk.end(), frames_[i].begin(), frames_[i].end());
        if (frames_[i][1] != 9) ++sentData;
        ++i;
      }
      for (std::size_t done = 0; done < chunk.size();) {
        const ssize_t w = ::send(c, chunk.data() + done, chunk.size() - done, MSG_NOSIGNAL);
        if (w <= 0) return;
        done += static_cast<std::size_t>(w);
      }
      if (rate_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::close(c);
  }

  std::vector<norvala::test::Bytes> frames_;
  double rate_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  const double rate = argc > 1 ? std::atof(argv[1]) : 10000;
  const double seconds = argc > 2 ? std::atof(argv[2]) : 5;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  norvala::test::TempDir dir;
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString((dir / "data").string()));
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  std::filesystem::current_path(dir.path());

  // Enough frames for the run: about 130 bytes a data frame in the mixed log.
  const double wanted = rate > 0 ? rate * seconds : 300000;
  norvala::test::WriteMixedLog(dir / "mixed.kss", static_cast<std::uint64_t>(wanted * 140));
  auto frames = norvala::test::SplitFrames(
      [&] {
        const std::string s = norvala::test::ReadFile(dir / "mixed.kss");
        return norvala::test::Bytes(s.begin(), s.end());
      }());
  std::size_t data = 0;
  std::size_t keep = 0;
  while (keep < frames.size() && static_cast<double>(data) < wanted) data += frames[keep++][1] != 9 ? 1 : 0;
  frames.resize(keep);

  norvala::DecoderCore core;
  norvala::Form1 window(core, norvala::ConfSettings{dir.path().string() + "/", true}, std::make_unique<norvala::test::CancellingDialog>(),
                        [](QWidget*, const QString&) {});
  window.show();
  window.SelectChannel(3);
  PacedServer server(frames, rate);

  // Event loop latency: how late a 10 ms timer fires.
  std::vector<double> lateness;
  QElapsedTimer tick;
  QTimer probe;
  probe.setInterval(10);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (tick.isValid()) lateness.push_back(std::max(0.0, static_cast<double>(tick.nsecsElapsed()) / 1e6 - 10));
    tick.restart();
  });
  probe.start();
  const auto start = Clock::now();
  window.Live()->ConnectTo(QStringLiteral("127.0.0.1"), QString::number(server.port()));
  while (window.Live()->FramesDecoded() < data &&
         std::chrono::duration<double>(Clock::now() - start).count() < seconds * 4 + 30) {
    app.processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  window.Live()->Disconnect();
  std::sort(lateness.begin(), lateness.end());
  const double p99 = lateness.empty() ? 0 : lateness[lateness.size() * 99 / 100];
  const double worst = lateness.empty() ? 0 : lateness.back();
  std::printf("sent %zu data frames %s; window decoded %llu in %.2f s: %.0f frames/s\n", data,
              rate > 0 ? ("at " + std::to_string(static_cast<int>(rate)) + " frames/s").c_str() : "as fast as it goes",
              static_cast<unsigned long long>(window.Live()->FramesDecoded()), elapsed,
              static_cast<double>(window.Live()->FramesDecoded()) / elapsed);
  std::printf("event loop latency: p99 %.1f ms, worst %.1f ms (%zu probes)\n", p99, worst, lateness.size());
  // The machine's load: on a busy machine every figure here is worse.
  double load[1] = {0};
  if (::getloadavg(load, 1) == 1) std::printf("load average during the run: %.1f\n", load[0]);
  return window.Live()->FramesDecoded() >= data ? 0 : 1;
}
