// The hostile files of the command-line tests, opened as one batch in the
// window: the batch runs to "done ...", decodes every readable log, shows no
// message box, and leaves every file as it was.

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cerrno>
#include <fstream>
#include <random>

#include "kiss_reference.h"
#include "support/files.h"
#include "window_test_support.h"

namespace norvala::test {
namespace {

namespace fs = std::filesystem;

std::size_t ReferenceFrames(const Bytes& log) {
  std::array<std::uint8_t, 512> buffer{};
  return reference::Decode(log.data(), log.size(), "", buffer).frames.size();
}

using HostileWindow = WindowTest;

TEST_F(HostileWindow, BatchOfHostileFilesShowsNoMessageAndLosesNothing) {
  Bytes noise(1 << 16);
  std::mt19937 rng(6);
  for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
  Bytes truncated = KissLogBuilder().Frame(EpsFrame()).bytes();
  truncated.resize(truncated.size() + 40, 0x33);  // a second frame, never closed
  truncated[truncated.size() - 40] = 0xC0;
  const Bytes longFrames = KissLogBuilder().Frame(FrameBytes(40000)).Frame(FrameBytes(100000).Set(1, 9)).bytes();
  const Bytes good = KissLogBuilder().Utc("15-Nov-2014 10:23:45.67").Frame(EpsFrame()).Frame(CdhsFrame()).bytes();

  fs::create_directory(dir_ / "folder.kss");
  const auto write = [&](const std::string& name, const Bytes& bytes) {
    std::ofstream(dir_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                        static_cast<std::streamsize>(bytes.size()));
    return Q(dir_ / name);
  };
  const QString locked = write("locked.kss", good);
  ::chmod((dir_ / "locked.kss").c_str(), 0);
  ::chmod(dir_.path().c_str(), 0755);
  const QStringList batch{Q(dir_ / "missing.kss"), Q(dir_ / "folder.kss"), locked,
                          write("empty.kss", {}), write("noise.kss", noise), write("fends.kss", Bytes(4096, 0xC0)),
                          write("truncated.kss", truncated), write("long.kss", longFrames), write("good.kss", good)};
  const std::size_t readableFrames = ReferenceFrames(noise) + 1 + 1 + 2;
  const auto before = FileStates(dir_.path());

  // Only root reads a file of mode 0; for the batch this thread's file
  // accesses are those of `nobody`, as a user's would be.
  const bool root = ::geteuid() == 0;
  if (root) ::setfsuid(65534);
  const int probe = ::open((dir_ / "locked.kss").c_str(), O_RDONLY);
  const bool denied = probe < 0 && errno == EACCES;
  if (probe >= 0) ::close(probe);
  OpenPicked(batch);
  if (root) ::setfsuid(0);
  ASSERT_TRUE(denied) << "locked.kss could be read: the case tests nothing";

  EXPECT_TRUE(messages_.isEmpty()) << messages_.join("; ").toStdString();
  EXPECT_EQ(ui().Label3->text(), "done ...");
  EXPECT_EQ(core_->HexDumpCount(), readableFrames);
  EXPECT_EQ(ui().Label13->text(), QString::number(readableFrames));
  EXPECT_EQ(core_->Records().EpsCount, 2);  // truncated.kss and good.kss; not locked.kss
  EXPECT_EQ(core_->Records().CdhsCount, 1);
  EXPECT_EQ(ui().Text2->text(), "2");  // the last file's frames
  EXPECT_TRUE(FileStates(dir_.path()) == before) << "a file of the batch changed";
}

// The payload file and the snapshot aimed at a folder the user may not
// write: the status line names the path and the reason, no message box
// opens, the earlier payload file and picture stay as they were, no
// temporary file is left, and the converter is not started.
TEST_F(HostileWindow, PayloadAndSnapshotIntoAFolderThatRefusesWriting) {
  const bool root = ::geteuid() == 0;
  int started = 0;
  w().SetProgramStarter([&](const std::vector<std::string>&) { return ++started > 0; });
  OpenPicked({Log("pass.kss", KissLogBuilder().Utc("15-Nov-2014 10:23:45.67").Frame(EpsFrame()))});
  std::ofstream(dir_ / "pass.hex") << "an earlier payload file\r\n";
  std::ofstream(dir_ / "norvala_pass.bmp") << "an earlier picture";
  ::chmod(dir_.path().c_str(), 0555);
  const auto before = FileStates(dir_.path());
  const std::string d = dir_.path().string();

  // As `nobody` when this runs as root, whom the folder's mode would not stop.
  if (root) ::setfsuid(65534);
  const int probe = ::open((dir_ / "probe").c_str(), O_WRONLY | O_CREAT, 0644);
  const bool refused = probe < 0 && errno == EACCES;
  if (probe >= 0) ::close(probe);
  ui().MnuWritePayloadFile->trigger();
  const QString payloadStatus = ui().Label3->text();
  ui().MnuWritePayloadFileTime->trigger();
  const QString payloadTimeStatus = ui().Label3->text();
  ui().Command2->click();
  const QString snapshotStatus = ui().Label3->text();
  if (root) ::setfsuid(0);
  ::chmod(dir_.path().c_str(), 0755);
  ASSERT_TRUE(refused) << "the folder took a new file: the case tests nothing";

  const std::string denied = ": Permission denied";
  EXPECT_TRUE(payloadStatus.toStdString().starts_with("Cannot write the payload file " + d + "/pass.hex")) << payloadStatus.toStdString();
  EXPECT_TRUE(payloadStatus.toStdString().ends_with(denied)) << payloadStatus.toStdString();
  EXPECT_EQ(payloadTimeStatus, payloadStatus);
  EXPECT_TRUE(snapshotStatus.toStdString().starts_with("Snapshot not saved: cannot write " + d + "/norvala_pass.bmp")) << snapshotStatus.toStdString();
  EXPECT_TRUE(snapshotStatus.toStdString().ends_with(denied)) << snapshotStatus.toStdString();
  EXPECT_EQ(started, 0);
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join("; ").toStdString();
  EXPECT_TRUE(FileStates(dir_.path()) == before) << "a file changed, vanished or was left behind";
}

// Names that are no UTF-8 reach the window as text with U+FFFD in them; it
// opens them by their bytes, from the dialog and from its command line alike.
TEST_F(HostileWindow, NamesThatAreNoUtf8OpenByTheirBytes) {
  fs::create_directory(dir_ / "d\xFCr");
  const fs::path log = dir_ / "d\xFCr" / "pass_\xE9.kss";
  KissLogBuilder().Utc("15-Nov-2014 10:23:45.67").Frame(EpsFrame()).WriteTo(log);
  const QString shown = QFile::decodeName(QByteArray::fromStdString(log.string()));
  ASSERT_TRUE(shown.contains(QChar::ReplacementCharacter)) << "the name reached the window whole: the case tests nothing";

  OpenPicked({shown});
  EXPECT_EQ(core_->CurrentLogPath(), log.string());
  EXPECT_EQ(core_->HexDumpCount(), 1u);
  EXPECT_EQ(core_->Records().EpsCount, 1);

  w().OpenFiles({shown});
  EXPECT_EQ(core_->CurrentLogPath(), log.string());
  EXPECT_EQ(core_->HexDumpCount(), 1u);
  EXPECT_EQ(w().Ui().Label3->text(), "done ...");
}

}  // namespace
}  // namespace norvala::test
