#pragma once
// One JSON object per line for each record, camera chunk, telemetry request
// and change of an alarm level, streamed as it is decoded.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/health/alarms.h"
#include "core/health/pass_watch.h"
#include "base/buffered_writer.h"
#include "core/decode/decoder_core.h"
#include "core/out/export_place.h"
#include "core/out/position_text.h"

namespace norvala {

// One JSON object per line for each record, camera chunk and telemetry
// request, written as it is decoded, and for each change of an alarm level.
class JsonlExport : public RecordSink, public AlarmListener, public PassListener {
 public:
  // With flushEachLine every line leaves at once (a reader waits on it).
  JsonlExport(BufferedWriter& out, bool flushEachLine);
  ~JsonlExport() override;
  std::int64_t Lines() const { return lines_; }
  // With element sets: each housekeeping record with a time says where it
  // was sent from.
  void SetOrbit(RecordOrbit* orbit) { orbit_ = orbit; }

  void OnRecord(const RecordPlace& at, const RecordSeen& r) override;
  void OnCamChunk(const RecordPlace& at, const CamChunkSeen& chunk) override;
  void OnRequest(const RecordPlace& at, const RequestSeen& request) override;
  void OnAlarm(const RecordPlace& at, const AlarmChange& change) override;
  void OnPass(const PassLine& line) override;

 private:
  // Starts a line: kind, utc, time, file and frame (null for what came in
  // no frame).
  std::string& Begin(std::string_view kind, const RecordPlace& at, bool inAFrame = true);
  // Ends the line (closing what the caller opened after Begin).
  void End(std::string_view closing);
  void Position(std::string& line, const RecordPlace& at);

  BufferedWriter& out_;
  bool flushEachLine_;
  std::int64_t lines_ = 0;
  ExportPlaceCache place_;
  RecordOrbit* orbit_ = nullptr;
  PositionTextCache position_;
  // Keys escaped once: the channels' ("\"name\":") and the sun values'.
  std::vector<std::string> channelKeys_;
  std::vector<std::string> sunKeys_;
};

}  // namespace norvala
