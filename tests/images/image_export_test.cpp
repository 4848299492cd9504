// new_image.fits: header.txt, then every cell of the store, rewritten whole
// on every render.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "images/image_render.h"
#include "support/decode.h"
#include "support/kiss_log_builder.h"
#include "support/run_command.h"

namespace norvala {
namespace {

namespace fs = std::filesystem;

using test::CellAt;
using test::FileSizeLimit;
using test::ReadFile;
using test::WriteFile;

// Returns n characters, where character i is first plus i mod 26; 'A' gives A to Z and then starts
// again at A.
std::string PatternText(std::size_t n, char first) {
  std::string s(n, ' ');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(first + static_cast<char>(i % 26));
  return s;
}

// Each pixel holds four slots of two bytes, stored low byte first. The cell of slot s at pixel p
// therefore starts at header size + 8p + 2s.
TEST(ImageExport, CellOfSlotAndPixelLiesAtHeaderPlusEightPPlusTwoS) {
  test::TempDir dir;
  const std::string header = PatternText(2880, 'A');
  WriteFile(dir / "header.txt", header);
  auto store = test::ClearedStore();
  struct Case {
    int slot;
    int pixel;
    std::int16_t cell;
  };
  // The cases cover all four slots, the first and last pixel, and pixel 153920 (row 240, column
  // 320).
  const Case cases[] = {
      {2, 1, -31745},       // pixel 1023
      {0, 0, 12345},        // slot 0 and a positive cell, as an uncleared store may hold
      {1, 0, -32767},
      {3, 0, -1},
      {1, 640 * 240 + 320, -32000},
      {3, 307'199, -31746},
  };
  for (const auto& c : cases) ASSERT_TRUE(store->SetCell(c.slot, c.pixel, c.cell));

  ImageExportState state{dir.path(), {}};
  const ExportOutcome outcome = WriteImageExport(*store, state);
  EXPECT_TRUE(outcome.header.ok());
  EXPECT_TRUE(outcome.written.ok()) << outcome.written.error();

  const std::string file = ReadFile(dir / "new_image.fits");
  // 2880 header bytes plus 307200 pixels times 8 bytes gives 2,460,480.
  ASSERT_EQ(file.size(), 2'460'480u);
  EXPECT_EQ(file.substr(0, 2880), header);
  // 2880 + 8 * 1 + 2 * 2 = 2892 holds the low byte FF, and 2893 holds the high byte 83.
  EXPECT_EQ(static_cast<std::uint8_t>(file[2892]), 0xFF);  // slot 2, pixel 1: -31745 = 0x83FF
  EXPECT_EQ(static_cast<std::uint8_t>(file[2893]), 0x83);
  for (const auto& c : cases) {
    EXPECT_EQ(CellAt(file, 2880 + 8 * static_cast<std::size_t>(c.pixel) + 2 * static_cast<std::size_t>(c.slot)), c.cell)
        << "slot " << c.slot << " pixel " << c.pixel;
  }
  // Every other cell is the cleared value, bytes 00 80.
  std::size_t cleared = 0;
  for (std::size_t off = 2880; off < file.size(); off += 2) cleared += CellAt(file, off) == -32768;
  // The six cases are distinct cells, so the cleared count is kCells less six.
  EXPECT_EQ(cleared, static_cast<std::size_t>(ImageStore::kCells) - std::size(cases));
  // After a successful read, state.headerText holds the header that was read.
  EXPECT_EQ(state.headerText, header);
}

TEST(ImageExport, UnclearedStoreExportsZeroBytes) {
  test::TempDir dir;
  auto store = std::make_unique<ImageStore>();
  ImageExportState state{dir.path(), {}};
  // No header.txt exists, so the header is empty and the file is the cells alone, all zero bytes.
  ASSERT_TRUE(WriteImageExport(*store, state).written.ok());
  const std::string file = ReadFile(dir / "new_image.fits");
  ASSERT_EQ(file.size(), kExportCellBytes);
  EXPECT_EQ(file.find_first_not_of('\0'), std::string::npos);
}

TEST(ImageExport, MissingHeaderIsCreatedEmpty) {
  test::TempDir dir;
  auto store = test::ClearedStore();
  // The stale headerText must be replaced by the empty header of the newly created file.
  ImageExportState state{dir.path(), "left from an earlier render"};
  const ExportOutcome outcome = WriteImageExport(*store, state);
  EXPECT_TRUE(outcome.header.ok());
  EXPECT_TRUE(outcome.written.ok());
  ASSERT_TRUE(fs::exists(dir / "header.txt"));
  EXPECT_EQ(fs::file_size(dir / "header.txt"), 0u);
  EXPECT_TRUE(state.headerText.empty());
  const std::string file = ReadFile(dir / "new_image.fits");
  // 2,457,600 is the cell bytes alone. The first cell, -32768, is written as 00 then 80, low byte
  // first.
  ASSERT_EQ(file.size(), 2'457'600u);
  EXPECT_EQ(static_cast<std::uint8_t>(file[0]), 0x00);
  EXPECT_EQ(static_cast<std::uint8_t>(file[1]), 0x80);
}

TEST(ImageExport, HeaderBytesAreCopiedUnchanged) {
  test::TempDir dir;
  std::string header = "SIMPLE  =                    T\r\n";
  // Constructing with a length of 8 keeps the embedded NUL in the string.
  header += std::string("\0\xFF\xC0 END", 8);
  WriteFile(dir / "header.txt", header);
  auto store = test::ClearedStore();
  ImageExportState state{dir.path(), {}};
  ASSERT_TRUE(WriteImageExport(*store, state).written.ok());
  const std::string file = ReadFile(dir / "new_image.fits");
  // Every header byte, including CR, LF, NUL and high bytes, appears unchanged ahead of the cells.
  ASSERT_EQ(file.size(), header.size() + kExportCellBytes);
  EXPECT_EQ(file.substr(0, header.size()), header);
  EXPECT_EQ(CellAt(file, header.size()), -32768);
}

TEST(ImageExport, UnreadableHeaderKeepsThePreviousHeaderText) {
  test::TempDir dir;
  auto store = test::ClearedStore();
  WriteFile(dir / "header.txt", "FIRST HEADER");
  ImageExportState state{dir.path(), {}};
  // This first export stores "FIRST HEADER" in state.headerText.
  ASSERT_TRUE(WriteImageExport(*store, state).written.ok());

  // A folder in the header's place opens but cannot be read, even for root.
  fs::remove(dir / "header.txt");
  fs::create_directory(dir / "header.txt");
  // Reading the header fails here, yet the export still succeeds, using the header text kept from
  // the earlier render.
  const ExportOutcome outcome = WriteImageExport(*store, state);
  EXPECT_FALSE(outcome.header.ok());
  EXPECT_TRUE(outcome.written.ok());
  const std::string file = ReadFile(dir / "new_image.fits");
  ASSERT_EQ(file.size(), 12 + kExportCellBytes);
  EXPECT_EQ(file.substr(0, 12), "FIRST HEADER");
}

TEST(ImageExport, ShorterExportLeavesNoStaleTail) {
  test::TempDir dir;
  auto store = test::ClearedStore();
  ImageExportState state{dir.path(), {}};
  WriteFile(dir / "header.txt", PatternText(5760, 'a'));
  ASSERT_TRUE(WriteImageExport(*store, state).written.ok());
  // 5760 + 2,457,600 = 2,463,360. The later export is shorter and must replace this file rather
  // than overwrite its start.
  ASSERT_EQ(fs::file_size(dir / "new_image.fits"), 2'463'360u);

  store->SetCell(3, 307'199, -31745);
  const std::string shortHeader = PatternText(2880, 'K');
  WriteFile(dir / "header.txt", shortHeader);
  ASSERT_TRUE(WriteImageExport(*store, state).written.ok());
  const std::string file = ReadFile(dir / "new_image.fits");
  ASSERT_EQ(file.size(), 2'460'480u);
  EXPECT_EQ(file.substr(0, 2880), shortHeader);
  EXPECT_EQ(CellAt(file, file.size() - 2), -31745);  // the file ends with the last cell

  // No temporary file is left behind.
  std::size_t entries = 0;
  // The directory should hold only header.txt and new_image.fits.
  for (const auto& e : fs::directory_iterator(dir.path())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 2u);
}

TEST(ImageExport, FailedWriteLeavesTheEarlierExportIntact) {
  test::TempDir dir;
  auto store = test::ClearedStore();
  store->SetCell(1, 0, -32000);
  WriteFile(dir / "header.txt", "HDR");
  ImageExportState state{dir.path(), {}};
  ASSERT_TRUE(WriteImageExport(*store, state).written.ok());
  const std::string before = ReadFile(dir / "new_image.fits");

  store->SetCell(1, 0, -31000);
  ExportOutcome outcome;
  {
    // 1 << 20 is 1,048,576 bytes, well under the export's size, so the write fails partway
    // through.
    FileSizeLimit limit(1 << 20);  // the new file cannot grow past 1 MiB
    ASSERT_TRUE(limit.ok());
    // The limit is released at the end of the block, before the file is read back.
    outcome = WriteImageExport(*store, state);
  }
  EXPECT_FALSE(outcome.written.ok());
  EXPECT_FALSE(outcome.written.error().empty());
  // The new contents go to a temporary file, so a failed write leaves the earlier export as it
  // was.
  EXPECT_EQ(ReadFile(dir / "new_image.fits"), before);
  std::size_t entries = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 2u) << "the partial temporary file was not removed";
}

TEST(ImageExport, RenderDrawsEvenWhenTheExportFails) {
  test::TempDir dir;
  auto store = test::ClearedStore();
  for (int p = 0; p < ImageStore::kPixels; ++p) store->SetCell(2, p, -32768 + 100);
  // The folder does not exist; the export fails, and it must neither create the folder nor stop
  // the drawing.
  ImageExportState state{dir / "no-such-folder", {}};
  RenderedViews views;
  RenderImage(*store, 2, GainsFromSliders(100, 100, 100), state, views);
  EXPECT_FALSE(views.exportOutcome.written.ok());
  EXPECT_FALSE(fs::exists(dir / "no-such-folder"));
  ASSERT_EQ(views.main.width, kMainViewWidth);
  // Slider 100 is a gain of 1, so the cell -32768 + 100 gives pixel 100 and grey 100.
  EXPECT_EQ(views.main.At(200, 200), (Rgb{100, 100, 100}));
  EXPECT_TRUE(views.thumbnailsDrawn);
}

TEST(ImageExport, EveryRenderRewritesTheExportFromTheStore) {
  test::TempDir dir;
  auto store = test::ClearedStore();
  ImageExportState state{dir.path(), {}};
  RenderedViews views;
  RenderImage(*store, 2, StartupGains(), state, views);
  const std::string first = ReadFile(dir / "new_image.fits");
  // The export is written from the whole store, so changing the slot that is shown leaves the file
  // the same.
  RenderImage(*store, 1, StartupGains(), state, views);
  RenderImage(*store, 2, StartupGains(), state, views);
  EXPECT_EQ(ReadFile(dir / "new_image.fits"), first);

  store->SetCell(0, 5, -20000);
  RenderImage(*store, 2, StartupGains(), state, views);
  const std::string changed = ReadFile(dir / "new_image.fits");
  // No header.txt exists, so the header is empty and slot 0, pixel 5 lies at 8 * 5.
  EXPECT_EQ(CellAt(changed, 8 * 5), -20000);
}

}  // namespace
}  // namespace norvala
