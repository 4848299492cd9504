// The window's list of alarm changes: newest first, the newest 10,000 kept
// and the older counted, acknowledgement and the unacknowledged counts, and
// its CSV text.

#include "core/health/alarm_list.h"

#include <gtest/gtest.h>

#include <string>

namespace norvala {
namespace {

AlarmChange Change(int channel, double value, AlarmLevel level, AlarmLevel previous) {
  return AlarmChange{channel, value, level, previous};
}

void Feed(AlarmList& list, std::string_view time, const AlarmChange& change) {
  list.OnAlarm(RecordPlace{"pass.kss", 1, time}, change);
}

TEST(AlarmList, KeepsTheNewestChangesNewestFirstAndCountsTheOlder) {
  struct Case {
    std::size_t kept;
    int fed;
  };
  for (const Case c : {Case{3, 2}, Case{3, 3}, Case{3, 4}, Case{3, 10}, Case{AlarmList::kKept, 10'005}}) {
    AlarmList list(c.kept);
    for (int i = 0; i < c.fed; ++i) {
      Feed(list, "t" + std::to_string(i), Change(3, i, i % 2 ? AlarmLevel::Ok : AlarmLevel::Watch, AlarmLevel::Ok));
    }
    const std::size_t kept = std::min<std::size_t>(c.kept, static_cast<std::size_t>(c.fed));
    SCOPED_TRACE(testing::Message() << "kept " << c.kept << ", fed " << c.fed);
    ASSERT_EQ(list.Size(), kept);
    EXPECT_EQ(list.Dropped(), static_cast<std::uint64_t>(c.fed) - kept);
    // Row 0 is the last change fed, the last row the oldest kept.
    EXPECT_EQ(list.Row(0).timeText, "t" + std::to_string(c.fed - 1));
    EXPECT_EQ(list.Row(0).change.value, c.fed - 1);
    EXPECT_EQ(list.Row(kept - 1).timeText, "t" + std::to_string(c.fed - static_cast<int>(kept)));
  }
  AlarmList defaults;
  EXPECT_EQ(AlarmList::kKept, 10'000u);
  for (int i = 0; i < 10'001; ++i) Feed(defaults, "t", Change(1, i, AlarmLevel::Warning, AlarmLevel::Ok));
  EXPECT_EQ(defaults.Size(), 10'000u);
  EXPECT_EQ(defaults.Dropped(), 1u);
  EXPECT_EQ(defaults.Row(9'999).change.value, 1);
}

TEST(AlarmList, AcknowledgingLowersTheCountAtTheWorstLevel) {
  AlarmList list(4);
  Feed(list, "a", Change(1, 1, AlarmLevel::Warning, AlarmLevel::Ok));      // row 4 once all are in: dropped
  Feed(list, "b", Change(2, 2, AlarmLevel::Critical, AlarmLevel::Ok));     // row 3
  Feed(list, "c", Change(2, 3, AlarmLevel::Ok, AlarmLevel::Critical));     // row 2: a return, no alarm
  Feed(list, "d", Change(4, 4, AlarmLevel::Critical, AlarmLevel::Watch));  // row 1
  Feed(list, "e", Change(5, 5, AlarmLevel::Watch, AlarmLevel::Ok));        // row 0
  EXPECT_EQ(list.Dropped(), 1u);
  ASSERT_EQ(list.WorstUnacknowledged(), AlarmLevel::Critical);
  EXPECT_EQ(list.Unacknowledged(AlarmLevel::Critical), 2u);
  // The dropped warning still counts: it was never acknowledged.
  EXPECT_EQ(list.Unacknowledged(AlarmLevel::Warning), 1u);
  EXPECT_EQ(list.Unacknowledged(AlarmLevel::Ok), 0u);

  list.Acknowledge(1);
  EXPECT_TRUE(list.Row(1).acknowledged);
  EXPECT_EQ(list.Unacknowledged(AlarmLevel::Critical), 1u);
  list.Acknowledge(1);  // twice is once
  EXPECT_EQ(list.Unacknowledged(AlarmLevel::Critical), 1u);
  list.Acknowledge(2);  // the return to ok lowers nothing
  EXPECT_EQ(list.Unacknowledged(AlarmLevel::Critical), 1u);
  list.Acknowledge(3);
  EXPECT_EQ(list.WorstUnacknowledged(), AlarmLevel::Warning);
  list.Acknowledge(99);  // no such row
  list.AcknowledgeAll();
  EXPECT_FALSE(list.WorstUnacknowledged());
  for (std::size_t r = 0; r < list.Size(); ++r) EXPECT_TRUE(list.Row(r).acknowledged);

  Feed(list, "f", Change(5, 9, AlarmLevel::Severe, AlarmLevel::Watch));
  EXPECT_EQ(list.WorstUnacknowledged(), AlarmLevel::Severe);
  list.Clear();
  EXPECT_EQ(list.Size(), 0u);
  EXPECT_EQ(list.Dropped(), 0u);
  EXPECT_FALSE(list.WorstUnacknowledged());
}

TEST(AlarmList, CsvHoldsTheKeptChangesOldestFirstWithTextCellsGuarded) {
  AlarmList list;
  Feed(list, "03-May-2023 07:38:56.07 UTC", Change(4, 3.3074775976437825, AlarmLevel::Warning, AlarmLevel::Ok));
  // A time text that a spreadsheet would run, with a byte above 127 and a comma.
  Feed(list, "=cmd|' /C calc'!A0,\xE4 UTC", Change(1, -0.5, AlarmLevel::Ok, AlarmLevel::Warning));
  list.Acknowledge(1);
  EXPECT_EQ(list.Csv(),
            "utc,channel,name,value,previous,level,acknowledged\r\n"
            "03-May-2023 07:38:56.07 UTC,4,Power 3V3 A out [V],3.3074775976437825,ok,warning,yes\r\n"
            "\"'=cmd|' /C calc'!A0,\xC3\xA4 UTC\",1,SPB / MPPT Bus Voltage [V],-0.5,warning,ok,no\r\n");
  EXPECT_EQ(AlarmList().Csv(), "utc,channel,name,value,previous,level,acknowledged\r\n");
}

TEST(AlarmList, FieldsAreTheAlarmLinesAfterTheTime) {
  std::string line;
  AppendAlarmFields(line, Change(4, 3.25, AlarmLevel::Critical, AlarmLevel::Watch));
  EXPECT_EQ(line, "Power 3V3 A out [V]\t3.25\twatch -> critical");
}

}  // namespace
}  // namespace norvala
