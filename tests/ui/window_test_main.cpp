// Runs the window tests on Qt's offscreen platform, in a folder of their own
// (every render writes header.txt and new_image.fits to the working folder).

#include <gtest/gtest.h>

#include <QApplication>
#include <QStyleFactory>
#include <filesystem>

#include "support/kiss_log_builder.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests (CTest's discovery) needs no window system.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  norvala::test::TempDir config;
  // The user's settings (last folder, window geometry) of the tests only,
  // and their data (the kept orbit elements, recordings).
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path().string()));
  norvala::test::TempDir data;
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data.path().string()));
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  norvala::test::TempDir work;
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(work.path());
  const int status = RUN_ALL_TESTS();
  std::filesystem::current_path(before);
  return status;
}
