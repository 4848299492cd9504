#include "core/out/batch_json.h"

#include "base/path_text.h"

#include <nlohmann/json.hpp>
#include <ostream>

#include "base/buffered_writer.h"
#include "base/text_conversions.h"

namespace norvala {

namespace {

using json = nlohmann::ordered_json;

json Text(std::string_view s) { return json(Latin1ToUtf8(s)); }

json PathText(std::string_view s) { return json(PathToUtf8(s)); }

// The JSON lists are written through the buffered writer, in large pieces;
// items are never built as JSON objects of their own.
class JsonOut {
 public:
  explicit JsonOut(std::ostream& out) : writer_(out) {}
  // A failed stream shows in the stream's own state, which its owner checks.
  ~JsonOut() { (void)writer_.Flush(); }
  std::string& Buffer() { return writer_.Text(); }
  void Spill() { writer_.Spill(); }

  // A single-byte text as a JSON string: printable ASCII without quotes or
  // backslashes goes as it is, anything else through the library's escaping.
  void SingleByteText(std::string_view s) {
    bool plain = true;
    for (const char c : s) {
      const auto b = static_cast<unsigned char>(c);
      if (b < 0x20 || b > 0x7F || c == '"' || c == '\\') {
        plain = false;
        break;
      }
    }
    std::string& b = writer_.Text();
    if (plain) {
      b += '"';
      b += s;
      b += '"';
    } else {
      b += Text(s).dump();
    }
  }

