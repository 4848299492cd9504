// The HexDump filter, the Telemetry menu's payload files and the "S" button,
// driven through the window on the offscreen platform.

#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QListView>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <fstream>
#include <iterator>

#include "core/conf_ini.h"
#include "ui/list_models.h"
#include "window_test_support.h"

namespace norvala::test {
namespace {

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

QStringList List6Lines(Form1& w) {
  QStringList lines;
  for (int row = 0; row < w.List6Model()->rowCount(); ++row) lines << w.List6Model()->index(row).data().toString();
  return lines;
}

// A pass with frames of every tag, some of whose dumps hold the hex digit C.
KissLogBuilder MixedPass() {
  KissLogBuilder log;
  log.Utc("15-Nov-2014 10:23:45.67")
      .Frame(EpsWithRaw(0x0C0C))  // listed as COM
      .Frame(TlmFrame())
      .Frame(ComFrame())
      .Frame(AdcsAFrame())
      .Frame(CdhsFrame())
      .Frame(FrameBytes::Data(24).Put(18, {0xCC, 0x0C, 0x4F}))  // UNK, "CC 0C 4F "
      .Frame(FrameBytes::Data(17))                               // UNK, empty dump
      .Frame(CamFrame(1, 0));
  return log;
}

// --- HexDump filter ----------------------------------------------------------

class HexDumpFilterTest : public WindowTest {
 protected:
  void SetUp() override {
    OpenPicked({Log("pass.kss", MixedPass())});
    all_ = List6Lines(w());
    ASSERT_EQ(all_.size(), 8);
  }
  // The lines of the unfiltered list that contain every one of `texts`.
  QStringList Containing(std::initializer_list<QString> texts) const {
    QStringList out;
    for (const QString& line : all_) {
      bool keep = true;
      for (const QString& t : texts) keep = keep && line.contains(t, Qt::CaseSensitive);
      if (keep) out << line;
    }
    return out;
  }
  QStringList all_;
};

TEST_F(HexDumpFilterTest, TypingNarrowsKeyByKeyAndDeletingBringsNothingBack) {
  w().Check2()->setChecked(true);
  // Each step is checked against a plain search of the unfiltered lines.
  const QStringList afterC = Containing({"C"});
  const QStringList afterCom = Containing({"COM"});
  ASSERT_LT(afterCom.size(), afterC.size());
  ASSERT_LT(afterC.size(), all_.size());
  ASSERT_GE(afterCom.size(), 2);
  const struct {
    char key;
    QStringList expected;
  } steps[] = {{'C', afterC}, {'O', Containing({"CO"})}, {'M', afterCom}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.key);
    QTest::keyClick(w().Text6(), step.key);
    EXPECT_EQ(List6Lines(w()), step.expected);
    EXPECT_EQ(w().Label13()->text(), QString::number(step.expected.size()));
  }
  EXPECT_EQ(w().Text6()->text(), "COM");
  for (const QString& line : List6Lines(w())) EXPECT_TRUE(line.startsWith("COM|")) << line.toStdString();

  for (int i = 0; i < 3; ++i) {
    QTest::keyClick(w().Text6(), Qt::Key_Backspace);
    EXPECT_EQ(List6Lines(w()), afterCom);
    EXPECT_EQ(w().Label13()->text(), QString::number(afterCom.size()));
  }
  EXPECT_TRUE(w().Text6()->text().isEmpty());
  // Unticking brings nothing back either.
  w().Check2()->setChecked(false);
  QTest::keyClick(w().Text6(), 'x');
  EXPECT_EQ(List6Lines(w()), afterCom);

  // The filter never touched List4 and List5.
  EXPECT_EQ(core_->FrameCount(), 8u);
}

TEST_F(HexDumpFilterTest, UntickedTypingChangesNothingButTheCountStays) {
  w().Label13()->clear();
  QTest::keyClicks(w().Text6(), "TLM");
  EXPECT_EQ(List6Lines(w()), all_);
  EXPECT_EQ(w().Label13()->text(), "8");
  // Ticking does not filter by itself; the next change does.
  w().Check2()->setChecked(true);
  EXPECT_EQ(List6Lines(w()).size(), 8);
  QTest::keyClick(w().Text6(), Qt::Key_Backspace);
  EXPECT_EQ(List6Lines(w()), Containing({"TL"}));
  EXPECT_EQ(w().Label13()->text(), "1");
}

TEST_F(HexDumpFilterTest, TextsNoLineHoldsEmptyTheList) {
  const QString texts[] = {
      "com",                            // the lines are upper case
      QString::fromUtf8("COM\u20AC"),   // a character outside Latin-1
      QString::fromLatin1("C\xC9"),     // a Latin-1 character above 127
  };
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    OpenPicked({Q(dir_ / "pass.kss")});
    ASSERT_EQ(w().Label13()->text(), "8");
    w().Check2()->setChecked(true);
    w().Text6()->setText(text);
    EXPECT_EQ(w().List6Model()->rowCount(), 0);
    EXPECT_EQ(w().Label13()->text(), "0");
  }
  // A character with no single-byte form is no "?" in disguise.
  EXPECT_EQ(HexDumpFilterText(QString::fromUtf8("C\u20AC?")), std::string("C\0?", 3));
  EXPECT_EQ(HexDumpFilterText(QString::fromLatin1("\xC9")), "\xC9");
}

