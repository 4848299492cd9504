// Binary time stamps, the rolling record stores of a live session, and the
// live stream's framing, stamping and recording without any network.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/decode/decoder_core.h"
#include "core/live/live_loop.h"
#include "core/live/live_reader.h"
#include "kiss/live_stream.h"
#include "kiss/time_stamp.h"
#include "kiss/kiss_framer.h"
#include "support/fake_tnc.h"
#include "support/kiss_log_builder.h"
#include "support/run_command.h"

namespace norvala {
namespace {

using test::Bytes;
using test::KissLogBuilder;


void Decode(DecoderCore& core, const Bytes& log) {
  core.BeginBatch();
  core.DecodeLogBytes(log.data(), log.size());
}

TEST(BinaryTimeStamp, MillisecondsBecomeTheStationTimeText) {
  struct Case {
    std::uint64_t millis;
    const char* text;
  };
  const Case cases[] = {
      {1683099536077, "03-May-2023 07:38:56.07 UTC"},
      {0, "01-Jan-1970 00:00:00.00 UTC"},
      {1709251199999, "29-Feb-2024 23:59:59.99 UTC"},  // hundredths cut, not rounded into March
      {0x0000018CC0DB07FF, "31-Dec-2023 17:10:29.11 UTC"},  // C0 and DB among the bytes, escaped in the log
      {0x000001C0DBC0DBC0, "02-Feb-2031 20:56:38.08 UTC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(UtcStampText(c.millis), c.text);
    const Bytes log = KissLogBuilder().Frame(test::BinaryStampFrame(c.millis)).Frame(test::EpsFrame()).bytes();
    DecoderCore core;
    Decode(core, log);
    EXPECT_EQ(core.TimeText(), c.text);
    ASSERT_EQ(core.Records().EpsCount, 1);
    EXPECT_EQ(core.Records().Eps(1)->UtcText, c.text);
    EXPECT_EQ(core.TimeOf(0), c.text);
  }
}

TEST(BinaryTimeStamp, OtherTimestampFramesAreReadAsText) {
  struct Case {
    const char* name;
    Bytes frame;
    std::string text;
  };
  const Case cases[] = {
      // Nine bytes, but position 2 is no 0: text as before (9 and all but the last byte).
      {"position 2 set", {9, 0x01, 0, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46}, std::string("\t\x01\0ABCDE", 8)},
      {"position 3 set", {9, 0, 0x02, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46}, std::string("\t\0\x02" "ABCDE", 8)},
      // Zeros at 2 and 3, but ten bytes long.
      {"ten bytes", {9, 0, 0, 1, 0x87, 0xE0, 0x8C, 0xCA, 0xCD, 0}, std::string("\t\0\0\x01\x87\xE0\x8C\xCA\xCD", 9)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DecoderCore core;
    Decode(core, KissLogBuilder().Frame(c.frame).Frame(test::EpsFrame()).bytes());
    EXPECT_EQ(core.TimeText(), c.text);
  }
}

// 520 EPS packets, each with its own time text.
Bytes ManyEpsPackets(int n) {
  KissLogBuilder log;
  for (int i = 1; i <= n; ++i) log.Frame(test::BinaryStampFrame(1683099536077 + 1000ull * i)).Frame(test::EpsFrame().S16LE(26, static_cast<std::int16_t>(i)));
  return log.bytes();
}

TEST(LiveRecordStores, LiveKeepsTheNewest500AndALogTheFirst500) {
  const Bytes log = ManyEpsPackets(520);
  const auto stamp = [](int i) { return UtcStampText(1683099536077 + 1000ull * i); };

  DecoderCore file;
  Decode(file, log);
  EXPECT_EQ(file.Records().EpsCount, 520);
  EXPECT_EQ(file.Records().Eps(1)->UtcText, stamp(1));
  EXPECT_EQ(file.Records().Eps(500)->UtcText, stamp(500));

  DecoderCore live;
  live.BeginLive();
  // Whole frames in handfuls, as a live stream hands them over.
  const auto frames = test::SplitFrames(log);
  for (const auto& f : frames) live.FeedLive(f.data(), f.size());
  live.ShowLiveSummary();
  const RecordStores& rs = live.Records();
  EXPECT_EQ(rs.EpsCount, 520);
  EXPECT_EQ(rs.StoredCount(RecordKind::Eps), 500);
  EXPECT_EQ(rs.Eps(1)->UtcText, stamp(21));
  EXPECT_EQ(rs.Eps(500)->UtcText, stamp(520));
  EXPECT_EQ(rs.Eps(0), nullptr);
  EXPECT_EQ(rs.Eps(501), nullptr);
  // Each record holds its own packet's values, and the boxes show the newest.
  EXPECT_EQ(*rs.ChannelValue(1, 1), *file.Records().ChannelValue(1, 21));
  EXPECT_EQ(*rs.ChannelValue(1, 500), *[&] {
    DecoderCore last;
    Decode(last, KissLogBuilder().Frame(test::EpsFrame().S16LE(26, 520)).bytes());
    return last.Records().ChannelValue(1, 1);
  }());
  EXPECT_EQ(live.FramesInFile(), 520);

  // A new batch ends the rolling window.
  live.BeginBatch();
  live.DecodeLogBytes(log.data(), log.size());
  EXPECT_EQ(live.Records().Eps(1)->UtcText, stamp(1));
}

// A source that hands out a script of pieces and breaks.
class ScriptedSource : public ByteSource {
 public:
  struct Step {
    Bytes bytes;
    bool restart = false;
    bool fail = false;  // the source breaks off for good
  };
  ScriptedSource(std::deque<Step> steps, bool link) : steps_(std::move(steps)), link_(link) {}
  SourceRead Read(std::uint8_t* buffer, std::size_t capacity, int) override {
    if (steps_.empty()) return {SourceStatus::End, 0};
    Step& s = steps_.front();
    if (s.fail) {
      steps_.pop_front();
      return Fail(Failure{"link broke", EIO});
    }
    if (s.restart) {
      steps_.pop_front();
      return {SourceStatus::Restart, 0};
    }
    const std::size_t n = std::min(capacity, s.bytes.size());
    std::copy_n(s.bytes.begin(), n, buffer);
    s.bytes.erase(s.bytes.begin(), s.bytes.begin() + static_cast<std::ptrdiff_t>(n));
    if (s.bytes.empty()) steps_.pop_front();
    return {SourceStatus::Bytes, n};
  }
  bool IsLink() const override { return link_; }
  std::string Name() const override { return "script"; }

 private:
  std::deque<Step> steps_;
  bool link_;
};

// Every frame the stream hands on, de-escaped, in order.
std::vector<Bytes> RunStream(ScriptedSource& source, std::uint64_t* dataFrames = nullptr, std::uint64_t* cut = nullptr,
                             std::uint64_t* loose = nullptr) {
  LiveStream stream(source);
  Bytes all;
  for (int i = 0; i < 10000; ++i) {
    const auto step = stream.Read(all, 0);
    if (step.status == SourceStatus::End) break;
  }
  if (dataFrames) *dataFrames = stream.DataFrames();
  if (cut) *cut = stream.CutFrames();
  if (loose) *loose = stream.LooseBytes();
  std::vector<Bytes> frames;
  for (const auto& f : test::SplitFrames(all)) {
    Bytes plain;
    KissFramer framer;
    framer.Feed(f.data(), f.size(), [&](const std::uint8_t* head, std::uint64_t length) {
      plain.assign(head, head + std::min<std::uint64_t>(length, 512));  // the framer hands on the first 512 bytes
    });
    frames.push_back(plain);
  }
  return frames;
}

bool IsClockStamp(const Bytes& frame) {
  // 9, "DD-Mon-YYYY HH:MM:SS.cc UTC", line feed
  return frame.size() == 29 && frame[0] == 9 && frame[3] == '-' && frame[7] == '-' && frame[25] == 'U' &&
         frame.back() == 0x0A;
}

TEST(LiveStream, CutFramesAreLeftOutAndTheClockStampsUntilTheLinkDoes) {
  const Bytes a = test::EpsFrame().Set(30, 0xC0).bytes();  // escaped on the wire
  const Bytes b = test::ComFrame().Set(40, 0xDB).bytes();
  const Bytes c = test::TlmFrame().bytes();
  const Bytes wireA = KissLogBuilder().Frame(a).bytes();
  const Bytes wireB = KissLogBuilder().Frame(b).bytes();
  const Bytes wireC = KissLogBuilder().Frame(c).bytes();
  const Bytes stamp = test::BinaryStampFrame(1683099536077);
  const Bytes wireStamp = KissLogBuilder().Frame(stamp).bytes();
  Bytes cutB(wireB.begin(), wireB.begin() + 20);

  // Bytes before the first FEND are no frame; b is cut by a restart, then sent whole.
  std::deque<ScriptedSource::Step> steps;
  steps.push_back({{'x', 'y'}});
  for (const auto byte : wireA) steps.push_back({{byte}});
  steps.push_back({cutB});
  steps.push_back({{}, true});
  steps.push_back({wireB});
  // The link stamps from here: none of ours before c.
  steps.push_back({wireStamp});
  steps.push_back({wireC});
  steps.push_back({wireC});
  // A new connection earns trust anew.
  steps.push_back({{}, true});
  steps.push_back({wireA});

  ScriptedSource link(steps, true);
  std::uint64_t data = 0;
  std::uint64_t cut = 0;
  std::uint64_t loose = 0;
  const auto frames = RunStream(link, &data, &cut, &loose);
  ASSERT_EQ(frames.size(), 9u);
  EXPECT_TRUE(IsClockStamp(frames[0]));
  EXPECT_EQ(frames[1], a);
  EXPECT_TRUE(IsClockStamp(frames[2]));
  EXPECT_EQ(frames[3], b);
  EXPECT_EQ(frames[4], stamp);
  EXPECT_EQ(frames[5], c);
  EXPECT_EQ(frames[6], c);
  EXPECT_TRUE(IsClockStamp(frames[7]));
  EXPECT_EQ(frames[8], a);
  EXPECT_EQ(data, 5u);
  EXPECT_EQ(cut, 1u);
  // The link's health counts what was in no whole frame: "xy" and the cut b after its FEND.
  EXPECT_EQ(loose, 2u + (cutB.size() - 1));

  // A followed file has its own stamps: the clock adds none.
  ScriptedSource file(steps, false);
  const auto fileFrames = RunStream(file);
  ASSERT_EQ(fileFrames.size(), 6u);
  EXPECT_EQ(fileFrames[0], a);
  EXPECT_EQ(fileFrames[1], b);
}

// A frame longer than the stream keeps is still a frame, counted and decoded
// as a log's framer counts and decodes it: later frames keep their numbers.
TEST(LiveStream, FramesPastTheLimitCountAsInAFile) {
  for (const std::size_t length : {LiveStream::kMaxFrame - 1, LiveStream::kMaxFrame, LiveStream::kMaxFrame + 1,
                                   LiveStream::kMaxFrame + 300'000}) {
    SCOPED_TRACE(length);
    test::FrameBytes big = test::EpsFrame();
    Bytes longFrame = big.bytes();
    longFrame.resize(length, 0x11);
    longFrame[length - 1] = 0xC0;  // escaped on the wire, past the limit when the frame is long
    const Bytes log = KissLogBuilder().Frame(test::TlmFrame()).Frame(longFrame).Frame(test::ComFrame()).bytes();
    std::deque<ScriptedSource::Step> steps{{log}};
    ScriptedSource file(steps, false);
    std::uint64_t data = 0;
    std::uint64_t cut = 0;
    const auto frames = RunStream(file, &data, &cut);
    EXPECT_EQ(data, 3u);
    EXPECT_EQ(cut, 0u);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(Bytes(frames[1].begin(), frames[1].begin() + 512), Bytes(longFrame.begin(), longFrame.begin() + 512));
    EXPECT_EQ(frames[2], test::ComFrame().bytes());

    // Decoded live, the frames are numbered and decoded as in a file.
    DecoderCore fileCore;
    Decode(fileCore, log);
    DecoderCore live;
    live.BeginLive();
    for (const auto& f : test::SplitFrames(log)) {
      std::deque<ScriptedSource::Step> one{{f}};
      ScriptedSource piece(one, false);
      LiveStream stream(piece);
      Bytes out;
      bool ended = false;
      for (int i = 0; i < 1000 && !ended; ++i) ended = stream.Read(out, 0).status == SourceStatus::End;
      ASSERT_TRUE(ended) << "the stream did not end after its one frame";
      live.FeedLive(out.data(), out.size());
    }
    ASSERT_EQ(live.FrameCount(), fileCore.FrameCount());
    for (std::size_t i = 0; i < live.FrameCount(); ++i) EXPECT_EQ(live.HexDumpLine(i), fileCore.HexDumpLine(i));
    EXPECT_EQ(live.Records().EpsCount, fileCore.Records().EpsCount);
  }
}

TEST(LiveStream, StopsAfterTheFramesAskedForAndKeepsTheRest) {
  KissLogBuilder log;
  for (int i = 0; i < 5; ++i) log.Frame(test::TlmFrame().Set(26, static_cast<std::uint8_t>(i)));
  std::deque<ScriptedSource::Step> steps{{log.bytes()}};
  ScriptedSource file(steps, false);
  LiveStream stream(file);
  Bytes out;
  EXPECT_EQ(stream.Read(out, 0, 2).dataFrames, 2u);
  EXPECT_EQ(test::SplitFrames(out).size(), 2u);
  EXPECT_EQ(stream.Read(out, 0, 10).dataFrames, 3u);
  EXPECT_EQ(out, log.bytes());
}

// The recording's data frames, escaped as on the wire, and the text of the
// clock stamp recorded before each.
struct Recorded {
  Bytes dataFrames;
  std::vector<std::string> stamps;
};
Recorded ReadRecording(const std::filesystem::path& path) {
  const std::string file = test::ReadFile(path);
  Recorded r;
  std::string stamp;
  for (const auto& f : test::SplitFrames(Bytes(file.begin(), file.end()))) {
    if (f[1] == 9) {
      stamp.assign(f.begin() + 2, f.end() - 2);  // 9, the text, line feed, FEND
      continue;
    }
    r.dataFrames.insert(r.dataFrames.end(), f.begin(), f.end());
    r.stamps.push_back(stamp);
    stamp.clear();
  }
  return r;
}

// A frame too long for the lists reaches the recording whole, streamed as it
// comes, behind the same clock stamp the core takes for it; one that the link
// breaks off, or that is open when the session ends, leaves nothing behind.
TEST(LiveStream, ARecordingGetsLongFramesWholeAndLosesOnlyOneThatBrokeOff) {
  Bytes longFrame = test::EpsFrame().bytes();
  longFrame.resize(LiveStream::kMaxFrame + 300'000, 0x11);
  longFrame[LiveStream::kMaxFrame + 5] = 0xC0;  // escaped, past what the lists keep
  const Bytes tlm = KissLogBuilder().Frame(test::TlmFrame()).bytes();
  const Bytes com = KissLogBuilder().Frame(test::ComFrame()).bytes();
  const Bytes wireLong = KissLogBuilder().Frame(longFrame).bytes();
  const auto pieces = [&](std::size_t upTo) {
    std::deque<ScriptedSource::Step> steps;
    for (std::size_t at = 0; at < upTo; at += 200'000) {
      steps.push_back({Bytes(wireLong.begin() + static_cast<std::ptrdiff_t>(at),
                             wireLong.begin() + static_cast<std::ptrdiff_t>(std::min(upTo, at + 200'000)))});
    }
    return steps;
  };
  const auto join = [](std::initializer_list<const Bytes*> parts) {
    Bytes all;
    for (const Bytes* p : parts) all.insert(all.end(), p->begin(), p->end());
    return all;
  };
  struct Case {
    const char* name;
    std::size_t longSent;  // bytes of the long frame on the wire
    bool restart;          // the link drops after them
    bool comAfter;
    Bytes recorded;        // the data frames the recording holds
    std::uint64_t cut;
  };
  const Case cases[] = {
      {"whole", wireLong.size(), false, true, join({&tlm, &wireLong, &com}), 0},
      {"broken off, then the link goes on", LiveStream::kMaxFrame + 100'000, true, true, join({&tlm, &com}), 1},
      {"the session ends inside it", LiveStream::kMaxFrame + 100'000, false, false, join({&tlm}), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::deque<ScriptedSource::Step> steps{{tlm}};
    for (auto& piece : pieces(c.longSent)) steps.push_back(std::move(piece));
    if (c.restart) steps.push_back({{}, true});
    if (c.comAfter) steps.push_back({com});
    ScriptedSource link(steps, true);
    test::TempDir dir;
    FrameRecorder recorder;
    const Status opened = recorder.Open((dir / "rec.kss").string());
    ASSERT_TRUE(opened.ok()) << opened.error();
    DecoderCore core;
    const auto outcome = RunLiveSession(core, link, &recorder, {}, [] { return false; });
    EXPECT_TRUE(outcome.recording.ok()) << outcome.recording.error();
    EXPECT_EQ(outcome.cutFrames, c.cut);
    const Recorded r = ReadRecording(dir / "rec.kss");
    EXPECT_TRUE(r.dataFrames == c.recorded);
    EXPECT_EQ(recorder.BytesWritten(), test::ReadFile(dir / "rec.kss").size());
    // Every recorded data frame has its clock stamp, the one the core took.
    ASSERT_EQ(r.stamps.size(), core.FrameCount());
    for (std::size_t i = 0; i < r.stamps.size(); ++i) EXPECT_EQ(r.stamps[i], core.TimeOf(i)) << i;

    // Frames are read again from the recording, but the long frame, recorded
    // whole and decoded cut, keeps its payload in memory: with the recording
    // gone, only its row still shows bytes.
    DecoderCore fromRecording;
    fromRecording.BeginBatch();
    const auto bytes = test::ReadFile(dir / "rec.kss");
    fromRecording.DecodeLogBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ASSERT_EQ(fromRecording.FrameCount(), core.FrameCount());
    std::filesystem::resize_file(dir / "rec.kss", 0);
    for (std::size_t i = 0; i < core.FrameCount(); ++i) {
      const bool isLong = core.Entry(i).payloadLength == 512 - 17;
      EXPECT_EQ(core.PayloadDumpOf(i), isLong ? fromRecording.PayloadDumpOf(i) : std::string(DecoderCore::kLogChanged)) << i;
    }
  }
}

// The window's reader records on a thread of its own and says which taken
// bytes the recording holds as they are. Fed in turns, those frames are read
// again from the recording; the long frame, recorded whole but taken cut,
// keeps its payload in memory.
TEST(LiveReader, TakenFramesAreReadAgainFromTheRecording) {
  Bytes longFrame = test::EpsFrame().bytes();
  longFrame.resize(LiveStream::kMaxFrame + 1000, 0x22);
  KissLogBuilder before, after;
  for (int k = 0; k < 100; ++k) before.Frame(test::TlmFrame().Set(20, static_cast<std::uint8_t>(k)));
  for (int k = 0; k < 100; ++k) after.Frame(test::ComFrame().Set(40, static_cast<std::uint8_t>(k)));
  // Each part in reads of its own: a read that ends the long frame holds no
  // other frame (one that does is kept in memory whole).
  std::deque<ScriptedSource::Step> steps;
  for (const Bytes& part : {before.bytes(), KissLogBuilder().Frame(longFrame).bytes(), after.bytes()}) {
    for (std::size_t at = 0; at < part.size(); at += 777) {
      steps.push_back({Bytes(part.begin() + static_cast<std::ptrdiff_t>(at),
                             part.begin() + static_cast<std::ptrdiff_t>(std::min(part.size(), at + 777)))});
    }
  }
  test::TempDir dir;
  const auto recording = dir / "rec.kss";
  LiveReader reader(std::make_unique<ScriptedSource>(steps, false), recording.string());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (reader.CurrentProgress().running && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_FALSE(reader.CurrentProgress().running) << "the reader had not read its source to the end in 20 s";
  reader.Stop();
  std::vector<std::uint8_t> taken;
  std::vector<LiveReader::RecordedRun> runs;
  reader.TakeFrames(taken, nullptr, &runs);
  ASSERT_FALSE(runs.empty());

  const auto feed = [&](DecoderCore& core) {
    core.BeginLive();
    for (std::size_t at = 0; at < taken.size();) {
      const std::size_t cut = WholeFramesUpTo({taken.data() + at, taken.size() - at}, 4096);
      FeedTaken(core, taken, at, cut, runs);
      at += cut;
    }
  };
  DecoderCore fromRecording;
  fromRecording.BeginBatch();
  const auto bytes = test::ReadFile(recording);
  fromRecording.DecodeLogBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  ASSERT_EQ(fromRecording.FrameCount(), 201u);

  DecoderCore whole;
  feed(whole);
  ASSERT_EQ(whole.FrameCount(), 201u);
  for (std::size_t i = 0; i < 201; ++i) EXPECT_EQ(whole.PayloadDumpOf(i), fromRecording.PayloadDumpOf(i)) << i;
  EXPECT_EQ(whole.TakeChangedLog(), "");

  DecoderCore gone;
  feed(gone);
  std::filesystem::resize_file(recording, 0);
  for (std::size_t i = 0; i < 201; ++i) {
    const bool isLong = gone.Entry(i).payloadLength == 512 - 17;
    EXPECT_EQ(gone.PayloadDumpOf(i), isLong ? fromRecording.PayloadDumpOf(i) : std::string(DecoderCore::kLogChanged)) << i;
  }
  EXPECT_EQ(gone.TakeChangedLog(), recording.string());
}

// A recording begun while a long frame streams leaves out the rest of that
// frame and starts with the next whole one.
TEST(LiveStream, ARecordingBegunInsideALongFrameStartsAfterIt) {
  Bytes longFrame = test::EpsFrame().bytes();
  longFrame.resize(LiveStream::kMaxFrame + 150'000, 0x22);
  const Bytes wireLong = KissLogBuilder().Frame(longFrame).bytes();
  const Bytes com = KissLogBuilder().Frame(test::ComFrame()).bytes();
  const std::size_t half = LiveStream::kMaxFrame + 50'000;
  std::deque<ScriptedSource::Step> steps{{Bytes(wireLong.begin(), wireLong.begin() + static_cast<std::ptrdiff_t>(half))},
                                         {Bytes(wireLong.begin() + static_cast<std::ptrdiff_t>(half), wireLong.end())},
                                         {com}};
  ScriptedSource link(steps, true);
  LiveStream stream(link);
  test::TempDir dir;
  FrameRecorder recorder;
  Bytes out;
  Bytes record;
  for (int i = 0; i < 1000; ++i) {
    record.clear();
    const auto step = stream.Read(out, 0, UINT64_MAX, &record);
    if (step.status == SourceStatus::End) break;
    if (stream.InStreamedFrame() && !recorder.IsOpen()) {
      const Status opened = recorder.Open((dir / "rec.kss").string());
      ASSERT_TRUE(opened.ok()) << opened.error();
      recorder.SkipToFrameEnd();
      continue;
    }
    if (recorder.IsOpen() && !record.empty()) {
      const Status appended = recorder.Append(record);
      ASSERT_TRUE(appended.ok()) << appended.error();
    }
  }
  ASSERT_TRUE(recorder.Close());
  EXPECT_EQ(stream.DataFrames(), 2u);
  EXPECT_TRUE(ReadRecording(dir / "rec.kss").dataFrames == com);
}

// A live session keeps the newest frames and Outputs lines up to its cap:
// what it lists is what a plain decode of the same frames lists at the end.
TEST(WholeFrameRuns, ATurnEndsOnlyBetweenFramesAndTheLastStampIsFoundWhole) {
  // Three frames as LiveStream hands them on: C0 01 02 C0 | C0 03 C0 | C0 09 'a' C0.
  const Bytes run{0xC0, 0x01, 0x02, 0xC0, 0xC0, 0x03, 0xC0, 0xC0, 0x09, 'a', 0xC0};
  const struct {
    std::size_t budget;
    std::size_t handed;
  } turns[] = {
      {0, 4}, {3, 4},  // the first frame ends at byte 3
      {4, 7}, {6, 7},  // inside or at the end of the second
      {7, 11},         // the last frame has none after it: all
      {11, 11}, {50, 11},
  };
  for (const auto& t : turns) {
    SCOPED_TRACE(t.budget);
    EXPECT_EQ(WholeFramesUpTo(run, t.budget), t.handed);
  }

  const auto stampOf = [](const Bytes& frames) {
    const auto s = LastStampFrame(frames);
    return Bytes(s.begin(), s.end());
  };
  EXPECT_EQ(stampOf(run), (Bytes{0xC0, 0x09, 'a', 0xC0}));
  Bytes two = run;
  two.insert(two.end(), {0xC0, 0x05, 0xC0, 0xC0, 0x09, 'b', 'c', 0xC0, 0xC0, 0x01, 0xC0});
  EXPECT_EQ(stampOf(two), (Bytes{0xC0, 0x09, 'b', 'c', 0xC0}));
  EXPECT_TRUE(stampOf(Bytes{0xC0, 0x01, 0xC0, 0xC0, 0x03, 0xC0}).empty());
  // A stamp whose closing FEND has not come is no frame yet.
  EXPECT_EQ(stampOf(Bytes{0xC0, 0x09, 'a', 0xC0, 0xC0, 0x09, 'b'}), (Bytes{0xC0, 0x09, 'a', 0xC0}));
}

TEST(LiveFrameCap, KeepsTheNewestFramesAsAPlainDecodeListsThem) {
  struct Case {
    const char* name;
    std::size_t cap;
    int frames;
    bool filter;  // the hex dump narrowed before the cap is reached
  };
  const Case cases[] = {
      {"under the cap", 50, 40, false},
      {"at the cap", 50, 50, false},
      {"one past", 50, 51, false},
      {"many chunks past, small cap", 7, 200'000, false},
      {"a cap across chunk borders", 70'000, 200'000, false},
      {"hex dump narrowed halfway", 300, 500, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every frame its own stamp and payload; every fifth a request line, every seventh a camera chunk.
    KissLogBuilder log;
    for (int i = 0; i < c.frames; ++i) {
      log.Frame(test::BinaryStampFrame(1683099536077 + 10ull * static_cast<unsigned>(i)));
      if (i % 5 == 0) {
        log.Frame(test::TlmFrame().Set(26, static_cast<std::uint8_t>(i)));
      } else if (i % 7 == 0) {
        log.Frame(test::CamFrame(1, static_cast<std::uint32_t>(i % 1000) * 200));
      } else {
        log.Frame(test::FrameBytes::Data(40)
                      .Set(1, 1)
                      .Set(30, static_cast<std::uint8_t>(i))
                      .Set(31, static_cast<std::uint8_t>(i >> 8))
                      .Set(32, static_cast<std::uint8_t>(i >> 16)));
      }
    }
    const Bytes bytes = log.bytes();
    DecoderCore file;
    Decode(file, bytes);

    DecoderCore live;
    live.SetLiveFrameCap(c.cap);
    live.BeginLive();
    const auto frames = test::SplitFrames(bytes);
    for (std::size_t i = 0; i < frames.size(); i += 64) {
      if (c.filter && i == frames.size() / 2 / 64 * 64) live.FilterHexDump("TLM|");
      Bytes handful;
      for (std::size_t j = i; j < std::min(frames.size(), i + 64); ++j) handful.insert(handful.end(), frames[j].begin(), frames[j].end());
      live.FeedLive(handful.data(), handful.size());
    }
    live.ShowLiveSummary();

    const std::size_t kept = std::min<std::size_t>(c.cap, file.FrameCount());
    ASSERT_EQ(live.FrameCount(), kept);
    const std::size_t skip = file.FrameCount() - kept;
    EXPECT_EQ(live.FramesDropped(), skip);
    EXPECT_EQ(live.FramesInFile(), file.FramesInFile());
    for (std::size_t i = 0; i < kept; i += std::max<std::size_t>(1, kept / 997)) {
      EXPECT_EQ(live.Entry(i).number, file.Entry(skip + i).number) << i;
      EXPECT_EQ(live.TimeOf(i), file.TimeOf(skip + i)) << i;
      EXPECT_EQ(live.PayloadDumpOf(i), file.PayloadDumpOf(skip + i)) << i;
    }
    EXPECT_EQ(live.TimeOf(kept - 1), file.TimeOf(file.FrameCount() - 1));
    const std::size_t lines = std::min<std::size_t>(c.cap, file.Outputs().size());
    ASSERT_EQ(live.Outputs().size(), lines);
    EXPECT_EQ(live.OutputsDropped(), file.Outputs().size() - lines);
    for (std::size_t i = 0; i < lines; i += std::max<std::size_t>(1, lines / 997)) {
      EXPECT_EQ(live.Outputs()[i], file.Outputs()[file.Outputs().size() - lines + i]) << i;
    }
    // The hex dump lists the kept frames (those the filter let through, and every later one).
    if (!c.filter) {
      ASSERT_EQ(live.HexDumpCount(), kept);
      EXPECT_EQ(live.HexDumpLine(0), file.HexDumpLine(skip));
      EXPECT_EQ(live.HexDumpLine(kept - 1), file.HexDumpLine(file.FrameCount() - 1));
    } else {
      // The rows the filter left, of the kept frames, then every frame after it.
      std::size_t want = 0;
      std::size_t firstUnfiltered = kept;
      for (std::size_t row = 0; row < live.HexDumpCount(); ++row) {
        EXPECT_EQ(live.HexDumpLine(row), file.HexDumpLine(skip + live.HexDumpFrame(row))) << row;
        if (live.HexDumpLine(row).rfind("TLM|", 0) != 0) firstUnfiltered = std::min<std::size_t>(firstUnfiltered, live.HexDumpFrame(row));
      }
      for (std::size_t i = 0; i < kept; ++i) {
        if (i >= firstUnfiltered || file.HexDumpLine(skip + i).rfind("TLM|", 0) == 0) ++want;
      }
      EXPECT_EQ(live.HexDumpCount(), want);
      EXPECT_LT(live.HexDumpCount(), kept);
    }
  }
}

// Time texts no kept frame names are let go in a long session, but a
// picture slot's last chunk keeps its time: the FITS file's date.
TEST(LiveFrameCap, ASlotsLastChunkKeepsItsTimeWhileOlderTimesGo) {
  DecoderCore core;
  core.SetLiveFrameCap(10);
  core.BeginLive();
  KissLogBuilder first;
  first.Utc("15-Nov-2014 10:23:45.67").Frame(test::CamFrame(2, 1280));
  core.FeedLive(first.bytes().data(), first.bytes().size());
  const std::string chunkTime(core.CoverageTime(2));
  EXPECT_NE(chunkTime.find("15-Nov-2014 10:23:45.67"), std::string::npos) << chunkTime;
  // Far more frames than the list keeps, each behind a time of its own.
  for (int round = 0; round < 4; ++round) {
    KissLogBuilder more;
    for (int i = 0; i < 40000; ++i) more.Timestamp("T" + std::to_string(round) + "-" + std::to_string(i)).Frame(Bytes{1});
    core.FeedLive(more.bytes().data(), more.bytes().size());
  }
  EXPECT_EQ(core.FrameCount(), 10u);
  EXPECT_NE(std::string(core.TimeOf(9)).find("T3-39999"), std::string::npos);
  EXPECT_EQ(core.CoverageTime(2), chunkTime);
  EXPECT_EQ(core.CoverageTime(1), "");
}

TEST(LiveFrameCap, FilesKeepEveryFrameAfterALiveSession) {
  DecoderCore core;
  core.SetLiveFrameCap(10);
  KissLogBuilder log;
  for (int i = 0; i < 30; ++i) log.Frame(test::TlmFrame().Set(26, static_cast<std::uint8_t>(i)));
  const Bytes bytes = log.bytes();
  core.BeginLive();
  core.FeedLive(bytes.data(), bytes.size());
  EXPECT_EQ(core.FrameCount(), 10u);
  core.BeginBatch();
  core.DecodeLogBytes(bytes.data(), bytes.size());
  EXPECT_EQ(core.FrameCount(), 40u);
  ASSERT_EQ(core.HexDumpCount(), 30u);
  EXPECT_EQ(core.HexDumpFrame(0), 10u);
  EXPECT_EQ(core.Entry(0).number, 21u);
  EXPECT_EQ(core.Entry(10).number, 1u);
}

// A source that breaks off ends the session with its reason and errno,
// after what came before it was decoded.
TEST(LiveStream, ASourceThatFailsEndsTheSessionWithItsReason) {
  const Bytes tlm = KissLogBuilder().Frame(test::TlmFrame()).bytes();
  ScriptedSource link({{tlm}, {{}, false, true}, {tlm}}, true);
  DecoderCore core;
  const LiveOutcome outcome = RunLiveSession(core, link, nullptr, {}, [] { return false; });
  EXPECT_EQ(outcome.ended.error(), "script: link broke");
  EXPECT_EQ(outcome.ended.errnum(), EIO);
  EXPECT_EQ(outcome.dataFrames, 1u);
}

TEST(SplitHostPort, ThePortFollowsTheLastColonAndBothMustBeThere) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    const char* port;
  };
  const Case cases[] = {
      {"localhost:8001", true, "localhost", "8001"},
      {"[::1]:8001", true, "::1", "8001"},
      {"::1:8001", true, "::1", "8001"},
      {"localhost", false, "", ""},
      {":8001", false, "", ""},
      {"localhost:", false, "", ""},
      {"[]:8001", false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Result<HostPort> split = SplitHostPort(c.text);
    ASSERT_EQ(split.ok(), c.ok);
    if (!c.ok) {
      EXPECT_FALSE(split.error().empty());
      continue;
    }
    EXPECT_EQ(split->host, c.host);
    EXPECT_EQ(split->port, c.port);
  }
}

// A followed log must be a regular file; the failure keeps the errno that
// tells a missing file from one that is something else.
TEST(FollowedFile, OpensOnlyARegularFile) {
  test::TempDir dir;
  KissLogBuilder().Frame(test::TlmFrame()).WriteTo(dir / "log.kss");
  std::filesystem::create_directory(dir / "folder");
  struct Case {
    std::string path;
    bool ok;
    std::string reason;
    int errnum;
  };
  const Case cases[] = {
      {(dir / "log.kss").string(), true, "", 0},
      {(dir / "none.kss").string(), false, std::strerror(ENOENT), ENOENT},
      {(dir / "folder").string(), false, "is a folder", EISDIR},
      {"/dev/null", false, "not a regular file", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    FollowedFile file(c.path);
    const Status opened = file.Open();
    EXPECT_EQ(opened.ok(), c.ok);
    EXPECT_EQ(opened.error(), c.reason);
    EXPECT_EQ(opened.errnum(), c.errnum);
  }
}

// A log that ends anywhere inside its last frame, then one frame recorded
// onto it: it decodes to the old whole frames plus exactly that one.
TEST(FrameRecorder, ALogCutInsideItsLastFrameGetsExactlyTheNewFrame) {
  const Bytes whole = KissLogBuilder().Utc("03-May-2023 07:38:56.07").Frame(test::EpsFrame()).bytes();
  const Bytes last = KissLogBuilder().Frame(test::CdhsFrame().Set(30, 0xC0).Set(31, 0xDB)).bytes();
  const Bytes added = KissLogBuilder().Frame(test::TlmFrame()).bytes();
  Bytes expected = whole;
  expected.insert(expected.end(), added.begin(), added.end());
  DecoderCore want;
  Decode(want, expected);
  test::TempDir dir;
  // Every length of the last frame but its whole: from its opening FEND alone to all but its closing FEND.
  for (std::size_t keep = 1; keep < last.size(); ++keep) {
    SCOPED_TRACE(keep);
    Bytes log = whole;
    log.insert(log.end(), last.begin(), last.begin() + static_cast<std::ptrdiff_t>(keep));
    const auto path = dir / "cut.kss";
    KissLogBuilder().Raw(log).WriteTo(path);
    FrameRecorder recorder;
    const Status opened = recorder.Open(path.string());
    ASSERT_TRUE(opened.ok()) << opened.error();
    EXPECT_EQ(recorder.TailCut(), keep - 1);
    ASSERT_TRUE(recorder.Append(added).ok());
    ASSERT_TRUE(recorder.Close().ok());
    const std::string bytes = test::ReadFile(path);
    DecoderCore got;
    Decode(got, Bytes(bytes.begin(), bytes.end()));
    ASSERT_EQ(got.FrameCount(), want.FrameCount());
    for (std::size_t i = 0; i < want.FrameCount(); ++i) EXPECT_EQ(got.HexDumpLine(i), want.HexDumpLine(i));
    EXPECT_EQ(got.TimeText(), want.TimeText());
  }
}

// Only an empty file or a KISS log (starting with FEND) is recorded onto;
// anything else is refused and left as it was.
TEST(FrameRecorder, RefusesWhatIsNoKissLog) {
  test::TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    bool opens;
  };
  const Case cases[] = {
      {"empty", "", true},
      {"one FEND", "\xC0", true},
      {"text", "hello\n", false},
      {"a frame after other bytes", std::string("xx\xC0\x01\x02\xC0", 6), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir / "rec.kss";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    FrameRecorder recorder;
    const Status opened = recorder.Open(path.string());
    EXPECT_EQ(opened.ok(), c.opens) << opened.error();
    const Status closed = recorder.Close();
    EXPECT_TRUE(closed.ok()) << closed.error();
    EXPECT_EQ(test::ReadFile(path), c.bytes);
  }
}

TEST(FrameRecorder, AppendsAndNeverTruncates) {
  test::TempDir dir;
  const auto path = dir / "live.kss";
  KissLogBuilder().Frame(test::TlmFrame()).WriteTo(path);
  const std::string before = test::ReadFile(path);
  {
    FrameRecorder recorder;
    const Status opened = recorder.Open(path.string());
    ASSERT_TRUE(opened.ok()) << opened.error();
    ASSERT_TRUE(recorder.Append(KissLogBuilder().Frame(test::EpsFrame()).bytes()).ok());
    ASSERT_TRUE(recorder.Close().ok());
  }
  const std::string after = test::ReadFile(path);
  const Bytes eps = KissLogBuilder().Frame(test::EpsFrame()).bytes();
  EXPECT_EQ(after, before + std::string(eps.begin(), eps.end()));

  FrameRecorder refused;
  const Status opened = refused.Open((dir / "no-such-folder" / "x.kss").string());
  EXPECT_FALSE(opened.ok());
  EXPECT_FALSE(opened.error().empty());
}

}  // namespace
}  // namespace norvala
