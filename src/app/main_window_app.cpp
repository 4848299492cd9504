// norvala-decoder: the window program. Creates the core and the main window,
// reads conf.ini from the program's folder, and decodes the log files named
// on the command line as one batch, as if picked in File > Open.

#include <QApplication>
#include <QStringList>
#include <QStyleFactory>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string_view>

#include "base/path_text.h"
#include "core/view/conf_ini.h"
#include "core/decode/decoder_core.h"
#include "norvala_version.h"  // made by CMake from the project's version
#include "ui/form1.h"
#include "ui/dialogs/log_file_dialog.h"

namespace {

constexpr char kHelp[] =
    "Usage: norvala-decoder [OPTION]... [LOG]...\n"
    "Open the Norvala-1 telemetry decoder window and decode the KISS logs given,\n"
    "as one batch in this order, as if picked in File > Open.\n"
    "\n"
    "Options:\n"
    "  -h, --help     print this help and exit\n"
    "      --version  print the version and exit\n"
    "\n"
    "Qt's own options, such as -platform NAME, are understood as well.\n"
    "At start-up the window reads conf.ini from the program's folder:\n"
    "SCREENSHOT=NO hides the \"S\" button, IMAGE_PATH=FOLDER/ sets where window\n"
    "snapshots go. Every picture render writes new_image.fits behind header.txt\n"
    "in the working folder.\n"
    "\n"
    "norvala-decode decodes the same logs without a window.\n";

}  // namespace

int main(int argc, char** argv) {
  // Answered before QApplication exists, so that they work without a display.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("norvala-decoder %s\n", norvala::kVersion);
      return 0;
    }
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("norvala-decoder"));
  // Lets Wayland desktops match the window to its desktop entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.norvala.Decoder"));
  // One look on every desktop: the value boxes' back colours need a style
  // that paints them from the palette.
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

  const std::string programFolder = QApplication::applicationDirPath().toStdString();
  norvala::LoadedConf conf = norvala::LoadConfIni(programFolder, norvala::DefaultConfSettings(programFolder));
  const std::string& confProblem = conf.status.error();
  // The window starts with the defaults; the reason goes to stderr and the status line.
  if (!conf.status.ok()) {
    std::fprintf(stderr, "norvala-decoder: conf.ini not read, defaults used: %s\n",
                 norvala::PrintablePath(confProblem).c_str());
  }

  auto core = std::make_unique<norvala::DecoderCore>();
  norvala::Form1 window(*core, std::move(conf.settings), std::make_unique<norvala::QtLogFileDialog>());
  if (!conf.status.ok()) window.ShowConfIniProblem(confProblem);
  window.RestoreGeometry();
  window.show();

  const QStringList logs = app.arguments().mid(1);
  if (!logs.isEmpty()) QTimer::singleShot(0, &window, [&window, logs] { window.OpenFiles(logs); });
  return app.exec();
}
