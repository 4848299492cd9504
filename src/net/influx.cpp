#include "net/influx.h"

#include <cmath>
#include <span>

#include "core/decode/packet_tests.h"
#include "core/decode/export_names.h"
#include "base/text_conversions.h"
#include "kiss/frame_buffer.h"
#include "kiss/time_stamp.h"
#include "net/sids.h"

namespace norvala {

namespace {

std::string Escaped(std::string_view text, std::string_view special) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\n' || c == '\r') {
      out += ' ';  // a line break ends a point; it never belongs in a name
      continue;
    }
    if (special.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

void Field(std::string& fields, const std::string& key, double v) {
  if (!std::isfinite(v)) return;  // InfluxDB keeps no NaN or infinity
  if (!fields.empty()) fields += ',';
  fields += key;
  AppendNumber(fields, v);
}

}  // namespace

std::string InfluxWriteUrl(const std::string& url) {
  const auto query = url.find('?');
  if (query != std::string::npos &&
      (url.find("?precision=", query) != std::string::npos || url.find("&precision=", query) != std::string::npos)) {
    return url;
  }
  return url + (query == std::string::npos ? "?" : "&") + "precision=ms";
}

FrameId InfluxLineId(std::string_view line) { return IdHasher().Add(line).Id(); }

RequestShape InfluxRequestShape(const std::string& url, const std::string& token, double batchWaitSeconds) {
  RequestShape shape;
  shape.url = InfluxWriteUrl(url);
  shape.headers = {"Content-Type: text/plain; charset=utf-8"};
  if (!token.empty()) shape.headers.push_back("Authorization: Token " + token);
  shape.maxItems = 5000;
  shape.maxInFlight = 2;
  shape.batchWaitSeconds = batchWaitSeconds;
  shape.body = [](const std::vector<std::string_view>& payloads) {
    std::string body;
    for (const auto& line : payloads) {
      body += line;
      body += '\n';
    }
    return body;
  };
  // One point, on one line: a measurement, fields and a time.
  shape.valid = [](std::string_view line) {
    return !line.empty() && line.find_first_of("\r\n") == std::string_view::npos && line.find(' ') != std::string_view::npos;
  };
  return shape;
}

// A backslash is no escape of its own in the line protocol: the server keeps
// "\\\\" as two backslashes. It escapes only the character after it, so
// one at the end, or before a comma, space or equals sign, cannot be carried
// (the station file refuses such a callsign).
std::string InfluxMeasurement(std::string_view name) { return Escaped(name, ", "); }
std::string InfluxKey(std::string_view key) { return Escaped(key, ",= "); }
std::string InfluxString(std::string_view value) {
  std::string out = "\"";
  for (char c : value) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

InfluxLineSink::InfluxLineSink(std::string station, Take take) : station_(std::move(station)), take_(std::move(take)) {
  channelKeys_.resize(kAdcsLast + 1);
  for (int ch = 1; ch <= kAdcsLast; ++ch) channelKeys_[static_cast<std::size_t>(ch)] = InfluxKey(ChannelExportName(ch)) + "=";
  for (int i = 0; i < 24; ++i) sunKeys_.push_back(InfluxKey(SunExportName(i)) + "=");
}

void InfluxLineSink::Hold(std::string_view kind, const RecordPlace& at, std::string fields) {
  const std::optional<std::uint64_t> millis = stamps_.Of(at.timeText);
  if (!millis) {
    // Kept in place so that the frame's records still pair with its tests.
    pending_.push_back({kind, {}, ~std::uint64_t{0}});
    return;
  }
  if (orbit_ != nullptr) {
    fields += position_.Text(*orbit_, at.timeText, [](std::string& text, const orbit::Place* place) {
      if (place != nullptr) AppendInfluxPosition(text, *place);
    });
  }
  pending_.push_back({kind, std::move(fields), *millis});
}

void InfluxLineSink::OnRecord(const RecordPlace& at, const RecordSeen& r) {
  std::string fields;
  if (const EpsRecord* eps = r.Eps()) fields = "obc_time=" + InfluxString(PathToUtf8(eps->ObcTime));
  const CdhsRecord* cdhs = r.Cdhs();
  for (int ch = r.First(); ch <= r.Last(); ++ch) {
    const std::string& key = channelKeys_[static_cast<std::size_t>(ch)];
    if (cdhs != nullptr) {
      // Counters: integer fields.
      if (!fields.empty()) fields += ',';
      fields += key;
      fields += std::to_string(cdhs->Slot(ch));
      fields += 'i';
    } else {
      Field(fields, key, r.Value(ch));
    }
  }
  if (const AdcsRecord* adcs = r.Adcs()) {
    for (std::size_t i = 0; i < adcs->Sun.size(); ++i) Field(fields, sunKeys_[i], adcs->Sun[i]);
  }
  Hold(RecordKindName(r.Kind()), at, std::move(fields));
}

void InfluxLineSink::OnFrame(const RecordPlace& at, const FrameSeen& frame) {
  if (frame.timestamp) {
    stamps_.OnStamp(at, frame);
    return;
  }
  // The frame's records came in the order of the tests it passed.
  std::size_t next = 0;
  for (std::size_t test = 0; test < kPacketTests.size() && next < pending_.size(); ++test) {
    if ((frame.tests & (1u << test)) == 0 || !MakesRecord(kPacketTests[test].event)) continue;
    Pending& p = pending_[next++];
    if (p.millis == ~std::uint64_t{0}) {
      ++withoutTime_;
      continue;
    }
    auto& counts = seq_[test];
    if (counts.size() > (1u << 16)) counts.clear();  // a long live session: old times do not come back
    const std::uint32_t seq = counts[std::string(at.timeText)]++;
    std::string line = InfluxMeasurement(p.kind);
    line += ",packet=";
    line += kPacketTests[test].key;
    line += ",satellite=Norvala-1,seq=";
    line += std::to_string(seq);
    if (!station_.empty()) {
      line += ",station=";
      line += InfluxKey(station_);
    }
    line += ' ';
    line += p.fields;
    line += ' ';
    line += std::to_string(p.millis);
    ++lines_;
    take_(std::move(line));
  }
  pending_.clear();
}

}  // namespace norvala
