/*
 * Decodes a list of log files through one DecoderCore and reports the outcome either as a JSON
 * document or as a short text summary. RunBatch decodes the files in turn and keeps each one's
 * result and frame count. Both writers read those counts alongside the records, frames and dump
 * lines the core holds. The JSON writer builds small members whole but streams the long arrays
 * item by item.
 */
#include "core/batch_json.h"

#include <nlohmann/json.hpp>
#include <ostream>

namespace norvala {

std::vector<BatchFile> RunBatch(DecoderCore& core, const std::vector<std::string>& paths) {
  // BeginBatch is called once before any file, and each file's path is set before that file is
  // decoded; FramesInFile is read right after its decode.
  core.BeginBatch();
  std::vector<BatchFile> files;
  files.reserve(paths.size());
  for (const auto& path : paths) {
    core.SetCurrentLogPath(path);
    BatchFile f;
    f.path = path;
    f.result = core.DecodeLogFile(path);
    f.frames = core.FramesInFile();
    files.push_back(std::move(f));
  }
  return files;
}

std::string Latin1ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

namespace {

using json = nlohmann::ordered_json;

// Each byte is taken as one character, so dump never meets bytes that are not valid UTF-8.
json Text(std::string_view s) { return json(Latin1ToUtf8(s)); }

// A path as the user gave it; bytes that are no UTF-8 fall back to one character each.
json PathText(std::string_view s) {
  json j = std::string(s);
  try {
    (void)j.dump();  // the library accepts only well-formed UTF-8
    return j;
  } catch (const json::type_error&) {
    return Text(s);
  }
}

// Writes "name": [ item, item, ... ] with each item dumped on its own.
template <typename Items>
void StreamArray(std::ostream& out, const char* name, std::size_t n, const Items& item) {
  // Starts with a comma, so it can only follow a member already written; here "files" is always
  // written first.
  out << ",\n  \"" << name << "\": [";
  for (std::size_t i = 0; i < n; ++i) {
    out << (i == 0 ? "\n    " : ",\n    ") << item(i).dump();
  }
  // An empty array closes at once as [].
  out << (n == 0 ? "]" : "\n  ]");
}

}  // namespace

void WriteBatchJson(const DecoderCore& core, const std::vector<BatchFile>& files, std::ostream& out) {
  const RecordStores& rs = core.Records();
  json jfiles = json::array();
  for (const auto& f : files) jfiles.push_back({{"path", PathText(f.path)}, {"frames", f.frames}});
  out << "{\n  \"files\": " << jfiles.dump();
  out << ",\n  \"time_text\": " << Text(core.TimeText()).dump();
  const json counts = {{"eps", rs.EpsCount}, {"com", rs.ComCount}, {"cdhs", rs.CdhsCount},
                       {"adcs", rs.AdcsCount}, {"cam", rs.CamCount}};
  out << ",\n  \"counts\": " << counts.dump();

  // Gathers a record's slots from first to last, both ends included.
  const auto slots = [](const auto& rec, int first, int last) {
    json a = json::array();
    for (int ch = first; ch <= last; ++ch) a.push_back(rec.Slot(ch));
    return a;
  };
  StreamArray(out, "eps", static_cast<std::size_t>(rs.StoredCount(RecordKind::Eps)), [&](std::size_t i) {
    // Records are numbered from 1, so array item i is record i + 1.
    const EpsRecord& r = *rs.Eps(static_cast<std::int64_t>(i) + 1);
    return json{{"utc", Text(r.UtcText)}, {"obc_time", Text(r.ObcTime)}, {"values", slots(r, 1, 50)}};
  });
  StreamArray(out, "com", static_cast<std::size_t>(rs.StoredCount(RecordKind::Com)), [&](std::size_t i) {
    const ComRecord& r = *rs.Com(static_cast<std::int64_t>(i) + 1);
    return json{{"utc", Text(r.UtcText)}, {"values", slots(r, kComFirst, kComLast)}};
  });
  StreamArray(out, "cdhs", static_cast<std::size_t>(rs.StoredCount(RecordKind::Cdhs)), [&](std::size_t i) {
    const CdhsRecord& r = *rs.Cdhs(static_cast<std::int64_t>(i) + 1);
    return json{{"utc", Text(r.UtcText)}, {"values", slots(r, kCdhsFirst, kCdhsLast)}};
  });
  StreamArray(out, "adcs", static_cast<std::size_t>(rs.StoredCount(RecordKind::Adcs)), [&](std::size_t i) {
    const AdcsRecord& r = *rs.Adcs(static_cast<std::int64_t>(i) + 1);
    return json{{"utc", Text(r.UtcText)}, {"sun", r.Sun}, {"values", slots(r, kAdcsFirst, kAdcsLast)}};
  });
  // Written as null when AdcsSelectorMax holds no value.
  out << ",\n  \"adcs_selector_max\": "
      << (rs.AdcsSelectorMax ? json(*rs.AdcsSelectorMax) : json(nullptr)).dump();

  StreamArray(out, "outputs", core.Outputs().size(), [&](std::size_t i) { return Text(core.Outputs()[i]); });
  StreamArray(out, "times", core.FrameCount(), [&](std::size_t i) { return Text(core.TimeOf(i)); });
  // One string is shared by both lambdas and cleared before each item, so its memory is reused
  // across items.
  std::string scratch;
  StreamArray(out, "payloads", core.FrameCount(), [&](std::size_t i) {
    scratch.clear();
    core.AppendPayloadDump(i, scratch);
    return json(scratch);  // hex digits and blanks only
  });
  StreamArray(out, "hexdump", core.HexDumpCount(), [&](std::size_t i) {
    scratch.clear();
    core.AppendHexDumpLine(i, scratch);
    return json(scratch);
  });
  json boxes = json::array();
  // One box text for each channel, from 0 to kChannelCount - 1.
  for (int ch = 0; ch < kChannelCount; ++ch) boxes.push_back(Text(core.BoxText(ch)));
  out << ",\n  \"boxes\": " << boxes.dump();
  out << ",\n  \"obc_label\": " << Text(core.ObcLabel()).dump() << "\n}\n";
}

namespace {

// For a terminal: control bytes of a text from the radio as \xNN, the rest as UTF-8.
std::string Printable(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // C0 controls, DEL and 0x80..0x9F are escaped, so the byte 0x1B prints as \x1B.
    if (b < 0x20 || b == 0x7F || (b >= 0x80 && b < 0xA0)) {
      static constexpr char kDigits[] = "0123456789ABCDEF";
      out += "\\x";
      out += kDigits[b >> 4];
      out += kDigits[b & 15];
    } else {
      // Every other byte becomes one character.
      out += Latin1ToUtf8(std::string_view(&c, 1));
    }
  }
  return out;
}

}  // namespace