TEST_F(HexDumpFilterTest, NextOpenFillsTheListAfresh) {
  w().Check2()->setChecked(true);
  QTest::keyClicks(w().Text6(), "TLM");
  ASSERT_EQ(w().List6Model()->rowCount(), 1);
  OpenPicked({Q(dir_ / "pass.kss")});
  EXPECT_TRUE(w().Text6()->text().isEmpty());
  EXPECT_FALSE(w().Check2()->isChecked());
  EXPECT_EQ(List6Lines(w()), all_);
  EXPECT_EQ(w().Label13()->text(), "8");
}

// --- Payload files -----------------------------------------------------------

// Two frames: one whose time text holds a byte above 127 and whose dump ends
// in FF, one with an empty dump.
KissLogBuilder TinyPass() {
  KissLogBuilder log;
  log.Timestamp(std::string("\xE4X"))
      .Frame(FrameBytes::Data(21).Put(18, {0xAB, 0xFF, 0x01}))
      .Utc("15-Nov-2014 10:23:45.67")
      .Frame(FrameBytes::Data(17));
  return log;
}

TEST_F(WindowTest, PayloadMenuItemsWriteBesideTheLogByteForByte) {
  const QString log = Log("pass1.kss", TinyPass());
  OpenPicked({log});
  const auto hex = dir_ / "pass1.hex";

  w().MnuWritePayloadFileTime()->trigger();
  EXPECT_EQ(ReadBytes(hex), std::string("\t\xE4X: AB FF 01 \r\n15-Nov-2014 10:23:45.67 UTC: \r\n"));
  // The plain form replaces the file of the same name.
  w().MnuWritePayloadFile()->trigger();
  EXPECT_EQ(ReadBytes(hex), "AB FF 01 \r\n\r\n");
  // Success says nothing; the log itself is untouched.
  EXPECT_EQ(w().Label3()->text(), "done ...");
  const Bytes logBytes = TinyPass().bytes();
  EXPECT_EQ(ReadBytes(dir_ / "pass1.kss"), std::string(logBytes.begin(), logBytes.end()));

  // A filtered List6 leaves every frame in the file.
  w().Check2()->setChecked(true);
  w().Text6()->setText("AB");
  ASSERT_EQ(w().List6Model()->rowCount(), 1);
  w().MnuWritePayloadFile()->trigger();
  EXPECT_EQ(ReadBytes(hex), "AB FF 01 \r\n\r\n");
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
    w().MnuWritePayloadFile()->trigger();
    w().MnuWritePayloadFileTime()->trigger();
    EXPECT_EQ(w().Label3()->text().toStdString(), c.status);
    if (!c.expected.empty()) {
      EXPECT_EQ(ReadBytes(dir_ / c.expected).substr(0, 5), "\t\xE4X: ");
    }
    // The log is never overwritten, and no stray file is left anywhere.
    EXPECT_EQ(ReadBytes(dir_ / c.log).size(), TinyPass().bytes().size());
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "logs" / "hex"));
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 5u);  // three logs, two payload files
}

TEST_F(WindowTest, PayloadBeforeAnyLogWritesNothing) {
  w().MnuWritePayloadFile()->trigger();
  EXPECT_EQ(w().Label3()->text(), "No payload file written: no log has been decoded yet");
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

// --- Snapshot ----------------------------------------------------------------

class SnapshotTest : public WindowTest {
 protected:
  SnapshotTest() {
    w().SetProgramStarter([this](const std::vector<std::string>& argv) {
      started_.push_back(argv);
      return true;
    });
  }
  std::vector<std::vector<std::string>> started_;
};

// Whether the picture is the client area: its size, a value box's white
// inside, and the window's own colour where nothing lies.
void ExpectClientArea(Form1& w, const QImage& picture) {
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.size(), QSize(Form1::kClientWidth, Form1::kClientHeight));
  if (w.Text1(27)->isVisible()) {  // the EPS tab in front
    const QPoint inBox = w.Text1(27)->mapTo(w.Client(), QPoint(w.Text1(27)->width() - 3, 3));
    EXPECT_EQ(picture.pixelColor(inBox), QColor(255, 255, 255));
  }
  EXPECT_EQ(picture.pixelColor(2, 2), w.palette().color(QPalette::Window));
  QSet<QRgb> colours;
  for (int y = 0; y < picture.height(); y += 3) {
    for (int x = 0; x < picture.width(); x += 3) colours.insert(picture.pixel(x, y));
  }
  EXPECT_GT(colours.size(), 20);  // text, frames, chart: not a blank picture
}

