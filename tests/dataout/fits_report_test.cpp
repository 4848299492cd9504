// norvala-decode --fits read back through cfitsio and checked by fitsverify;
// the log report's counts on built logs; time texts read as times.

#include <fitsio.h>
#include <gtest/gtest.h>

#include <cmath>

#include "core/out/batch_json.h"
#include "core/health/log_report.h"
#include "core/decode/time_text.h"
#include "support/kiss_log_builder.h"
#include "support/run_command.h"
#include "support/run_decode.h"

namespace norvala {
namespace {

namespace fs = std::filesystem;
using test::KissLogBuilder;
using Outcome = test::CommandOutcome;

using test::Decode;

// Builds 160 pixel values, each start + 7·i taken modulo 1024 so every value fits in 10 bits;
// Ramp(3) gives 3, 10, 17, … and wraps once 3 + 7·i reaches 1024.
std::array<std::uint16_t, 160> Ramp(int start) {
  std::array<std::uint16_t, 160> p;
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint16_t>((start + 7 * static_cast<int>(i)) % 1024);
  return p;
}

// Slot 1: the first row and a piece of the last; slot 2: one chunk; slot 3 nothing.
KissLogBuilder PictureLog() {
  KissLogBuilder b;
  b.Utc("14-Mar-2024 09:41:07.00");
  // Byte addresses 0, 200, 400 and 600 each carry 160 pixels (200 bytes of 10-bit values),
  // together pixels 0 to 639, the picture's whole first row.
  for (std::uint32_t a = 0; a < 800; a += 200) b.Frame(test::CamFrameOfPixels(1, a, Ramp(static_cast<int>(a))));
  b.Utc("14-Mar-2024 09:42:10.50");
  // 479 · 800 bytes is pixel 479 · 640, the start of the last row; the time set just before is the
  // one in force for slot 1's later chunks, which DATE-OBS is expected to carry.
  b.Frame(test::CamFrameOfPixels(1, 479 * 800, Ramp(3)));  // row 479 from column 0
  b.Frame(test::CamFrameOfPixels(1, 0, Ramp(5)));           // a chunk again
  b.Frame(test::CamFrameOfPixels(2, 1280, Ramp(11)));
  return b;
}

// Opens a FITS file read-only and closes it when it goes out of scope; status keeps only the
// result of the open.
struct FitsFile {
  fitsfile* f = nullptr;
  int status = 0;
  // fits_open_diskfile takes the path as it stands, without cfitsio's extended file-name syntax.
  explicit FitsFile(const fs::path& path) { fits_open_diskfile(&f, path.c_str(), READONLY, &status); }
  // Closes with a fresh status because cfitsio calls do nothing when handed a nonzero one, and
  // closes only when the open produced a handle.
  ~FitsFile() {
    int s = 0;
    if (f) fits_close_file(f, &s);
  }
  // Each read starts from its own zero status so one missing key cannot stop later reads; any
  // failure becomes "(missing)", which the checks compare against.
  std::string Text(const char* key) {
    char value[FLEN_VALUE] = {};
    int s = 0;
    fits_read_key(f, TSTRING, key, value, nullptr, &s);
    return s == 0 ? value : "(missing)";
  }
  // Same pattern for integers: -1 means the key could not be read as a number, a value no checked
  // key is expected to hold.
  long long Number(const char* key) {
    long long v = -1;
    int s = 0;
    fits_read_key(f, TLONGLONG, key, &v, nullptr, &s);
    return s == 0 ? v : -1;
  }
};

// The command-line run writes the files; the in-process batch on the same log gives the image
// store whose cells the files' pixels are compared with.
TEST(FitsExport, SlotsReadBackEqualToTheImageStoreAndPassFitsverify) {
  test::TempDir dir;
  const auto log = PictureLog().WriteTo(dir / "pass.kss");
  const Outcome r = Decode(dir, {"--fits", (dir / "fits").string(), log.string()});
  ASSERT_EQ(r.status, 0) << r.err;

  DecoderCore core;
  RunBatch(core, {log.string()});
  // Slots start at 1: no file for slot 0, while slot 3 gets a file though no chunk reached it.
  EXPECT_FALSE(fs::exists(dir / "fits" / "slot0.fits"));
  for (int slot = 1; slot <= 3; ++slot) {
    SCOPED_TRACE(slot);
    const fs::path path = dir / "fits" / ("slot" + std::to_string(slot) + ".fits");
    FitsFile fits(path);
    ASSERT_EQ(fits.status, 0);
    int bitpix = 0, naxis = 0;
    long axes[2] = {};
    int s = 0;
    fits_get_img_param(fits.f, 2, &bitpix, &naxis, axes, &s);
    EXPECT_EQ(bitpix, 16);
    EXPECT_EQ(naxis, 2);
    EXPECT_EQ(axes[0], 640);
    EXPECT_EQ(axes[1], 480);
    // BZERO 32768 with BSCALE 1 is the FITS form for unsigned 16-bit pixels kept as signed
    // numbers.
    EXPECT_EQ(fits.Number("BZERO"), 32768);
    EXPECT_EQ(fits.Number("BSCALE"), 1);
    EXPECT_EQ(fits.Text("TELESCOP"), "Norvala-1");
    EXPECT_EQ(fits.Text("INSTRUME"), "CAM");
    EXPECT_EQ(fits.Text("TIMESYS"), "UTC");
    EXPECT_NE(fits.Text("ORIGIN"), "(missing)");
    EXPECT_NE(fits.Text("DATE"), "(missing)");
    EXPECT_EQ(fits.Number("SLOT"), slot);

    // The raw 16-bit numbers are the cells as the store holds them; FITS row 1 is the picture's last row.
    std::vector<short> raw(640 * 480);
    int anynul = 0;
    s = 0;
    // With scaling off, cfitsio returns the stored signed numbers instead of adding BZERO, so they
    // compare directly with the store's cells.
    fits_set_bscale(fits.f, 1.0, 0.0, &s);
    fits_read_img(fits.f, TSHORT, 1, static_cast<LONGLONG>(raw.size()), nullptr, raw.data(), &anynul, &s);
    ASSERT_EQ(s, 0);
    // lo and hi track the unsigned value, cell + 32768, which is what DATAMIN and DATAMAX hold; lo
    // starts at the top of that range and hi below its bottom.
    int lo = 65535, hi = -1, mismatches = 0;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        const short cell = *core.Images().Cell(slot, y * 640 + x);
        if (raw[static_cast<std::size_t>((479 - y) * 640 + x)] != cell) ++mismatches;
        lo = std::min(lo, cell + 32768);
        hi = std::max(hi, cell + 32768);
      }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(fits.Number("DATAMIN"), lo);
    EXPECT_EQ(fits.Number("DATAMAX"), hi);
  }
  FitsFile one(dir / "fits" / "slot1.fits");
  EXPECT_EQ(one.Text("DATE-OBS"), "2024-03-14T09:42:10.50");
  // Six chunks reached slot 1: four in the first row, one in row 479 and the repeat of address 0,
  // which counts as a chunk but writes no new cell.
  EXPECT_EQ(one.Number("CHUNKS"), 6);
  EXPECT_EQ(one.Number("CELLSWRT"), 4 * 160 + 160 + 160 - 160);  // 800 + row 479's 160; the repeat adds none
  FitsFile two(dir / "fits" / "slot2.fits");
  EXPECT_EQ(two.Number("CHUNKS"), 1);
  EXPECT_EQ(two.Number("CELLSWRT"), 160);
  // Slot 3's file has no time and no chunks, since the log never sent it one.
  FitsFile three(dir / "fits" / "slot3.fits");
  EXPECT_EQ(three.Text("DATE-OBS"), "(missing)");
  EXPECT_EQ(three.Number("CHUNKS"), 0);

