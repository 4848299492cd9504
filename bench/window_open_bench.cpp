// Opening a generated log in the window (offscreen) against decoding the
// same log headless as norvala-decode does, and how quickly the HexDump
// list scrolls to its end afterwards.
// Usage: window_open_bench [MEGABYTES=50] [RUNS=3]

#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <QStyleFactory>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <vector>

#include "core/out/batch_json.h"
#include "support/cancelling_dialog.h"
#include "support/mixed_log.h"
#include "support/kiss_log_builder.h"
#include "ui/form1.h"
#include "ui/window_widgets.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Sorts its own copy and takes the upper of the two middle values for an even count (four values
// give index 2); every caller passes at least one value because runs is at least 1.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The process's resident memory (Linux), in MB.
double ResidentMegabytes() {
  // The second field of statm is the resident page count; a failed open or read leaves it 0, so
  // the result is 0 MB.
  long pages = 0;
  long resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  // Pages times page size, in MiB: 25600 pages of 4096 bytes give 100.0.
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// Discards what norvala-decode would print.
struct NullBuffer : std::streambuf {
  // Returning the character rather than EOF reports every write as done, so the stream never
  // enters a failed state.
  int overflow(int c) override { return c; }
};

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 50;
  // A RUNS of 0, a negative number or text still gives one run.
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  // Only an unset platform is replaced, so one chosen in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

  norvala::test::TempDir dir;
  const std::filesystem::path log = dir / "bench.kss";
  // The requested size is megabytes times 2^20; the size printed is the one WriteMixedLog returns.
  const std::uint64_t size = norvala::test::WriteMixedLog(log, megabytes << 20);
  // Every render writes header.txt and new_image.fits here.
  std::filesystem::current_path(dir.path());
  std::printf("log: %.1f MB generated\n", static_cast<double>(size) / (1 << 20));

  std::vector<double> headless;
  std::vector<double> window;
  std::vector<double> scroll;
  std::size_t frames = 0;
  for (int run = 0; run < runs; ++run) {
    {
      // Each timed part gets its own core, destroyed at the end of its block, so neither part nor
      // run starts with frames left by another.
      auto core = std::make_unique<norvala::DecoderCore>();
      NullBuffer nb;
      std::ostream out(&nb);
      const auto t = Clock::now();
      // The headless time covers the batch decode and the summary, which is written into the
      // discarding stream.
      const auto files = norvala::RunBatch(*core, {log.string()});
      norvala::WriteBatchSummary(*core, files, out);
      headless.push_back(Seconds(t));
    }
    {
      auto core = std::make_unique<norvala::DecoderCore>();
      norvala::Form1 w(*core, norvala::DefaultConfSettings(dir.path().string()), std::make_unique<norvala::test::CancellingDialog>(),
                       [](QWidget*, const QString&) {});
      // The window is shown and its pending events handled before the clock starts, so window
      // setup is not counted in the open time.
      w.show();
      QCoreApplication::processEvents();
      const auto t = Clock::now();
      w.OpenFiles({QString::fromStdString(log.string())});
      // The open time runs from OpenFiles through the event pass that follows it.
      QCoreApplication::processEvents();
      window.push_back(Seconds(t));
      frames = core->HexDumpCount();

      // The HexDump list: to the end and drawn.
      w.Ui().SSTab1->SetCurrentIndex(5);
      // Lets the tab switch take effect before the scroll timing starts.
      QCoreApplication::processEvents();
      const auto s = Clock::now();
      w.Ui().List6->scrollToBottom();
      // Grabbing the viewport makes it paint, so the scroll time includes drawing the rows at each
      // end.
      w.Ui().List6->viewport()->grab();
      w.Ui().List6->scrollToTop();
      w.Ui().List6->viewport()->grab();
      scroll.push_back(Seconds(s));
    }
    std::printf("run %d: headless %.3f s, window %.3f s\n", run + 1, headless.back(), window.back());
  }
  const double h = Median(headless);
  const double wnd = Median(window);
  std::printf("frames in List6: %zu\n", frames);
  std::printf("median headless decode (RunBatch + summary): %.3f s\n", h);
  std::printf("median window open (File > Open to done, render included): %.3f s\n", wnd);
  // With a median window of 1.20 s and headless of 1.00 s this prints 1.20 and 20 %.
  std::printf("window / headless: %.2f (window adds %.0f %%)\n", wnd / h, (wnd / h - 1) * 100);
  std::printf("List6 to the end and back, drawn: %.1f ms\n", Median(scroll) * 1000);

  // The same log opened three times in one window: each opening lists the
  // frames again (as specified), and should add no more than those rows:
  // what the lists hold grows, and the rest of the process stays.
  {
    auto core = std::make_unique<norvala::DecoderCore>();
    norvala::Form1 w(*core, norvala::DefaultConfSettings(dir.path().string()), std::make_unique<norvala::test::CancellingDialog>(),
                     [](QWidget*, const QString&) {});
    w.show();
    QCoreApplication::processEvents();
    // The baselines are taken after the window is shown but before the first open, so open 1
    // reports the whole cost of the first listing.
    double lastRss = ResidentMegabytes();
    auto lastLists = core->ListBytes();
    // Differences in MiB, taken as doubles so that a shrink shows as a negative number.
    const auto mb = [](std::uint64_t a, std::uint64_t b) { return (static_cast<double>(a) - static_cast<double>(b)) / (1 << 20); };
    for (int open = 1; open <= 3; ++open) {
      w.OpenFiles({QString::fromStdString(log.string())});
      QCoreApplication::processEvents();
      const auto lists = core->ListBytes();
      const double rss = ResidentMegabytes();
      // What is left after the rows is the resident growth minus the lists' growth: +30 MB
      // resident with +28 MB of rows prints +2.0.
      const double rows = mb(lists.Total(), lastLists.Total());
      std::printf(
          "open %d: resident %.0f MB (+%.1f MB); the lists' rows +%.1f MB (entries %.1f, payloads %.1f, times %.1f, "
          "outputs %.1f, hex dump %.1f); beyond the rows %+.1f MB\n",
          open, rss, rss - lastRss, rows, mb(lists.entries, lastLists.entries), mb(lists.payloads, lastLists.payloads),
          mb(lists.times, lastLists.times), mb(lists.outputs, lastLists.outputs), mb(lists.hexDump, lastLists.hexDump),
          rss - lastRss - rows);
      lastRss = rss;
      lastLists = lists;
    }
  }
  // Moves the working directory out of dir before dir goes out of scope at return.
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  return 0;
}