void WriteBatchSummary(const DecoderCore& core, const std::vector<BatchFile>& files, std::ostream& out) {
  for (const auto& f : files) {
    // Paths are printed as given, without conversion.
    out << "file " << f.path << ": ";
    // A file that could not be read shows its error instead of counts.
    if (f.result.readable) {
      out << f.frames << " data frames, " << f.result.bytes << " bytes\n";
    } else {
      out << "could not be read (" << f.result.error << ")\n";
    }
  }
  const RecordStores& rs = core.Records();
  out << "records: EPS " << rs.EpsCount << ", COM " << rs.ComCount << ", CDHS " << rs.CdhsCount
      << ", ADCS " << rs.AdcsCount << ", camera chunks " << rs.CamCount << "\n";
  out << "frames listed: " << core.HexDumpCount() << "\n";
  if (core.HexDumpCount() > 0) {
    // The range runs from the time of the first listed frame to the time of the last; an empty
    // time shows as (no time), and any other goes through Printable.
    const auto first = core.TimeOf(static_cast<std::size_t>(core.HexDumpFrame(0)));
    const auto last = core.TimeOf(static_cast<std::size_t>(core.HexDumpFrame(core.HexDumpCount() - 1)));
    out << "time range: " << (first.empty() ? "(no time)" : Printable(first)) << " .. "
        << (last.empty() ? "(no time)" : Printable(last)) << "\n";
  }
}

}  // namespace norvala