  // Every slot file, the empty slot 3 included, must pass fitsverify with no warning, not only no
  // error.
  for (int slot = 1; slot <= 3; ++slot) {
    const fs::path path = dir / "fits" / ("slot" + std::to_string(slot) + ".fits");
    const Outcome v = test::RunCommand(FITSVERIFY, {path.string()}, dir.path());
    EXPECT_EQ(v.status, 0) << v.out << v.err;
    EXPECT_NE(v.out.find("0 warning(s) and 0 error(s)"), std::string::npos) << v.out;
  }
}

// Addresses are byte offsets of 10-bit pixels, so byte a starts pixel a · 8 / 10: 100 gives pixel
// 80, 383875 gives 307100, and the store ends after 640 × 480 = 307200 cells.
TEST(CamCoverage, CountsEachCellOnceAcrossWordsAndClipsAtTheStoreEnd) {
  struct Case {
    unsigned slot;
    std::uint32_t address;
    std::int64_t cellsAfter;  // of that slot
  };
  const Case cases[] = {
      {1, 0, 160},       // pixels 0..159
      {1, 0, 160},       // the same again
      {1, 100, 240},     // pixels 80..239: 80 new, crossing word edges
      {1, 383875, 340},  // pixels 307100..307199: clipped at the end
      {1, 400000, 340},  // wholly past the store
      {2, 80, 160},      // another slot on its own
      {0, 0, 0},         // slot 0 is only counted
  };
  // The cases run in order against one coverage, so cellsAfter is a running total for its slot.
  CamCoverage coverage;
  for (const Case& c : cases) {
    coverage.AddChunk(c.slot, c.address);
    EXPECT_EQ(coverage.CellsWritten(static_cast<int>(c.slot)), c.cellsAfter) << c.slot << " @ " << c.address;
  }
  // Five slot-1 chunks are counted, the repeat and the one wholly past the store included, though
  // only new cells inside the store raise CellsWritten.
  EXPECT_EQ(coverage.Chunks(1), 5);
  EXPECT_EQ(coverage.Chunks(0), 1);
  EXPECT_TRUE(coverage.Written(1, 239));
  EXPECT_FALSE(coverage.Written(1, 240));
  EXPECT_TRUE(coverage.Written(1, 307199));
  // Byte 80 is pixel 64, the first cell slot 2's chunk wrote, so 63 stays unwritten.
  EXPECT_TRUE(coverage.Written(2, 64));
  EXPECT_FALSE(coverage.Written(2, 63));
}

TEST(FitsExport, AFolderThatCannotBeWrittenIsSaid) {
  test::TempDir dir;
  const auto log = PictureLog().WriteTo(dir / "pass.kss");
  // An empty log written here makes a regular file where --fits expects a folder, so writing the
  // slot files has to fail.
  test::KissLogBuilder().WriteTo(dir / "plain-file");
  const Outcome r = Decode(dir, {"--fits", (dir / "plain-file").string(), log.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
}

// cfitsio and libcurl (with the libraries they pull in) are loaded only by
// a run that writes FITS or forwards frames: the program's start-up maps neither.
TEST(FitsExport, TheProgramStartsWithoutCfitsioOrLibcurl) {
  test::TempDir dir;
  // LD_TRACE_LOADED_OBJECTS=1 makes the glibc dynamic loader list the shared objects the program
  // maps at start-up instead of running it; env sets the variable for that one command.
  const Outcome r = test::RunCommand({"/usr/bin/env", "LD_TRACE_LOADED_OBJECTS=1", NORVALA_DECODE}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  // libc in the list shows the trace really ran, so the two absences below carry meaning.
  ASSERT_NE(r.out.find("libc.so"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("libcfitsio"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("libcurl"), std::string::npos) << r.out;
}

TEST(TimeText, ReadsTheStampsFormAndNothingElse) {
  struct Case {
    const char* text;
    const char* iso;  // nullptr: no time
  };
  // Rejected: 29 February of a non-leap year, hour 24, no " UTC", a dot without digits, a leading
  // TAB, an unknown month name and empty text; a lower-case month, a one-digit day, no fraction
  // and three fraction digits are accepted.
  const Case cases[] = {
      {"14-Mar-2024 09:41:07.00 UTC", "2024-03-14T09:41:07.00Z"},
      {"4-jul-1999 00:00:00 UTC", "1999-07-04T00:00:00Z"},
      {"29-Feb-2024 23:59:59.999 UTC", "2024-02-29T23:59:59.999Z"},
      {"29-Feb-2023 10:00:00.00 UTC", nullptr},
      {"14-Mar-2024 24:00:00.00 UTC", nullptr},
      {"14-Mar-2024 09:41:07.00", nullptr},
      {"14-Mar-2024 09:41:07. UTC", nullptr},
      {"\t14-Mar-2024 09:41:07.00 UTC", nullptr},
      {"14-Mrz-2024 09:41:07.00 UTC", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const auto t = ParseTimeText(c.text);
    if (c.iso == nullptr) {
      EXPECT_FALSE(t) << c.text;
    } else {
      ASSERT_TRUE(t) << c.text;
      EXPECT_EQ(t->iso, c.iso);
    }
  }
  // seconds counts from 1970-01-01 00:00 UTC: one minute and half a second gives 60.5.
  EXPECT_DOUBLE_EQ(ParseTimeText("01-Jan-1970 00:01:00.50 UTC")->seconds, 60.5);
  // 946684800 seconds reach 2000-01-01; one more day of 86400 gives 946771200.
  EXPECT_DOUBLE_EQ(ParseTimeText("02-Jan-2000 00:00:00 UTC")->seconds, 946771200.0);
}

// A log with one of each fault the report counts.
test::Bytes FaultyLog() {
  KissLogBuilder b;
  b.Raw({0x41, 0x42, 0x43});  // before the first FEND
  b.Utc("14-Mar-2024 09:41:07.00");
  b.Frame(test::EpsFrame());
  b.Frame(test::EpsFrame());             // the same payload again
  b.Frame(test::FrameBytes(20));         // too short, matches nothing
  b.Frame(test::FrameBytes(600).Set(18, 0x11));  // over 512, matches nothing
  b.Raw({0xC0, 0x00, 0xDB, 0x41, 0x55, 0xC0});  // FESC before 'A': a data frame of 4 bytes
  b.Frame(test::CamFrame(3, 0));
  b.Frame(test::TlmFrame());
  b.Frame(test::Bytes{0x09, 0x00, 0x00, 0x01, 0x8E, 0x3C, 0x56, 0xAC, 0x68});  // binary stamp, 09:41:37.00
  b.Timestamp("no time here");
  b.Utc("14-Mar-2024 09:43:07.00");  // two minutes on
  b.Frame(test::CdhsFrame());
  b.Raw({0xC0, 0x01, 0x02, 0x03});  // unterminated at the end
  return b.bytes();
}

TEST(LogReport, CountsEachFaultPerFileAndForTheBatch) {
  test::TempDir dir;
  KissLogBuilder first;
  first.Raw(FaultyLog());
  first.WriteTo(dir / "first.kss");
  KissLogBuilder().Utc("14-Mar-2024 09:43:30.00").Frame(test::EpsFrame()).WriteTo(dir / "second.kss");

  DecoderCore core;
  LogReportSink sink;
  // The sink receives the batch's records as the core decodes them and builds per-file counts and
  // batch totals from them.
  core.SetRecordSink(&sink);
  RunBatch(core, {(dir / "first.kss").string(), (dir / "second.kss").string()});
  // sink is declared after core and so destroyed first; clearing the pointer leaves core holding
  // none to it.
  core.SetRecordSink(nullptr);
  const LogReport& report = sink.Report();
  ASSERT_EQ(report.files.size(), 2u);
  const ReportCounts& c = report.files[0].counts;
  EXPECT_EQ(c.bytes, FaultyLog().size());
  // Eight data frames: two EPS, the 20- and 600-byte frames, the 4-byte escaped one, CAM, TLM and
  // CDHS.
  EXPECT_EQ(c.dataFrames, 8u);
  EXPECT_EQ(c.textStamps, 3u);
  EXPECT_EQ(c.binaryStamps, 1u);
  // Twelve frames: those 8 data frames, the binary stamp and the 3 text stamps.
  EXPECT_EQ(c.frames, 12u);
  EXPECT_EQ(c.firstTime, "14-Mar-2024 09:41:07.00 UTC");
  EXPECT_EQ(c.lastTime, "14-Mar-2024 09:43:07.00 UTC");
  EXPECT_EQ(c.kinds, (std::array<std::uint64_t, 9>{2, 0, 0, 2, 0, 0, 1, 1, 1}));
  EXPECT_EQ(c.noTest, 3u);
  EXPECT_EQ(c.tooShort, 2u);
  EXPECT_EQ(c.over512, 1u);
  EXPECT_EQ(c.badEscapes, 1u);
  EXPECT_EQ(c.unterminated, 3u);
  EXPECT_EQ(c.beforeFirst, 3u);
  EXPECT_EQ(c.repeats, 1u);
  EXPECT_EQ(c.chunks[3], 1);
  EXPECT_EQ(c.cellsWritten[3], 160);

  const ReportCounts& batch = report.batch;
  // The second file's single EPS frame lifts the batch to 9 data frames and kinds[0] from 2 to 3.
  EXPECT_EQ(batch.dataFrames, 9u);
  EXPECT_EQ(batch.repeats, 2u) << "the second file's EPS payload repeats the first file's";
  EXPECT_EQ(batch.kinds[0], 3u);
  EXPECT_EQ(batch.firstTime, "14-Mar-2024 09:41:07.00 UTC");
  EXPECT_EQ(batch.lastTime, "14-Mar-2024 09:43:30.00 UTC");
  // One gap only: "no time here" is not a time, so the binary stamp at 09:41:37 and the next UTC
  // at 09:43:07 are adjacent times 90 s apart, while 09:43:07 to the second file's 09:43:30 is
  // just 23 s.
  ASSERT_EQ(report.gaps.size(), 1u);
  EXPECT_EQ(report.GapFrom(report.gaps[0]), "14-Mar-2024 09:41:37.00 UTC") << "a binary stamp counts as a time";
  EXPECT_EQ(report.GapTo(report.gaps[0]), "14-Mar-2024 09:43:07.00 UTC");
  EXPECT_DOUBLE_EQ(report.gaps[0].seconds, 90);
}

TEST(LogReport, NeverChangesWhatIsDecoded) {
  test::TempDir dir;
  KissLogBuilder log;
  log.Raw(FaultyLog());
  for (int i = 0; i < 600; ++i) log.Frame(test::AdcsAFrame().S16LE(30, static_cast<std::int16_t>(i)));
  const auto path = log.WriteTo(dir / "pass.kss");
  const Outcome plain = Decode(dir, {"--json", (dir / "plain.json").string(), path.string()});
  const Outcome all = Decode(dir, {"--json", (dir / "all.json").string(), "--report", "--csv",
                                   (dir / "csv").string(), "--jsonl", (dir / "x.jsonl").string(), path.string()});
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(all.status, 0) << all.err;
  const std::string before = test::ReadFile(dir / "plain.json");
  EXPECT_FALSE(before.empty());
  // The JSON must be byte for byte the same whether or not --report, --csv and --jsonl also run on
  // that log.
  EXPECT_TRUE(before == test::ReadFile(dir / "all.json")) << "the JSON differs with the data-out options";
  // The report names FaultyLog's one frame over 512 bytes and its one 90 s gap; below, slot 3's
  // 160 of 307200 cells is about 0.052 %, shown as 0.0.
  EXPECT_NE(all.out.find("  frames over 512 bytes: 1\n"), std::string::npos) << all.out;
  EXPECT_NE(all.out.find("time gaps over a minute: 1\n"), std::string::npos) << all.out;
  // Rounded down, as the CAM tab rounds it: one chunk is not yet 0.1 %.
  EXPECT_NE(all.out.find("camera slot 3: 1 chunks, 0.0 % of cells written"), std::string::npos) << all.out;
}

}  // namespace
}  // namespace norvala
