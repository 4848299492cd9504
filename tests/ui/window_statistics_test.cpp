// The value chart's "Statistics" of a batch: worked out when asked for, by
// reading the batch's logs again, they must be what counting every record
// as it is decoded gives, figure for figure.

#include <QDialog>
#include <QLabel>
#include <QMenu>

#include <bit>
#include <cstdio>
#include <random>

#include "core/decode/batch_run.h"
#include "core/health/channel_statistics.h"
#include "ui/tabs/alarm_panel.h"
#include "window_test_support.h"

namespace norvala::test {
namespace {

// Turns a running index into a time of hundredths of a second under a fixed date and hour: i % 100
// gives the hundredths, i / 100 % 60 the seconds and i / 6000 % 60 the minutes, so i = 6123 gives
// "11:01:01.23".
std::string Stamp(int i) {
  char text[32];
  std::snprintf(text, sizeof text, "15-Nov-2014 11:%02d:%02d.%02d", i / 6000 % 60, i / 100 % 60, i % 100);
  return text;
}

// Packets of every kind with random fields, `n` of each, under changing times.
KissLogBuilder RandomPass(unsigned seed, int n) {
  std::mt19937 random(seed);
  KissLogBuilder log;
  for (int i = 0; i < n; ++i) {
    // A time line comes before pass 0 and then before every ninth pass, so no frame is written
    // before a time.
    if (i % 9 == 0) log.Utc(Stamp(i));
    for (FrameBytes f : {EpsFrame(), ComFrame(), Com2Frame(), CdhsFrame(), AdcsAFrame(), AdcsBFrame()}) {
      // Each `f` is a fresh copy of a built frame, so every pass starts from the same bytes. The
      // first 26 bytes stay as built, and every byte from offset 26 to the end takes a random
      // value.
      for (std::size_t p = 26; p < f.size(); ++p) f.Set(static_cast<int>(p), static_cast<std::uint8_t>(random()));
      log.Frame(f);
    }
  }
  return log;
}

// The figures the plain way: a core of its own with the statistics handed
// every record as it is decoded.
ChannelStatistics CountedPerRecord(const std::vector<std::string>& paths) {
  DecoderCore core;
  ChannelStatistics statistics;
  // The sink is set only for this run and cleared before returning. Locals are destroyed in
  // reverse order, so `statistics` goes first, and clearing keeps the core from holding a pointer
  // to it after that.
  core.SetRecordSink(&statistics);
  RunBatch(core, paths);
  core.SetRecordSink(nullptr);
  return statistics;
}

void ExpectSameFigures(const ChannelStatistics& shown, const ChannelStatistics& counted) {
  // Comparing bit patterns is stricter than `==`. It tells 0.0 from -0.0, and the sums and `m2`
  // must come out of the same order of additions.
  const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  // Channel 0 is skipped; the last test shows it never has statistics.
  for (int ch = 1; ch < kChannelCount; ++ch) {
    const ChannelStats a = shown.Of(ch);
    const ChannelStats b = counted.Of(ch);
    SCOPED_TRACE(ch);
    // An ASSERT fails out of the whole function, so a count mismatch stops the checks of every
    // later channel.
    ASSERT_EQ(a.count, b.count);
    EXPECT_EQ(bits(a.minimum), bits(b.minimum));
    EXPECT_EQ(bits(a.maximum), bits(b.maximum));
    EXPECT_EQ(bits(a.sum), bits(b.sum));
    EXPECT_EQ(bits(a.m2), bits(b.m2));
    EXPECT_EQ(bits(a.runningMean), bits(b.runningMean));
    EXPECT_EQ(a.minimumTime, b.minimumTime);
    EXPECT_EQ(a.maximumTime, b.maximumTime);
  }
}

QString Shown(QDialog* dialog, const char* name) {
  const auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
  // A missing label yields "(none)", so the comparisons fail instead of dereferencing null.
  return label != nullptr ? label->text() : QStringLiteral("(none)");
}

TEST_F(WindowTest, BatchStatisticsAreWhatCountingEveryRecordGives) {
  struct Case {
    const char* name;
    std::vector<KissLogBuilder> logs;
    bool limits;  // the alarms' sink then decodes every record of the batch too
  };
  // Each case builds its logs from its own seed, so every run is the same. The last case decodes
  // only three passes.
  const Case cases[] = {
      {"one log past the stores", {RandomPass(1, 700)}, false},
      {"two logs", {RandomPass(2, 300), RandomPass(3, 450)}, false},
      {"with limits loaded", {RandomPass(4, 650)}, true},
      {"few records", {RandomPass(5, 3)}, false},
  };
  // Counts files across all cases, so each case writes new log names.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Limits are loaded only for the case that asks for them and are unloaded again at the end of
    // that case.
    if (c.limits) w().Alarms()->LoadFrom(QStringLiteral(NORVALA_SAMPLES_DIR "/limits.csv"));
    // Checks that the previous case's unloading took effect before this batch is decoded.
    ASSERT_EQ(w().Alarms()->HasLimits(), c.limits);
    QStringList picked;
    std::vector<std::string> paths;
    for (const KissLogBuilder& log : c.logs) {
      picked << Log("pass" + std::to_string(n++) + ".kss", log);
      paths.push_back(picked.back().toStdString());
    }
    OpenPicked(picked);
    // The reference figures come from a second core that decodes the same paths after the window's
    // batch.
    const ChannelStatistics counted = CountedPerRecord(paths);

    const ChannelStatistics* shown = w().Statistics();
    ASSERT_NE(shown, nullptr);
    ExpectSameFigures(*shown, counted);
    // A second call must return the same object, not work the figures out again.
    EXPECT_EQ(w().Statistics(), shown) << "worked out once per batch";
    // The window shows them: the records and the first time of the extremes.
    for (const int ch : {3, kComFirst + 1, kCdhsFirst, kAdcsLast}) {
      ASSERT_TRUE(w().HasStatistics(ch));
      QDialog* dialog = w().ShowStatistics(ch);
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(Shown(dialog, "StatRecords"), QString::number(counted.Of(ch).count)) << ch;
      EXPECT_EQ(Shown(dialog, "StatMaximumTime").toStdString(), counted.Of(ch).maximumTime) << ch;
    }
    // Loading from an empty path leaves no limits, which the next case's assertion checks.
    if (c.limits) w().Alarms()->LoadFrom(QString());
  }
}

TEST_F(WindowTest, BatchStatisticsSayWhenTheLogChangedSinceItWasDecoded) {
  const QString path = Log("pass.kss", RandomPass(7, 40));
  OpenPicked({path});
  ASSERT_TRUE(w().HasStatistics(3));
  // The log is rewritten with 60 passes after the window decoded the 40-pass version.
  RandomPass(8, 60).WriteTo(path.toStdString());
  QDialog* dialog = w().ShowStatistics(3);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Shown(dialog, "StatRecords"), "60");
  EXPECT_EQ(core_->Records().EpsCount, 40);
  bool said = false;
  // Any label of the dialog may carry the notice, so all of them are searched.
  for (const QLabel* label : dialog->findChildren<QLabel*>()) said = said || label->text().contains("changed");
  EXPECT_TRUE(said);
}

TEST_F(WindowTest, BatchWithoutRecordsOfAKindHasNoStatisticsForIt) {
  KissLogBuilder log;
  // Only an EPS frame and a TLM frame are decoded, so no CDHS record exists.
  log.Utc(Stamp(0)).Frame(EpsFrame()).Frame(TlmFrame());
  OpenPicked({Log("eps.kss", log)});
  EXPECT_TRUE(w().HasStatistics(3));
  EXPECT_FALSE(w().HasStatistics(kCdhsFirst));
  // Channel 0 has no statistics even when EPS records are present.
  EXPECT_FALSE(w().HasStatistics(0));
  w().SelectChannel(kCdhsFirst);
  // The menu is built with no parent, so the unique_ptr is its only owner.
  std::unique_ptr<QMenu> cdhsMenu(ui().MSChart1->MakeContextMenu(nullptr));
  EXPECT_FALSE(cdhsMenu->findChild<QAction*>(QStringLiteral("ChartStatistics"))->isEnabled());
}

}  // namespace
}  // namespace norvala::test
