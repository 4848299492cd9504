// The Telemetry menu's payload files, written beside the log.

#include <QAction>
#include <QCheckBox>

#include "ui/list_models.h"
#include "window_test_support.h"

namespace norvala::test {
namespace {

TEST_F(WindowTest, PayloadMenuItemsWriteBesideTheLogByteForByte) {
  const QString log = Log("pass1.kss", TinyPass());
  OpenPicked({log});
  const auto hex = dir_ / "pass1.hex";

  ui().MnuWritePayloadFileTime->trigger();
  EXPECT_EQ(ReadFile(hex), std::string("\t\xE4X: AB FF 01 \r\n15-Nov-2014 10:23:45.67 UTC: \r\n"));
  // The plain form replaces the file of the same name.
  ui().MnuWritePayloadFile->trigger();
  EXPECT_EQ(ReadFile(hex), "AB FF 01 \r\n\r\n");
  // Success says nothing; the log itself is untouched.
  EXPECT_EQ(ui().Label3->text(), "done ...");
  const Bytes logBytes = TinyPass().bytes();
  EXPECT_EQ(ReadFile(dir_ / "pass1.kss"), std::string(logBytes.begin(), logBytes.end()));

  // A filtered List6 leaves every frame in the file.
  ui().Check2->setChecked(true);
  ui().Text6->setText("AB");
  ASSERT_EQ(ui().List6Model->rowCount(), 1);
  ui().MnuWritePayloadFile->trigger();
  EXPECT_EQ(ReadFile(hex), "AB FF 01 \r\n\r\n");
}

TEST_F(WindowTest, PayloadFileNamesAndFailures) {
  std::filesystem::create_directories(dir_ / "kss");
  std::filesystem::create_directories(dir_ / "hex");
  std::filesystem::create_directories(dir_ / "logs" / "kss");
  struct Case {
    std::string log;       // under dir_
    std::string expected;  // under dir_; empty: nothing is written
    std::string status;    // Label3 after both items; the rest after ": "
  };
  const std::string d = dir_.path().string();
  const Case cases[] = {
      {"kss/pass1.kss", "hex/pass1.hex", "done ..."},
      {"PASS2.KSS", "PASS2.KSS.hex", "done ..."},
      {"logs/kss/pass3.kss", "", "Cannot write the payload file " + d + "/logs/hex/pass3.hex: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    const QString log = Log(c.log, TinyPass());
    OpenPicked({log});
    ui().MnuWritePayloadFile->trigger();
    ui().MnuWritePayloadFileTime->trigger();
    EXPECT_EQ(ui().Label3->text().toStdString(), c.status);
    if (!c.expected.empty()) {
      EXPECT_EQ(ReadFile(dir_ / c.expected).substr(0, 5), "\t\xE4X: ");
    }
    // The log is never overwritten, and no stray file is left anywhere.
    EXPECT_EQ(ReadFile(dir_ / c.log).size(), TinyPass().bytes().size());
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "logs" / "hex"));
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 5u);  // three logs, two payload files
}

TEST_F(WindowTest, PayloadBeforeAnyLogWritesNothing) {
  ui().MnuWritePayloadFile->trigger();
  EXPECT_EQ(ui().Label3->text(), "No payload file written: no log has been decoded yet");
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

}  // namespace
}  // namespace norvala::test
