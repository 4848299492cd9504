#pragma once
// Records as InfluxDB line protocol: one point per record, measured by its
// kind, tagged with the satellite, the station, the packet it came in and
// its place among that packet's records of the same time text (so that no
// two points share a series and a time), one field per channel.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/decode/decoder_core.h"
#include "core/decode/packet_tests.h"
#include "core/out/position_text.h"
#include "net/forwarder.h"
#include "net/sids.h"

namespace norvala {

// The URL with "precision=ms" added when it names no precision.
std::string InfluxWriteUrl(const std::string& url);

// How InfluxDB gets the outbox's lines: batches of up to 5,000, which wait
// up to batchWaitSeconds for more (negative: until the input ends); a
// token, when not empty, as "Authorization: Token ...".
RequestShape InfluxRequestShape(const std::string& url, const std::string& token, double batchWaitSeconds);

// A line's identity in the outbox: its bytes, which name its series and its
// time, so that a record decoded again is never queued twice.
FrameId InfluxLineId(std::string_view line);

// Line protocol escaping: of a measurement, a tag key or value / field key,
// and a string field value (quotes included).
std::string InfluxMeasurement(std::string_view name);
std::string InfluxKey(std::string_view key);
std::string InfluxString(std::string_view value);

class InfluxLineSink : public RecordSink {
 public:
  using Take = std::function<void(std::string line)>;
  // station: the callsign tag, or "" for none.
  InfluxLineSink(std::string station, Take take);

  void OnRecord(const RecordPlace& at, const RecordSeen& r) override;
  void OnFrame(const RecordPlace& at, const FrameSeen& frame) override;
  bool ReadsOutputsLines() const override { return false; }

  // With element sets: each point carries where its record was sent from.
  void SetOrbit(RecordOrbit* orbit) { orbit_ = orbit; }

  std::uint64_t Lines() const { return lines_; }
  std::uint64_t WithoutTime() const { return withoutTime_; }

 private:
  struct Pending {
    std::string_view kind;
    std::string fields;
    std::uint64_t millis;
  };
  void Hold(std::string_view kind, const RecordPlace& at, std::string fields);

  std::string station_;
  Take take_;
  std::vector<Pending> pending_;  // the records of the frame being decoded
  StampMillis stamps_;
  std::array<std::unordered_map<std::string, std::uint32_t>, kPacketTests.size()> seq_;  // per packet: time text -> records
  std::vector<std::string> channelKeys_;
  std::vector<std::string> sunKeys_;
  RecordOrbit* orbit_ = nullptr;
  PositionTextCache position_;
  std::uint64_t lines_ = 0;
  std::uint64_t withoutTime_ = 0;
};

}  // namespace norvala