TEST_F(SnapshotTest, WritesTheClientAreaAsBmpAndStartsTheConverter) {
  std::filesystem::create_directories(dir_ / "my logs");
  OpenPicked({Log("my logs/norvala_pass 1.kss", MixedPass())});
  const QImage before = w().Client()->grab().toImage().convertToFormat(QImage::Format_RGB32);

  QTest::mouseClick(w().Command2(), Qt::LeftButton);

  const std::string path = dir_.path().string() + "/norvala_pass 1.bmp";
  EXPECT_EQ(w().Label3()->text().toStdString(), path + " saved");
  QImage saved;
  ASSERT_TRUE(saved.load(QString::fromStdString(path), "BMP"));
  ExpectClientArea(w(), saved);
  EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), before);
  EXPECT_EQ(w().Picture2Image(), before);

  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0], ConverterArguments(path));
  EXPECT_EQ(started_[0].front(), "nconvert");
  EXPECT_EQ(started_[0].back(), path);  // blanks and all, one argument
}

TEST_F(SnapshotTest, SecondSnapshotReplacesTheFirst) {
  OpenPicked({Log("pass2.kss", MixedPass())});
  w().Command2()->click();
  const std::string path = dir_.path().string() + "/norvala_pass2.bmp";
  QImage first(QString::fromStdString(path), "BMP");
  ASSERT_FALSE(first.isNull());

  w().SSTab1()->SetCurrentIndex(5);
  w().Command2()->click();
  QImage second(QString::fromStdString(path), "BMP");
  ExpectClientArea(w(), second);
  EXPECT_NE(second, first);
  EXPECT_EQ(second.convertToFormat(QImage::Format_RGB32), w().Picture2Image());
  EXPECT_EQ(started_.size(), 2u);
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 2u);  // the log and one picture
}

TEST_F(SnapshotTest, BeforeAnyLogThePictureIsNamedByThePrefixAlone) {
  w().Command2()->click();
  const std::string path = dir_.path().string() + "/norvala_";
  EXPECT_EQ(w().Label3()->text().toStdString(), path + " saved");
  EXPECT_FALSE(QImage(QString::fromStdString(path), "BMP").isNull());
  EXPECT_EQ(started_.size(), 1u);
}

TEST_F(WindowTest, SnapshotThatCannotBeWrittenSaysSoAndStartsNothing) {
  auto core = std::make_unique<DecoderCore>();
  const std::string imagePath = dir_.path().string() + "/missing/";
  Form1 form(*core, ConfSettings{imagePath, true}, std::make_unique<ScriptedDialog>(), [](QWidget*, const QString&) {});
  int started = 0;
  form.SetProgramStarter([&](const std::vector<std::string>&) { return ++started > 0; });
  form.show();
  form.OpenFiles({Log("pass.kss", TinyPass())});
  form.Command2()->click();
  const std::string status = form.Label3()->text().toStdString();
  EXPECT_TRUE(status.starts_with("Snapshot not saved: cannot write " + imagePath + "norvala_pass.bmp: ")) << status;
  EXPECT_EQ(started, 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
}

TEST_F(WindowTest, ConfIniHidesTheButtonOrSendsSnapshotsElsewhere) {
  std::filesystem::create_directories(dir_ / "prog");
  std::filesystem::create_directories(dir_ / "shots");
  const std::string folder = (dir_ / "prog").string();
  const struct {
    std::string conf;
    bool visible;
  } cases[] = {
      {"SCREENSHOT=NO\r\n", false},
      {"# SCREENSHOT=NO\r\nimage_path = " + (dir_ / "shots").string() + "/\r\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.conf);
    std::ofstream(dir_ / "prog" / "conf.ini", std::ios::binary) << c.conf;
    auto core = std::make_unique<DecoderCore>();
    Form1 form(*core, LoadConfIni(folder, DefaultConfSettings(folder)), std::make_unique<ScriptedDialog>(),
               [](QWidget*, const QString&) {});
    form.SetProgramStarter([](const std::vector<std::string>&) { return true; });
    form.show();
    EXPECT_EQ(form.Command2()->isVisible(), c.visible);
    if (!c.visible) continue;
    form.OpenFiles({Log("pass.kss", TinyPass())});
    form.Command2()->click();
    EXPECT_FALSE(QImage(Q(dir_ / "shots" / "norvala_pass.bmp"), "BMP").isNull());
  }
}

}  // namespace
}  // namespace norvala::test
