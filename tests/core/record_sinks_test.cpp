// What the window's record sinks are handed: the Outputs lines only to a
// chain with a sink that reads them, and every event either way.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/channel_statistics.h"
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

}  // namespace
}  // namespace norvala
