// The "S" button: the client area saved as a BMP, the converter started, and
// conf.ini's settings for it.

#include <QImage>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include "core/view/conf_ini.h"
#include "window_test_support.h"

namespace norvala::test {
namespace {

// The fixture replaces program start with a recorder: each command line is kept in started_ and
// reported as started, so no converter runs.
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
  // The size must equal the client's. The box's white is checked only when the EPS tab is in
  // front. Pixel (2, 2) must be the window's own colour.
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.size(), QSize(Form1::kClientWidth, Form1::kClientHeight));
  if (w.Ui().Text1[27]->isVisible()) {  // the EPS tab in front
    const QPoint inBox = w.Ui().Text1[27]->mapTo(w.Ui().Client, QPoint(w.Ui().Text1[27]->width() - 3, 3));
    EXPECT_EQ(picture.pixelColor(inBox), QColor(255, 255, 255));
  }
  EXPECT_EQ(picture.pixelColor(2, 2), w.palette().color(QPalette::Window));
  QSet<QRgb> colours;
  // Sampling every third pixel both ways must find more than 20 distinct colours.
  for (int y = 0; y < picture.height(); y += 3) {
    for (int x = 0; x < picture.width(); x += 3) colours.insert(picture.pixel(x, y));
  }
  EXPECT_GT(colours.size(), 20);  // text, frames, chart: not a blank picture
}

// The log sits in a subfolder, with blanks in both names. The picture goes to the image path,
// named "norvala_" plus the log's name without its folder or ".kss", then ".bmp".
TEST_F(SnapshotTest, WritesTheClientAreaAsBmpAndStartsTheConverter) {
  std::filesystem::create_directories(dir_ / "my logs");
  OpenPicked({Log("my logs/norvala_pass 1.kss", MixedPass())});
  // The grab is taken before the click and converted to RGB32, so comparing it with the loaded BMP
  // ignores differences of format.
  const QImage before = ui().Client->grab().toImage().convertToFormat(QImage::Format_RGB32);

  QTest::mouseClick(ui().Command2, Qt::LeftButton);

  const std::string path = dir_.path().string() + "/norvala_pass 1.bmp";
  EXPECT_EQ(ui().Label3->text().toStdString(), path + " saved");
  QImage saved;
  ASSERT_TRUE(saved.load(QString::fromStdString(path), "BMP"));
  ExpectClientArea(w(), saved);
  EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), before);
  // Picture2Image keeps the same picture as the file.
  EXPECT_EQ(w().Picture2Image(), before);

  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0], ConverterArguments(path));
  EXPECT_EQ(started_[0].front(), "nconvert");
  // The path, blank included, is passed as one argument and not split.
  EXPECT_EQ(started_[0].back(), path);  // blanks and all, one argument
}

TEST_F(SnapshotTest, SecondSnapshotReplacesTheFirst) {
  // Both clicks use the same name, so the second overwrites the first. The converter starts twice,
  // and the folder ends with the log and one BMP.
  OpenPicked({Log("pass2.kss", MixedPass())});
  ui().Command2->click();
  const std::string path = dir_.path().string() + "/norvala_pass2.bmp";
  QImage first(QString::fromStdString(path), "BMP");
  ASSERT_FALSE(first.isNull());

  ui().SSTab1->SetCurrentIndex(5);
  ui().Command2->click();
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
  // With no log opened, the name has nothing after "norvala_" and no ".bmp", yet the file is still
  // written and the converter still starts.
  ui().Command2->click();
  const std::string path = dir_.path().string() + "/norvala_";
  EXPECT_EQ(ui().Label3->text().toStdString(), path + " saved");
  EXPECT_FALSE(QImage(QString::fromStdString(path), "BMP").isNull());
  EXPECT_EQ(started_.size(), 1u);
}

TEST_F(WindowTest, SnapshotThatCannotBeWrittenSaysSoAndStartsNothing) {
  auto core = std::make_unique<DecoderCore>();
  // The image path names a folder that does not exist. The status must start with this text and
  // then give a reason, nothing must be started, and the folder must not be created.
  const std::string imagePath = dir_.path().string() + "/missing/";
  Form1 form(*core, ConfSettings{imagePath, true}, std::make_unique<ScriptedDialog>(), [](QWidget*, const QString&) {});
  int started = 0;
  // The starter counts its calls, so started above 0 would show any start.
  form.SetProgramStarter([&](const std::vector<std::string>&) { return ++started > 0; });
  form.show();
  form.OpenFiles({Log("pass.kss", TinyPass())});
  form.Ui().Command2->click();
  const std::string status = form.Ui().Label3->text().toStdString();
  EXPECT_TRUE(status.starts_with("Snapshot not saved: cannot write " + imagePath + "norvala_pass.bmp: ")) << status;
  EXPECT_EQ(started, 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
}

TEST_F(WindowTest, ConfIniHidesTheButtonOrSendsSnapshotsElsewhere) {
  std::filesystem::create_directories(dir_ / "prog");
  std::filesystem::create_directories(dir_ / "shots");
  const std::string folder = (dir_ / "prog").string();
  // Both conf.ini texts use CRLF. "SCREENSHOT=NO" hides the button. Behind '#' it has no effect,
  // and image_path, with blanks around '=', sends the picture to shots.
  const struct {
    std::string conf;
    bool visible;
  } cases[] = {
      {"SCREENSHOT=NO\r\n", false},
      {"# SCREENSHOT=NO\r\nimage_path = " + (dir_ / "shots").string() + "/\r\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.conf);
    WriteFile(dir_ / "prog" / "conf.ini", c.conf);
    auto core = std::make_unique<DecoderCore>();
    // LoadConfIni reads conf.ini from folder over the defaults for that folder, and a failed load
    // stops the case.
    const LoadedConf conf = LoadConfIni(folder, DefaultConfSettings(folder));
    ASSERT_TRUE(conf.status.ok()) << conf.status.error();
    Form1 form(*core, conf.settings, std::make_unique<ScriptedDialog>(), [](QWidget*, const QString&) {});
    form.SetProgramStarter([](const std::vector<std::string>&) { return true; });
    form.show();
    EXPECT_EQ(form.Ui().Command2->isVisible(), c.visible);
    // Only the case with the button shown takes a snapshot.
    if (!c.visible) continue;
    form.OpenFiles({Log("pass.kss", TinyPass())});
    form.Ui().Command2->click();
    EXPECT_FALSE(QImage(Q(dir_ / "shots" / "norvala_pass.bmp"), "BMP").isNull());
  }
}

}  // namespace
}  // namespace norvala::test