 private:
  BufferedWriter writer_;
};

// Writes "name": [ item, item, ... ], each item appended by item(i, buffer).
template <typename Items>
void StreamArray(JsonOut& out, const char* name, std::size_t n, const Items& item) {
  std::string& b = out.Buffer();
  b += ",\n  \"";
  b += name;
  b += "\": [";
  for (std::size_t i = 0; i < n; ++i) {
    b += i == 0 ? "\n    " : ",\n    ";
    item(i);
    out.Spill();
  }
  b += n == 0 ? "]" : "\n  ]";
}

}  // namespace

void WriteBatchJson(const DecoderCore& core, const std::vector<BatchFile>& files, std::ostream& stream) {
  const RecordStores& rs = core.Records();
  JsonOut out(stream);
  std::string& b = out.Buffer();
  json jfiles = json::array();
  for (const auto& f : files) jfiles.push_back({{"path", PathText(f.path)}, {"frames", f.frames}});
  b += "{\n  \"files\": " + jfiles.dump();
  b += ",\n  \"time_text\": " + Text(core.TimeText()).dump();
  const json counts = {{"eps", rs.EpsCount}, {"com", rs.ComCount}, {"cdhs", rs.CdhsCount},
                       {"adcs", rs.AdcsCount}, {"cam", rs.CamCount}};
  b += ",\n  \"counts\": " + counts.dump();

  const auto slots = [](const auto& rec, int first, int last) {
    json a = json::array();
    for (int ch = first; ch <= last; ++ch) a.push_back(rec.Slot(ch));
    return a;
  };
  // At most 500 records of each kind: built as JSON values.
  StreamArray(out, "eps", static_cast<std::size_t>(rs.StoredCount(RecordKind::Eps)), [&](std::size_t i) {
    const EpsRecord& r = *rs.Eps(static_cast<std::int64_t>(i) + 1);
    b += json{{"utc", Text(r.UtcText)}, {"obc_time", Text(r.ObcTime)}, {"values", slots(r, 1, 50)}}.dump();
  });
  StreamArray(out, "com", static_cast<std::size_t>(rs.StoredCount(RecordKind::Com)), [&](std::size_t i) {
    const ComRecord& r = *rs.Com(static_cast<std::int64_t>(i) + 1);
    b += json{{"utc", Text(r.UtcText)}, {"values", slots(r, kComFirst, kComLast)}}.dump();
  });
  StreamArray(out, "cdhs", static_cast<std::size_t>(rs.StoredCount(RecordKind::Cdhs)), [&](std::size_t i) {
    const CdhsRecord& r = *rs.Cdhs(static_cast<std::int64_t>(i) + 1);
    b += json{{"utc", Text(r.UtcText)}, {"values", slots(r, kCdhsFirst, kCdhsLast)}}.dump();
  });
  StreamArray(out, "adcs", static_cast<std::size_t>(rs.StoredCount(RecordKind::Adcs)), [&](std::size_t i) {
    const AdcsRecord& r = *rs.Adcs(static_cast<std::int64_t>(i) + 1);
    b += json{{"utc", Text(r.UtcText)}, {"sun", r.Sun}, {"values", slots(r, kAdcsFirst, kAdcsLast)}}.dump();
  });
  b += ",\n  \"adcs_selector_max\": ";
  b += (rs.AdcsSelectorMax ? json(*rs.AdcsSelectorMax) : json(nullptr)).dump();

  StreamArray(out, "outputs", core.Outputs().size(), [&](std::size_t i) { out.SingleByteText(core.Outputs()[i]); });
  // Frames share time texts: each is escaped once for its run of frames.
  std::uint32_t cachedIndex = 0;
  std::string cachedTime;
  bool cached = false;
  StreamArray(out, "times", core.FrameCount(), [&](std::size_t i) {
    const std::uint32_t index = core.Entry(i).timeIndex;
    if (!cached || index != cachedIndex) {
      const std::size_t at = b.size();
      out.SingleByteText(core.TimeOf(i));
      cachedTime.assign(b, at, std::string::npos);
      cachedIndex = index;
      cached = true;
    } else {
      b += cachedTime;
    }
  });
  // Payload dumps are hex digits and blanks, HexDump lines a tag, a number,
  // hex digits and CR LF: nothing in them needs escaping but the line end.
  StreamArray(out, "payloads", core.FrameCount(), [&](std::size_t i) {
    b += '"';
    core.AppendPayloadDump(i, b);
    b += '"';
  });
  StreamArray(out, "hexdump", core.HexDumpCount(), [&](std::size_t i) {
    b += '"';
    core.AppendHexDumpLine(i, b);
    b.resize(b.size() - 2);  // CR LF
    b += "\\r\\n\"";
  });
  json boxes = json::array();
  for (int ch = 0; ch < kChannelCount; ++ch) boxes.push_back(Text(core.BoxText(ch)));
  b += ",\n  \"boxes\": " + boxes.dump();
  b += ",\n  \"obc_label\": " + Text(core.ObcLabel()).dump() + "\n}\n";
}

namespace {

// For a terminal: control bytes of a text from the radio as \xNN, the rest as UTF-8.
std::string Printable(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || (b >= 0x80 && b < 0xA0)) {
      out += "\\x";
      out += Hex2(b);
    } else {
      out += Latin1ToUtf8(std::string_view(&c, 1));
    }
  }
  return out;
}

}  // namespace

void WriteBatchSummary(const DecoderCore& core, const std::vector<BatchFile>& files, std::ostream& out) {
  for (const auto& f : files) {
    out << "file " << PrintablePath(f.path) << ": ";
    if (f.result.read.ok()) {
      out << f.frames << " data frames, " << f.result.bytes << " bytes\n";
    } else {
      out << "could not be read (" << f.result.read.error() << ")\n";
    }
  }
  const RecordStores& rs = core.Records();
  out << "records: EPS " << rs.EpsCount << ", COM " << rs.ComCount << ", CDHS " << rs.CdhsCount
      << ", ADCS " << rs.AdcsCount << ", camera chunks " << rs.CamCount << "\n";
  out << "frames listed: " << core.HexDumpCount() << "\n";
  if (core.HexDumpCount() > 0) {
    const auto first = core.TimeOf(static_cast<std::size_t>(core.HexDumpFrame(0)));
    const auto last = core.TimeOf(static_cast<std::size_t>(core.HexDumpFrame(core.HexDumpCount() - 1)));
    out << "time range: " << (first.empty() ? "(no time)" : Printable(first)) << " .. "
        << (last.empty() ? "(no time)" : Printable(last)) << "\n";
  }
}

}  // namespace norvala
