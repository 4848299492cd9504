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
#include <functional>
#include <random>

#include "core/view/conf_ini.h"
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
  // As `nobody` the export's header.txt in the tests' working folder is out
  // of reach too, which the status line adds after "done ...".
  EXPECT_TRUE(ui().Label3->text().startsWith("done ...")) << ui().Label3->text().toStdString();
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

// conf.ini at start-up and header.txt at the batch's export, each a file the
// window cannot read: the status line names the file and the reason, and
// the window goes on (defaults, an export without header).
TEST_F(HostileWindow, UnreadableConfIniAndHeaderAreShownInTheStatusLine) {
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* reason;
    bool asNobody = false;  // read with `nobody`'s rights, whom the mode stops
  };
  const auto locked = [](const fs::path& p) {
    std::ofstream(p) << "SCREENSHOT=NO\n";
    ::chmod(p.c_str(), 0);
  };
  std::vector<Case> cases;
  for (const auto& f : test::SpecialFiles()) cases.push_back({f.name, f.make, f.reason});
  cases.push_back({"a file of mode 0", locked, "Permission denied", root});
  ::chmod(dir_.path().c_str(), 0755);
  const QString log = Log("pass.kss", KissLogBuilder().Utc("15-Nov-2014 10:23:45.67").Frame(EpsFrame()).Frame(CamFrame(2, 0)));
  const fs::path header = fs::current_path() / "header.txt";
  const fs::path exported = fs::current_path() / "new_image.fits";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path program = dir_ / "program";
    fs::create_directory(program);
    c.make(program / "conf.ini");
    if (c.asNobody) ::setfsuid(65534);
    const LoadedConf loaded = LoadConfIni(program.string(), DefaultConfSettings(program.string()));
    if (c.asNobody) ::setfsuid(0);
    const ConfSettings& settings = loaded.settings;
    const std::string& problem = loaded.status.error();
    EXPECT_TRUE(settings.screenshotVisible);
    w().ShowConfIniProblem(problem);
    EXPECT_EQ(ui().Label3->text().toStdString(),
              "conf.ini not read, defaults used: " + (program / "conf.ini").string() + ": " + c.reason);
    // Not through a link: that would change /dev/zero.
    if (!fs::is_symlink(program / "conf.ini")) fs::permissions(program / "conf.ini", fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(program);

    fs::remove(header);  // each render makes one when there is none
    c.make(header);
    if (c.asNobody) ::setfsuid(65534);
    OpenPicked({log});
    if (c.asNobody) ::setfsuid(0);
    EXPECT_EQ(ui().Label3->text().toStdString(),
              std::string("done ... header.txt not read (") + c.reason + "): export without header");
    EXPECT_EQ(core_->Records().EpsCount, 1);
    if (!c.asNobody) {
      EXPECT_EQ(fs::file_size(exported), kExportCellBytes);
    }
    if (!fs::is_symlink(header)) fs::permissions(header, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(header);
    fs::remove(exported);
  }
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join("; ").toStdString();

  // A readable header.txt: the batch ends as it always did.
  std::ofstream(header) << "HEADER";
  OpenPicked({log});
  EXPECT_EQ(ui().Label3->text(), "done ...");
  fs::remove(header);
  fs::remove(exported);
}

}  // namespace
}  // namespace norvala::test
