// What the window's record sinks are handed: the Outputs lines only to a
// chain with a sink that reads them, and every event either way; and the
// statistics over every record, as a plain computation per record finds them.

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/health/channel_statistics.h"
#include "decoders/packet_layouts.h"
#include "support/decode.h"

namespace norvala {
namespace {

using test::KissLogBuilder;

// Keeps what it is handed of chunks and requests.
class LineRecorder : public RecordSink {
 public:
  explicit LineRecorder(bool reads) : reads_(reads) {}
  void OnCamChunk(const RecordPlace&, const CamChunkSeen& c) override {
    lines.emplace_back(c.line);
    slots.push_back(c.slot);
  }
  void OnRequest(const RecordPlace&, const RequestSeen& r) override {
    lines.emplace_back(r.line);
    slots.push_back(0);
    ids.push_back(std::string(r.frameIds) + "/" + std::string(r.commandIds));
  }
  bool ReadsOutputsLines() const override { return reads_; }

  std::vector<std::string> lines;
  std::vector<unsigned> slots;
  std::vector<std::string> ids;

 private:
  bool reads_;
};

KissLogBuilder ChunksAndRequests() {
  KissLogBuilder log;
  log.Utc("15-Nov-2014 10:00:00.00");
  for (std::uint8_t i = 0; i < 6; ++i) {
    log.Frame(test::CamFrame(static_cast<std::uint8_t>(1 + i % 3), 200u * i)).Frame(test::TlmFrame());
  }
  return log;
}

TEST(RecordSinks, LinesGoToAChainWithAReaderOfThemAndEventsToEveryChain) {
  struct Case {
    const char* name;
    std::vector<bool> reads;  // one sink each, before the statistics
    bool linesWritten;
  };
  const Case cases[] = {
      {"a reader alone", {true}, true},
      {"a reader after a sink that reads none", {false, true}, true},
      {"no reader", {false}, false},
      {"no reader, two sinks", {false, false}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::unique_ptr<LineRecorder>> recorders;
    ChannelStatistics statistics;
    RecordSinks chain;
    for (const bool reads : c.reads) {
      recorders.push_back(std::make_unique<LineRecorder>(reads));
      chain.Add(recorders.back().get());
    }
    chain.Add(&statistics);
    DecoderCore core;
    core.SetRecordSink(&chain);
    core.BeginBatch();
    test::DecodeInto(core, ChunksAndRequests());
    core.SetRecordSink(nullptr);

    ASSERT_EQ(core.Outputs().size(), 12u);
    for (const auto& r : recorders) {
      ASSERT_EQ(r->lines.size(), 12u);
      for (std::size_t i = 0; i < r->lines.size(); ++i) {
        EXPECT_EQ(r->lines[i], c.linesWritten ? core.Outputs()[i] : std::string()) << i;
        EXPECT_EQ(r->slots[i], i % 2 == 0 ? 1 + (i / 2) % 3 : 0u) << i;
      }
      for (const std::string& ids : r->ids) EXPECT_EQ(ids == "/", !c.linesWritten) << ids;
    }
  }
}

// The statistics the plain way: each data frame's records decoded again
// from the frame buffer it was decoded from (handed to OnFrame), each by the
// plain loop over its layout's rows into a new record, and each channel's
// figures updated by ChannelStats::Add, one record and channel at a time.
class PlainStatistics : public RecordSink {
 public:
  void OnFrame(const RecordPlace& at, const FrameSeen& frame) override {
    if (frame.timestamp) return;
    FrameBuffer fb;
    fb.Store(frame.head, FrameBuffer::kLast);
    for (std::size_t t = 0; t < kPacketTests.size(); ++t) {
      if ((frame.tests & 1u << t) == 0) continue;
      const std::string_view test = kPacketTests[t].name;
      if (test == "EPS") Add<EpsRecord>(fb, EpsPacketLayout, 1, kEpsLast, at);
      if (test == "COM-in-EPS") Add<ComRecord>(fb, ComInEpsLayout, kComFirst, kComLast, at);
      if (test == "COM") Add<ComRecord>(fb, ComPacketLayout, kComFirst, kComLast, at);
      if (test == "COM-2") Add<ComRecord>(fb, Com2PacketLayout, kComFirst, kComLast, at);
      if (test == "CDHS") Add<CdhsRecord>(fb, CdhsPacketLayout, kCdhsFirst, kCdhsLast, at);
      if (test == "ADCS-A") Add<AdcsRecord>(fb, AdcsALayout, kAdcsFirst, kAdcsLast, at);
      if (test == "ADCS-B") Add<AdcsRecord>(fb, AdcsBLayout, kAdcsFirst, kAdcsLast, at);
    }
  }
  std::array<ChannelStats, kChannelCount> stats{};

 private:
  template <typename Record>
  void Add(const FrameBuffer& fb, std::span<const FieldRow> layout, int first, int last, const RecordPlace& at) {
    Record r{};
    ApplyRows(fb, layout, r);
    for (int ch = first; ch <= last; ++ch) {
      stats[static_cast<std::size_t>(ch)].Add(static_cast<double>(r.Slot(ch)), at.timeText);
    }
  }
};

// Bit for bit: a figure that differs in its last place is a different figure.
void ExpectSameBits(double fast, double plain, int channel, const char* what) {
  EXPECT_EQ(std::bit_cast<std::uint64_t>(fast), std::bit_cast<std::uint64_t>(plain))
      << "channel " << channel << " " << what << ": " << fast << " against " << plain;
}

// A packet with random bytes from position 26 to its closing byte.
FrameBytes Randomised(FrameBytes f, std::mt19937& random) {
  for (std::size_t p = 26; p < f.size(); ++p) f.Set(static_cast<int>(p), static_cast<std::uint8_t>(random()));
  return f;
}

std::string Stamp(int i) {
  char text[32];
  std::snprintf(text, sizeof text, "15-Nov-2014 10:%02d:%02d.%02d", i / 6000 % 60, i / 100 % 60, i % 100);
  return text;
}

// Every kind of record, 700 of each: past the 500 the stores keep.
std::vector<KissLogBuilder> RandomFieldsPastTheStores() {
  std::mt19937 random(3);
  KissLogBuilder log;
  for (int i = 0; i < 700; ++i) {
    if (i % 7 == 0) log.Utc(Stamp(i));
    for (const FrameBytes& f : {test::EpsFrame(), test::ComFrame(), test::Com2Frame(), test::CdhsFrame(),
                                test::AdcsAFrame(), test::AdcsBFrame()}) {
      log.Frame(Randomised(f, random));
    }
  }
  return {log};
}

// Each record a new maximum of every EPS reading, then each a new minimum:
// every record moves the extremes and their times.
std::vector<KissLogBuilder> RisingThenFalling() {
  KissLogBuilder log;
  for (int i = 0; i < 1200; ++i) {
    log.Utc(Stamp(i));
    FrameBytes f = test::EpsFrame();
    const auto raw = static_cast<std::int16_t>(i < 600 ? i * 50 : 60000 - i * 60);
    for (int slot = 1; slot <= 48; ++slot) f.S16LE(24 + 2 * slot, raw);
    log.Frame(f);
  }
  return {log};
}

// The same few values again and again under changing times: the first
// record holding an extreme names its time. Records before the first stamp
// have an empty time.
std::vector<KissLogBuilder> RepeatsAndNoTimeYet() {
  std::mt19937 random(11);
  KissLogBuilder log;
  for (int i = 0; i < 900; ++i) {
    if (i == 300 || (i % 97 == 0 && i > 300)) log.Utc(Stamp(i));
    FrameBytes adcs = i % 2 ? test::AdcsAFrame() : test::AdcsBFrame();
    for (std::size_t p = 26; p < adcs.size(); ++p) adcs.Set(static_cast<int>(p), static_cast<std::uint8_t>(random() % 3));
    FrameBytes cdhs = test::CdhsFrame();
    for (std::size_t p = 26; p < cdhs.size(); ++p) cdhs.Set(static_cast<int>(p), static_cast<std::uint8_t>(random() % 2 * 255));
    log.Frame(adcs).Frame(cdhs);
  }
  return {log};
}

// Short packets over what longer frames left in the buffer, and a batch of
// two logs, whose statistics run on over the second.
std::vector<KissLogBuilder> ShortFramesAndTwoLogs() {
  std::mt19937 random(5);
  std::vector<KissLogBuilder> logs(2);
  for (int i = 0; i < 1100; ++i) {
    KissLogBuilder& log = logs[i < 550 ? 0 : 1];
    if (i % 50 == 0) log.Utc(Stamp(i));
    FrameBytes eps = Randomised(test::EpsFrame(), random);
    if (i % 3 == 0) eps.bytes().resize(26 + random() % 100);
    FrameBytes com = Randomised(test::ComFrame(), random);
    if (i % 4 == 0) com.bytes().resize(30);
    log.Frame(eps).Frame(com);
  }
  return logs;
}

TEST(Statistics, EveryRecordCountsAsThePlainComputationPerRecordCountsIt) {
  struct Case {
    const char* name;
    std::function<std::vector<KissLogBuilder>()> logs;
  };
  const Case cases[] = {
      {"random fields past the stores", RandomFieldsPastTheStores},
      {"rising then falling", RisingThenFalling},
      {"repeats, and no time yet", RepeatsAndNoTimeYet},
      {"short frames, two logs", ShortFramesAndTwoLogs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelStatistics statistics;
    PlainStatistics plain;
    // As the window chains them, with the plain count beside.
    RecordSinks chain;
    chain.Add(&statistics);
    chain.Add(&plain);
    DecoderCore core;
    core.SetRecordSink(&chain);
    core.BeginBatch();
    for (const KissLogBuilder& log : c.logs()) test::DecodeInto(core, log);
    core.SetRecordSink(nullptr);

    int channelsWithRecords = 0;
    for (int ch = 1; ch < kChannelCount; ++ch) {
      const ChannelStats fast = statistics.Of(ch);
      const ChannelStats& slow = plain.stats[static_cast<std::size_t>(ch)];
      ASSERT_EQ(fast.count, slow.count) << "channel " << ch;
      channelsWithRecords += fast.count > 0;
      ExpectSameBits(fast.minimum, slow.minimum, ch, "minimum");
      ExpectSameBits(fast.maximum, slow.maximum, ch, "maximum");
      ExpectSameBits(fast.sum, slow.sum, ch, "sum");
      ExpectSameBits(fast.m2, slow.m2, ch, "m2");
      ExpectSameBits(fast.Mean(), slow.Mean(), ch, "mean");
      ExpectSameBits(fast.StandardDeviation(), slow.StandardDeviation(), ch, "deviation");
      EXPECT_EQ(fast.minimumTime, slow.minimumTime) << "channel " << ch;
      EXPECT_EQ(fast.maximumTime, slow.maximumTime) << "channel " << ch;
    }
    EXPECT_GT(channelsWithRecords, 0);
  }
}

}  // namespace
}  // namespace norvala
