// The demo pass decodes into a plausible pass: values in their physical
// ranges, a spinning satellite, and three pictures delivered almost whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

#include "demo_pass.h"
#include "core/decode/decoder_core.h"
#include "support/files.h"

namespace norvala {
namespace {

class DemoPass : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // BuildDemoPass fills stats_ with counts of what it generated, and the tests compare the
    // decoded records against those counts; all of them share these bytes and this one decoder.
    bytes_ = new std::vector<std::uint8_t>(demo::BuildDemoPass(&stats_));
    core_ = new DecoderCore();
    core_->BeginBatch();
    core_->DecodeLogBytes(bytes_->data(), bytes_->size());
  }
  static void TearDownTestSuite() {
    // core_ is deleted before bytes_, the reverse of the order in which they were created.
    delete core_;
    delete bytes_;
  }
  // Each test reads the records of the one DecodeLogBytes call made in SetUpTestSuite.
  static const RecordStores& Records() { return core_->Records(); }

  static std::vector<std::uint8_t>* bytes_;
  static DecoderCore* core_;
  static demo::DemoPassStats stats_;
};

// The statics stay null until SetUpTestSuite assigns them.
std::vector<std::uint8_t>* DemoPass::bytes_ = nullptr;
DecoderCore* DemoPass::core_ = nullptr;
demo::DemoPassStats DemoPass::stats_;

TEST_F(DemoPass, CommittedSampleIsWhatTheGeneratorWrites) {
  // NORVALA_SAMPLES_DIR is a string literal, so it joins the file name at compile time.
  const std::string file = test::ReadFile(NORVALA_SAMPLES_DIR "/demo-pass.kss");
  ASSERT_FALSE(file.empty()) << "samples/demo-pass.kss missing";
  const std::vector<std::uint8_t> committed(file.begin(), file.end());
  // The committed sample must match the generator's output byte for byte, so a change to the
  // generator also needs the sample rewritten.
  EXPECT_TRUE(committed == *bytes_) << "regenerate it with norvala-demo-pass";
  EXPECT_LT(bytes_->size(), 10'000'000u);
}

TEST_F(DemoPass, EveryPacketKindIsDecoded) {
  const auto& rs = Records();
  EXPECT_EQ(rs.EpsCount, stats_.eps);
  // Each EPS packet adds one COM reading, so ComCount is the EPS count plus both COM packet
  // counts.
  EXPECT_EQ(rs.ComCount, stats_.eps + stats_.com + stats_.com2);  // the EPS packet carries COM readings
  EXPECT_EQ(rs.CdhsCount, stats_.cdhs);
  EXPECT_EQ(rs.AdcsCount, stats_.adcsA + stats_.adcsB);
  EXPECT_EQ(rs.CamCount, stats_.camFrames);
  EXPECT_GE(rs.EpsCount, 30);
  EXPECT_GT(stats_.tlm, 0);
  std::int64_t tlmLines = 0;
  for (std::size_t i = 0; i < core_->Outputs().size(); ++i) {
    // A bool adds as 0 or 1, so this counts the output lines that carry the tlm marker.
    tlmLines += core_->Outputs()[i].find(" | tlm on request | ") != std::string_view::npos;
  }
  EXPECT_EQ(tlmLines, stats_.tlm);
  for (std::size_t i = 0; i < core_->FrameCount(); ++i) {
    ASSERT_NE(core_->Entry(i).tag, PacketTag::Unk) << "frame " << i;
  }
}

TEST_F(DemoPass, TimeTextsSpanAboutTenMinutes) {
  const auto& rs = Records();
  // Records are numbered from 1, so records 1 and EpsCount are the first and the last.
  const std::string* first = rs.UtcText(RecordKind::Eps, 1);
  const std::string* last = rs.UtcText(RecordKind::Eps, rs.EpsCount);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(last, nullptr);
  for (const std::string* t : {first, last}) {
    ASSERT_EQ(t->size(), 27u) << *t;
    EXPECT_EQ(t->substr(23), " UTC");
    EXPECT_EQ((*t)[14], ':');  // characters 13 to 17 are HH:MM
  }
  // The hours are at indexes 12 and 13 and the minutes at 15 and 16, so "…12:34…" gives 12 * 60 +
  // 34 = 754 minutes.
  const auto minutes = [](const std::string& t) { return std::stoi(t.substr(12, 2)) * 60 + std::stoi(t.substr(15, 2)); };
  EXPECT_GE(minutes(*last) - minutes(*first), 8);
  EXPECT_LE(minutes(*last) - minutes(*first), 11);
}

