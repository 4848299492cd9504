/*
 * Writes each decoded event as one JSON object per line into a shared BufferedWriter. The events
 * are records, camera chunks, requests, alarm changes and passes. The constructor escapes every
 * channel and sun key once, and Begin writes the fields common to most events: kind, utc, time,
 * file and frame. Each handler appends its own fields, then calls End with exactly the closing
 * characters for the braces and quotes it left open. End counts the line and either flushes it or
 * leaves the buffer to Spill.
 */
#include "core/out/jsonl_export.h"

#include "base/text_conversions.h"
#include "core/decode/export_names.h"
#include "orbit/utc_time.h"

namespace norvala {

JsonlExport::JsonlExport(BufferedWriter& out, bool flushEachLine) : out_(out), flushEachLine_(flushEachLine) {
  // Sized by channel number so a channel indexes its key directly; slot 0 stays empty because the
  // loop starts at channel 1.
  channelKeys_.resize(kChannelCount);
  for (int ch = 1; ch < kChannelCount; ++ch) {
    channelKeys_[static_cast<std::size_t>(ch)] = JsonString(ChannelExportName(ch)) + ":";
  }
  // OnRecord indexes these keys by position in an ADCS record's Sun, so they must cover every Sun
  // entry.
  for (int i = 0; i < 24; ++i) sunKeys_.push_back(JsonString(SunExportName(i)) + ":");
}

JsonlExport::~JsonlExport() = default;

// This leaves the object open; the caller must finish it with End.
std::string& JsonlExport::Begin(std::string_view kind, const RecordPlace& at, bool inAFrame) {
  std::string& line = out_.Text();
  line += "{\"kind\":\"";
  line += kind;  // a fixed word of ours
  line += "\",\"utc\":";
  line += place_.JsonUtc(at.timeText);
  line += ",\"time\":";
  // This is the ISO string, or null when the time text does not parse.
  line += place_.JsonIso(at.timeText);
  line += ",\"file\":";
  line += place_.JsonFile(at.file);
  line += ",\"frame\":";
  // Events outside any frame write null rather than a frame number.
  if (inAFrame) {
    AppendUnsigned(line, at.frame);
  } else {
    line += "null";
  }
  return line;
}

void JsonlExport::End(std::string_view closing) {
  std::string& line = out_.Text();
  line += closing;
  line += '\n';
  ++lines_;
  // When set, each line reaches the stream as soon as it is complete, instead of waiting in the
  // buffer.
  if (flushEachLine_) {
    (void)out_.Flush();  // a failure stays in the writer, said when it is finished
  } else {
    out_.Spill();
  }
}

void JsonlExport::Position(std::string& line, const RecordPlace& at) {
  // Without an orbit no position fields are written, and a null place from the cache adds nothing
  // either.
  if (orbit_ == nullptr) return;
  line += position_.Text(*orbit_, at.timeText, [](std::string& text, const orbit::Place* place) {
    if (place != nullptr) AppendJsonPosition(text, *place);
  });
}

void JsonlExport::OnRecord(const RecordPlace& at, const RecordSeen& r) {
  std::string& line = Begin(RecordKindName(r.Kind()), at);
  if (const EpsRecord* eps = r.Eps()) {
    line += ",\"obc_time\":";
    line += JsonString(Latin1ToUtf8(eps->ObcTime));
  }
  Position(line, at);
  // This opens a nested object; End("}}") closes it and then the line's object.
  line += ",\"channels\":{";
  const CdhsRecord* cdhs = r.Cdhs();
  for (int ch = r.First(); ch <= r.Last(); ++ch) {
    // A comma goes before every channel except the first.
    if (ch != r.First()) line += ',';
    line += channelKeys_[static_cast<std::size_t>(ch)];
    if (cdhs != nullptr) {
      AppendUnsigned(line, cdhs->Slot(ch));  // counters: whole numbers
    } else {
      AppendJsonNumber(line, r.Value(ch));
    }
  }
  if (const AdcsRecord* adcs = r.Adcs()) {
    for (std::size_t i = 0; i < adcs->Sun.size(); ++i) {
      line += ',';
      line += sunKeys_[i];
      AppendJsonNumber(line, adcs->Sun[i]);
    }
  }
  End("}}");
}

void JsonlExport::OnCamChunk(const RecordPlace& at, const CamChunkSeen& chunk) {
  std::string& line = Begin("cam", at);
  // The channels object is closed before "line", so End only needs to close the outer object.
  line += ",\"channels\":{\"chunk\":";
  line += std::to_string(chunk.number);
  line += ",\"slot\":";
  AppendUnsigned(line, chunk.slot);
  line += ",\"address\":";
  AppendUnsigned(line, chunk.address);
  line += ",\"length\":";
  AppendUnsigned(line, chunk.length);
  line += "},\"line\":";
  line += JsonString(chunk.line);  // digits, letters, blanks and bars
  End("}");
}

void JsonlExport::OnRequest(const RecordPlace& at, const RequestSeen& request) {
  std::string& line = Begin("request", at);
  line += ",\"channels\":{\"frame id\":";
  line += JsonString(request.frameIds);
  line += ",\"cmd\":";
  line += JsonString(request.commandIds);
  line += "},\"line\":";
  line += JsonString(Latin1ToUtf8(request.line));
  End("}");
}

void JsonlExport::OnAlarm(const RecordPlace& at, const AlarmChange& change) {
  // A pass is no channel and comes in no frame.
  const bool pass = change.channel == kPassAlarm;
  // A pass alarm gets a null frame and a null channel, and its fixed name is "pass".
  std::string& line = Begin("alarm", at, !pass);
  if (pass) {
    line += ",\"channel\":null,\"name\":\"pass\"";
  } else {
    line += ",\"channel\":";
    line += std::to_string(change.channel);
    line += ",\"name\":";
    // The channel key is the escaped name and a colon.
    const std::string& key = channelKeys_[static_cast<std::size_t>(change.channel)];
    // Dropping the key's last character, its colon, leaves the quoted, escaped channel name.
    line.append(key, 0, key.size() - 1);
  }
  line += ",\"value\":";
  AppendJsonNumber(line, change.value);
  line += ",\"level\":\"";
  line += AlarmLevelName(change.level);
  line += "\",\"previous\":\"";
  line += AlarmLevelName(change.previous);
  // This closes the previous level's string and then the object.
  End("\"}");
}

void JsonlExport::OnPass(const PassLine& p) {
  // Passes skip Begin: they carry no utc, time, file or frame fields, only the NORAD number and
  // pass times.
  std::string& line = out_.Text();
  // Each known time goes out as a quoted ISO UTC string with milliseconds, and each unknown one as
  // null.
  auto time = [&line](const std::optional<double>& t) {
    if (t) {
      line += '"';
      line += orbit::IsoUtcMillis(*t);
      line += '"';
    } else {
      line += "null";
    }
  };
  auto number = [&line](const std::optional<double>& v) {
    if (v) {
      AppendJsonNumber(line, *v);
    } else {
      line += "null";
    }
  };
  line += "{\"kind\":\"pass\",\"norad\":";
  AppendUnsigned(line, p.norad);
  line += ",\"aos_utc\":";
  time(p.pass.aos);
  line += ",\"los_utc\":";
  time(p.pass.los);
  line += ",\"max_utc\":";
  time(p.pass.max);
  line += ",\"max_elevation_deg\":";
  number(p.pass.max_elevation_deg);
  line += ",\"frames\":";
  AppendUnsigned(line, p.frames);
  line += ",\"first_frame\":";
  time(p.firstFrame);
  line += ",\"last_frame\":";
  time(p.lastFrame);
  line += ",\"first_elevation_deg\":";
  number(p.firstElevation);
  line += ",\"last_elevation_deg\":";
  number(p.lastElevation);
  line += ",\"recording\":";
  // An empty recording path is written as null instead of an empty string.
  line += p.recording.empty() ? std::string("null") : JsonString(PathToUtf8(p.recording));
  line += ",\"silent\":";
  line += p.silent ? "true" : "false";
  End("}");
}

}  // namespace norvala
