// norvala-decoder: the window program. Creates the core and the main window,
// reads conf.ini from the program's folder, and decodes the log files named
// on the command line as one batch, as if picked in File > Open.

#include <QApplication>
#include <QStringList>
#include <QStyleFactory>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "base/path_text.h"

#include "core/decoder_core.h"
#include "core/conf_ini.h"
#include "ui/form1.h"
#include "ui/log_file_dialog.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("norvala-decoder"));
  // One look on every desktop: the value boxes' back colours need a style
  // that paints them from the palette.
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

  const std::string programFolder = QApplication::applicationDirPath().toStdString();
  std::string confProblem;
  norvala::ConfSettings settings =
      norvala::LoadConfIni(programFolder, norvala::DefaultConfSettings(programFolder), &confProblem);
  // The window starts with the defaults; the reason goes where a start-up problem is looked for.
  if (!confProblem.empty()) {
    std::fprintf(stderr, "norvala-decoder: conf.ini not read, defaults used: %s\n",
                 norvala::PrintablePath(confProblem).c_str());
  }

  auto core = std::make_unique<norvala::DecoderCore>();
  norvala::Form1 window(*core, std::move(settings), std::make_unique<norvala::QtLogFileDialog>());
  window.show();

  const QStringList logs = app.arguments().mid(1);
  if (!logs.isEmpty()) QTimer::singleShot(0, &window, [&window, logs] { window.OpenFiles(logs); });
  return app.exec();
}
