// norvala-window-shots: opens the window on log files as the command line
// does, waits for the batch, and saves a PNG of the window for each tab.
// Used by docs/make-screenshots.sh under Xvfb; not installed.
// Usage: norvala-window-shots OUTPUT_FOLDER LOG...

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>
#include <cstdio>
#include <memory>

#include <QCheckBox>

#include "ui/form1.h"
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

void Settle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  const QStringList args = app.arguments();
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
  Settle(300);
  const QStringList logs = args.mid(2);
  if (!logs.isEmpty()) window.OpenFiles(logs);
  Settle(300);

  static const char* kNames[] = {"eps", "com-cdhs", "outputs", "cam", "adcs", "hexdump"};
  int status = 0;
  for (int tab = 0; tab < window.SSTab1()->Count(); ++tab) {
    window.SSTab1()->SetCurrentIndex(tab);
    Settle(200);
    const QString file = out.filePath(QStringLiteral("window-%1.png").arg(QString::fromLatin1(kNames[tab])));
    if (!Shot(window).save(file)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
      status = 1;
    } else {
      std::printf("%s\n", qPrintable(file));
    }
  }
  // The value chart as a line: "Batt A Temp" with "B" unticked.
  window.SSTab1()->SetCurrentIndex(0);
  window.SelectChannel(19);
  window.Check1()->click();
  Settle(200);
  const QString line = out.filePath(QStringLiteral("window-line-chart.png"));
  if (!Shot(window).save(line)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(line));
    status = 1;
  } else {
    std::printf("%s\n", qPrintable(line));
  }
  return status;
}
