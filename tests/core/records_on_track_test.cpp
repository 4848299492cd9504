// What the Orbit tab reads of the decoded state: a channel's stored records
// at the places of their times, and the frames of the batch shown counted by
// time, taken in as they are listed.

#include <gtest/gtest.h>

#include "core/decode/records_on_track.h"
#include "orbit/element_set.h"
#include "support/decode.h"
#include "support/orbit_sets.h"

namespace norvala {
namespace {

using test::KissLogBuilder;
using test::StampText;

RecordOrbit Orbit() {
  const Result<orbit::ElementSet> set = orbit::OnlyElementSet(test::kNorvalaSet);
  EXPECT_TRUE(set.ok());
  return RecordOrbit(std::move(orbit::Tracker::Create(set.value(), orbit::StationPlace{{49.87, 8.65, 0.1}, 0})).value());
}

// An EPS frame whose channel 3 reads `raw`.
FrameBytes Eps(std::int16_t raw) { return test::EpsFrame().S16LE(30, raw); }

TEST(RecordsOnTrack, RecordsWithATimeSitAtItsPlaceWithTheirValue) {
  const double t1 = test::kOrbitDay + 600;
  const double t2 = test::kOrbitDay + 1234.5;
  KissLogBuilder log;
  log.Frame(Eps(100))  // before any time
      .Frame(test::CdhsFrame())
      .Utc(StampText(t1))
      .Frame(Eps(200))
      .Frame(Eps(300))
      .Frame(test::CdhsFrame())
      .Timestamp("no time at all")
      .Frame(Eps(400))
      .Utc(StampText(t2))
      .Frame(Eps(500));
  const auto core = test::DecodedBatch(log);
  const RecordStores& stores = core->Records();
  ASSERT_EQ(stores.StoredCount(RecordKind::Eps), 5);
  RecordOrbit orbit = Orbit();
  const auto on = RecordsOnTrack(stores, 3, orbit);
  ASSERT_EQ(on.size(), 3u);
  const std::int64_t records[] = {2, 3, 5};
  const double times[] = {t1, t1, t2};
  for (std::size_t i = 0; i < on.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(on[i].record, records[i]);
    EXPECT_DOUBLE_EQ(on[i].seconds, times[i]);
    EXPECT_EQ(on[i].value, *stores.ChannelValue(3, records[i]));
    const orbit::Place p = orbit.Tracker().PlaceAt(times[i]).value();
    EXPECT_EQ(on[i].place.ground.latitude_deg, p.ground.latitude_deg);
    EXPECT_EQ(on[i].place.ground.longitude_deg, p.ground.longitude_deg);
    ASSERT_TRUE(on[i].place.look.has_value());
    EXPECT_EQ(on[i].place.look->elevation_deg, p.look->elevation_deg);
  }
  EXPECT_NE(on[0].value, on[1].value) << "each record's own value";
  // Another kind's records, by their own times; no channel, no records.
  const auto cdhs = RecordsOnTrack(stores, 60, orbit);
  ASSERT_EQ(cdhs.size(), 1u);
  EXPECT_EQ(cdhs[0].record, 2);
  EXPECT_DOUBLE_EQ(cdhs[0].seconds, t1);
  EXPECT_TRUE(RecordsOnTrack(stores, 0, orbit).empty());
  EXPECT_TRUE(RecordsOnTrack(stores, kChannelCount, orbit).empty());
}

TEST(HeardFrames, CountsTheFramesOfTheBatchByTime) {
  const double t1 = test::kOrbitDay + 60;
  const double t2 = test::kOrbitDay + 90;
  DecoderCore core;
  core.BeginBatch();
  test::DecodeInto(core, KissLogBuilder().Utc(StampText(t1 - 1000)).Frame(test::ComFrame()).Frame(test::ComFrame()));
  HeardFrames heard;
  // A new batch: what the last one listed does not count.
  core.BeginBatch();
  heard.Restart(core);
  KissLogBuilder log;
  log.Frame(test::ComFrame())  // still at the time the last batch ended on
      .Utc(StampText(t1))
      .Frame(test::ComFrame())
      .Frame(test::CdhsFrame())
      .Timestamp("garbled")
      .Frame(test::ComFrame())
      .Utc(StampText(t1))  // the same time again, after no time, joins its run
      .Frame(test::ComFrame())
      .Utc(StampText(t2))
      .Frame(test::ComFrame());
  test::DecodeInto(core, log);
  heard.Update(core);
  // The first frame carries the time the last batch ended on.
  ASSERT_EQ(heard.Runs().size(), 3u);
  EXPECT_DOUBLE_EQ(heard.Runs()[0].seconds, t1 - 1000);
  EXPECT_EQ(heard.Runs()[0].frames, 1u);
  EXPECT_DOUBLE_EQ(heard.Runs()[1].seconds, t1);
  EXPECT_EQ(heard.Runs()[1].frames, 3u);
  EXPECT_EQ(heard.WithoutTime(), 1u);
  const auto in = heard.Within(t1, t2);
  ASSERT_EQ(in.size(), 2u);
  EXPECT_EQ(in[0].frames + in[1].frames, 4u);
  EXPECT_EQ(heard.Within(t1 + 1, t2 - 1).size(), 0u);
  // Frames arriving later are added; taken twice, nothing counts twice.
  test::DecodeInto(core, KissLogBuilder().Utc(StampText(t2)).Frame(test::ComFrame()));
  heard.Update(core);
  heard.Update(core);
  EXPECT_EQ(heard.Runs().back().frames, 2u);
  EXPECT_DOUBLE_EQ(heard.Runs().back().seconds, t2);
  // A core started over is read from its start.
  core.ResetToStart();
  test::DecodeInto(core, KissLogBuilder().Utc(StampText(t2)).Frame(test::ComFrame()));
  heard.Update(core);
  ASSERT_EQ(heard.Runs().size(), 1u);
  EXPECT_EQ(heard.Runs()[0].frames, 1u);
  EXPECT_EQ(heard.WithoutTime(), 0u);
}

TEST(HeardFrames, ALiveSessionsDroppedFramesAreNotTakenIn) {
  const double t = test::kOrbitDay + 60;
  DecoderCore core;
  core.SetLiveFrameCap(3);
  core.BeginLive();
  HeardFrames heard;
  heard.Restart(core);
  KissLogBuilder log;
  log.Utc(StampText(t));
  for (int i = 0; i < 5; ++i) log.Frame(test::ComFrame());
  core.FeedLive(log.bytes().data(), log.bytes().size());
  ASSERT_EQ(core.FrameCount(), 3u);
  heard.Update(core);
  ASSERT_EQ(heard.Runs().size(), 1u);
  EXPECT_EQ(heard.Runs()[0].frames, 3u);
  core.FeedLive(log.bytes().data(), log.bytes().size());
  heard.Update(core);
  EXPECT_EQ(heard.Runs()[0].frames, 6u) << "the three taken before and the three still listed";
}

}  // namespace
}  // namespace norvala