TEST_F(DemoPass, EpsValuesArePhysicallyPlausibleAndDrift) {
  struct Range {
    int slot;
    double lo, hi;
  };
  // Each entry is an EPS slot and an inclusive range that every record must fall in; an upper
  // bound of 999 only asks for at least 10.
  const Range ranges[] = {
      {1, 7.45, 7.80},   // bus
      {4, 3.2, 3.4},     {7, 4.85, 5.15},  {10, 11.7, 12.3},  // rails
      {29, 3.2, 3.4},    {39, 4.85, 5.15},
      {16, 7.4, 7.8},    {20, 7.4, 7.8},   // batteries
      {19, 5, 25},       {23, 5, 25},      // battery temperatures
      {5, 10, 999},      {8, 10, 999},     {11, 10, 999},     {14, 10, 999},
      {24, 10, 999},     {30, 10, 999},    {38, 10, 999},     {40, 10, 999},
  };
  const auto& rs = Records();
  for (const auto& r : ranges) {
    for (std::int64_t i = 1; i <= rs.EpsCount; ++i) {
      const double v = rs.Eps(i)->Slot(r.slot);
      ASSERT_TRUE(v >= r.lo && v <= r.hi) << "slot " << r.slot << " record " << i << ": " << v;
    }
  }
  // Slow drift: the battery charges and warms over the pass.
  const auto mean = [&](int slot, std::int64_t from, std::int64_t to) {
    // The range is inclusive, so from 1 to 10 averages ten records.
    double sum = 0;
    for (std::int64_t i = from; i <= to; ++i) sum += rs.Eps(i)->Slot(slot);
    return sum / static_cast<double>(to - from + 1);
  };
  const std::int64_t n = rs.EpsCount;
  // The last ten records are compared with the first ten, so at least ten records are needed. The
  // bus (slot 1) must rise by more than 0.03, and the battery temperature (slot 19) by more than
  // 2.
  EXPECT_GT(mean(1, n - 9, n) - mean(1, 1, 10), 0.03);
  EXPECT_GT(mean(19, n - 9, n) - mean(19, 1, 10), 2.0);
}

TEST_F(DemoPass, SunSensorsFollowASpin) {
  // Faces +X, +Y, -X, -Y hold sensors 0-3, 4-7, 8-11, 12-15.
  const auto& rs = Records();
  // brightest starts at 0 and darkest at 1e9, so the first reading of each face replaces both.
  std::array<double, 4> brightest{};
  std::array<double, 4> darkest{1e9, 1e9, 1e9, 1e9};
  for (std::int64_t i = 1; i <= rs.AdcsCount; ++i) {
    const auto& sun = rs.Adcs(i)->Sun;
    for (std::size_t f = 0; f < 4; ++f) {
      // Sensor 4 * f is the first sensor of face f: 0, 4, 8 and 12.
      brightest[f] = std::max(brightest[f], sun[4 * f]);
      darkest[f] = std::min(darkest[f], sun[4 * f]);
    }
    // Opposite faces are never lit together.
    EXPECT_FALSE(sun[0] > 300 && sun[8] > 300) << "record " << i;
    EXPECT_FALSE(sun[4] > 300 && sun[12] > 300) << "record " << i;
  }
  for (std::size_t f = 0; f < 4; ++f) {
    EXPECT_GT(brightest[f], 2000) << "face " << f;  // each side face turns to the sun ...
    EXPECT_LT(darkest[f], 100) << "face " << f;     // ... and away from it
  }
}

TEST_F(DemoPass, PicturesArriveAlmostWholeAndAsSent) {
  const ImageStore& store = core_->Images();
  for (int slot = 1; slot <= 3; ++slot) {
    SCOPED_TRACE(slot);
    const auto picture = demo::DemoPicture(slot);
    std::int64_t delivered = 0;
    std::int64_t wrong = 0;
    for (int p = 0; p < ImageStore::kPixels; ++p) {
      const int cell = *store.Cell(slot, p);
      // -32768 is the cleared cell value.
      if (cell == -32768) continue;  // never delivered: pictures do not go below the black level
      ++delivered;
      // A delivered cell is the picture value less 32768; for example, a picture value of 1000 is
      // stored as -31768.
      wrong += cell != picture[static_cast<std::size_t>(p)] - 32768;
    }
    EXPECT_EQ(wrong, 0);
    // Multiplying before dividing keeps 97 / 100 from truncating to 0; 307200 * 97 / 100 = 297984
    // pixels.
    EXPECT_GT(delivered, ImageStore::kPixels * 97 / 100);
    // Cells() covers every slot, so no cell anywhere in the store may be 0.
    EXPECT_EQ(std::count(store.Cells().begin(), store.Cells().end(), std::int16_t{0}), 0);
  }
  // Some chunks never arrived.
  EXPECT_GT(stats_.camMissing, 0);
  EXPECT_GT(stats_.camRepeats, 0);
  // The three pictures are different pictures.
  const auto a = demo::DemoPicture(1);
  const auto b = demo::DemoPicture(2);
  const auto c = demo::DemoPicture(3);
  const auto differing = [](const std::vector<std::uint16_t>& x, const std::vector<std::uint16_t>& y) {
    std::size_t n = 0;
    // Only pixels that differ by more than 100 count, so small noise between pictures does not.
    for (std::size_t i = 0; i < x.size(); ++i) n += std::abs(int{x[i]} - int{y[i]}) > 100;
    return n;
  };
  EXPECT_GT(differing(a, b), a.size() / 3);
  EXPECT_GT(differing(a, c), a.size() / 5);
  EXPECT_GT(differing(b, c), a.size() / 3);
  // The check at the top of the loop, which treats -32768 as never delivered, depends on no
  // picture value falling below the black level.
  EXPECT_GE(*std::min_element(a.begin(), a.end()), demo::kBlackLevel);
}

}  // namespace
}  // namespace norvala
