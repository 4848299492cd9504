// norvala-decode --export and --png, run as a user would from a folder.

#include <gtest/gtest.h>

#include <fstream>

#include "images/png_file.h"
#include "support/kiss_log_builder.h"
#include "support/run_command.h"

namespace norvala {
namespace {

namespace fs = std::filesystem;
using test::CamFrameOfPixels;
using test::KissLogBuilder;

using Outcome = test::CommandOutcome;
using test::CellAt;
using test::ReadFile;

// Runs norvala-decode in `dir` (its working directory) with the arguments.
Outcome DecodeIn(const test::TempDir& dir, const std::vector<std::string>& args) {
  return test::RunCommand(NORVALA_DECODE, args, dir.path(), dir.path());
}

// Returns the 160 pixel values a camera frame carries, all set to v; Flat(1023) gives 160 cells of
// 1023.
std::array<std::uint16_t, 160> Flat(std::uint16_t v) {
  std::array<std::uint16_t, 160> p;
  p.fill(v);
  return p;
}

// Slot 1: pixels 0..159 at 1023; slot 2: row 1 from column 384 at 500; slot 3: nothing.
fs::path WriteLog(const test::TempDir& dir) {
  // No frame for slot 3 is written, so its PNG is expected to come out all black.
  return KissLogBuilder()
      .Utc("14-Mar-2024 09:41:07.00")
      .Frame(CamFrameOfPixels(1, 0, Flat(1023)))
      .Frame(CamFrameOfPixels(2, 1280, Flat(500)))
      .WriteTo(dir / "pass.kss");
}

TEST(ImageCli, ExportAndPngsOfTheBatch) {
  test::TempDir dir;
  WriteLog(dir);
  {
    // The six bytes of header.txt are expected at the start of new_image.fits, which is why every
    // offset below adds 6.
    std::ofstream(dir / "header.txt", std::ios::binary) << "HEADER";
  }
  const Outcome r = DecodeIn(dir, {"--export", "--png", "pngs", "pass.kss"});
  ASSERT_EQ(r.status, 0) << r.err;

  const std::string fits = ReadFile(dir / "new_image.fits");
  // 2,457,600 is 640 × 480 = 307,200 pixels times 8 bytes, four 16-bit cells per pixel.
  ASSERT_EQ(fits.size(), 6 + 2'457'600u);
  EXPECT_EQ(fits.substr(0, 6), "HEADER");
  // A cell sits at 6 + 8 × pixel + 2 × slot and holds the value minus 32768. Pixel 0 of slot 1
  // gives 1023 − 32768 = −31745. Pixel 1024 is row 1, column 384 of a 640-wide image.
  EXPECT_EQ(CellAt(fits, 6 + 8 * 0 + 2 * 1), 1023 - 32768);
  EXPECT_EQ(CellAt(fits, 6 + 8 * 1024 + 2 * 2), 500 - 32768);
  // Slot 1 has nothing at pixel 1024, so the cell holds 0 − 32768.
  EXPECT_EQ(CellAt(fits, 6 + 8 * 1024 + 2 * 1), -32768);

  struct Probe {
    int slot, x, y;
    Rgb colour;
  };
  // Each run is checked at its first and last column and at the column just outside it. Slot 3 is
  // checked at two opposite corners.
  const Probe probes[] = {
      {1, 0, 0, {194, 205, 235}}, {1, 159, 0, {194, 205, 235}}, {1, 160, 0, {0, 0, 0}},
      {2, 384, 1, {95, 100, 115}}, {2, 543, 1, {95, 100, 115}}, {2, 383, 1, {0, 0, 0}},
      {3, 0, 0, {0, 0, 0}},        {3, 639, 479, {0, 0, 0}},
  };
  // Indexed by slot number, so entry 0 stays unused.
  std::array<RgbRaster, 4> png;
  for (int slot = 1; slot <= 3; ++slot) {
    Result<RgbRaster> read = ReadPng(dir / "pngs" / ("slot" + std::to_string(slot) + ".png"));
    ASSERT_TRUE(read.ok()) << slot << ": " << read.error();
    png[static_cast<std::size_t>(slot)] = std::move(read).value();
    EXPECT_EQ(png[static_cast<std::size_t>(slot)].width, 640);
    EXPECT_EQ(png[static_cast<std::size_t>(slot)].height, 480);
  }
  // Colours are compared with ==, so each channel must match exactly.
  for (const auto& p : probes) {
    EXPECT_TRUE(png[static_cast<std::size_t>(p.slot)].At(p.x, p.y) == p.colour)
        << "slot " << p.slot << " at " << p.x << "," << p.y;
  }
}

TEST(ImageCli, JsonKeepsItsShapeWithTheImageOptions) {
  test::TempDir dir;
  WriteLog(dir);
  const Outcome plain = DecodeIn(dir, {"--json", "-", "pass.kss"});
  const Outcome withImages = DecodeIn(dir, {"--json", "-", "--export", "--png", "pngs", "pass.kss"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(withImages.status, 0) << withImages.err;
  EXPECT_FALSE(plain.out.empty());
  EXPECT_EQ(withImages.out, plain.out);
  EXPECT_TRUE(fs::exists(dir / "new_image.fits"));
}

TEST(ImageCli, FailedExportIsReportedAndThePngsAreStillWritten) {
  test::TempDir dir;
  WriteLog(dir);
  // A non-empty folder where the export should go cannot be replaced.
  fs::create_directories(dir / "new_image.fits" / "keep");
  const Outcome r = DecodeIn(dir, {"--export", "--png", "pngs", "pass.kss"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("export not written"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::is_directory(dir / "new_image.fits" / "keep"));
  EXPECT_TRUE(fs::exists(dir / "pngs" / "slot3.png"));
}

}  // namespace
}  // namespace norvala
