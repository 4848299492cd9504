/*
 * Writes a Kaitai Struct description (YAML text) of one downlink frame, built from the decoder's
 * own tables so that it reads every value the way norvala-decode computes it. Norvala1Ksy puts
 * together a fixed head, the field lines, the top-level seq, the packet_kind expression made from
 * the packet tests, the enum, fixed helper types, and one Kaitai type per Kind. Each of those
 * types is first collected as a Type: seq readings go in through Reading and computed values
 * through Add. WriteType then sorts the readings and fills each gap with an unread run. Any
 * conflict between the tables (overlapping readings, slots written twice, ambiguous tests, bad
 * identifiers) throws std::logic_error instead of producing a wrong file.
 */
#include "ksy_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <vector>
#include <stdexcept>
#include <string_view>

#include "base/text_conversions.h"
#include "core/decode/export_names.h"
#include "core/decode/packet_tests.h"
#include "decoders/packet_layouts.h"
#include "decoders/value_id.h"
#include "images/cam_decoder.h"
#include "kiss/time_stamp.h"

namespace norvala::ksy {

namespace {

// The description counts frame offsets from 0; the decoder's tables count
// positions from 1.
constexpr int Offset(int position) { return position - 1; }

// The top level reads the command byte and the 16 bytes of the AX.25 header,
// so that the identifiers (and a payload) begin at position 18.
static_assert(kIdentifiersFirst == 18 && kPayloadFirst == 18);
// The top level's seq names the stamp's command byte as it stands.
static_assert(kStampCommand == 9);

// Slots from kSunFirst up are named by their index among the sun values, counted from 0, so slot
// kSunFirst + 2 asks SunExportName(2). Every lower slot is a channel number.
std::string SlotName(int slot) {
  return slot >= kSunFirst ? SunExportName(slot - kSunFirst) : ChannelExportName(slot);
}

// Kaitai takes an identifier that starts with a letter; ValueIdentifier
// promises only letters, digits and inner `_`.
std::string Checked(std::string id) {
  // Rejects an empty identifier or one whose first character is not a lowercase ASCII letter. A
  // name that ValueIdentifier turns into something starting with a digit stops generation here.
  if (id.empty() || id.front() < 'a' || id.front() > 'z') throw std::logic_error("no Kaitai identifier: '" + id + "'");
  return id;
}

// The id under which a slot's value appears, both as an instance and, with a raw_ prefix, as its
// reading.
std::string SlotId(int slot) { return Checked(ValueIdentifier(SlotName(slot))); }

// The shortest decimal that reads back as v, with a point and no exponent,
// so that the generated parser computes with the very same double.
std::string Decimal(double v) {
  // With no precision argument, to_chars gives the shortest fixed-notation text that round-trips.
  // 512 bytes holds even the largest double written out in full. Example: 2.0 gives "2", which
  // becomes "2.0"; 0.001 stays "0.001".
  char buf[512];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  std::string s(buf, r.ptr);
  if (s.find('.') == std::string::npos) s += ".0";
  return s;
}

// Always eight lowercase hex digits after 0x, so 0x2060000 is written 0x02060000, matching the
// form Kaitai compares against as_number.
std::string Hex32(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08x", v);
  return buf;
}

// Text in lines of at most 78 characters, each after `indent`.
std::string Wrapped(std::string_view text, std::string_view indent) {
  // Greedy fill: a new line starts only when the current one already holds a word, so a single
  // word longer than the limit stays alone on an over-long line. Splitting is on single blanks, so
  // two blanks in a row give an empty word and keep the extra blank. Empty text yields just the
  // indent and a newline.
  std::string out;
  std::string line(indent);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(at, end - at);
    // The 1 counts the blank that would join the word to the line. For example, a 70-character
    // line plus a 9-character word would make 80, so the line is flushed first.
    if (line.size() > indent.size() && line.size() + 1 + word.size() > 78) {
      out += line + "\n";
      line = indent;
    }
    if (line.size() > indent.size()) line += ' ';
    line += word;
    at = end + 1;
  }
  return out + line + "\n";
}

// A YAML scalar in single quotes.
std::string Quoted(std::string_view s) {
  // YAML's single-quote escape: each quote is doubled, so it's becomes 'it''s'. No other character
  // needs escaping in this style.
  std::string out = "'";
  for (const char c : s) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// The top-level meta sets little-endian, so u2 and u4 read little-endian and only the big-endian
// reader needs u4be. S16LETimes1000 reads the same s2; its factor is applied in Expression.
std::string KaitaiType(FieldReader reader) {
  switch (reader) {
    case FieldReader::U8: return "u1";
    case FieldReader::S8: return "s1";
    case FieldReader::S16LE:
    case FieldReader::S16LETimes1000: return "s2";
    case FieldReader::U16LE: return "u2";
    case FieldReader::U32LE: return "u4";
    case FieldReader::U32BE: return "u4be";
  }
  // Reached only for a reader value outside the listed enumerators.
  throw std::logic_error("a reader without a Kaitai type");
}

// One reading of a packet, in the type's seq.
struct Field {
  // Counted from 1 as in the decoder's tables. WriteSeq adds bytes to it to find where the next
  // reading may start.
  int position;
  int bytes;
  std::string type;
  std::string id;
  int repeat = 0;  // a run of `repeat` readings of `type` (bit fields)
};

// value is a Kaitai expression; WriteType writes value and doc as single-quoted YAML.
struct Instance {
  std::string id;
  std::string value;
  std::string doc;
};

struct Type {
  std::string id;
  std::string doc;
  std::string identifiers;  // the bytes the packet test looks at
  std::vector<Field> fields;
  std::vector<Instance> instances;

  // The field reading `bytes` bytes as `type` from `position`: one already
  // there, or a new one named `id`.
  std::string Reading(int position, int bytes, const std::string& type, const std::string& id) {
    // A match needs only the same position and type, so several values sharing bytes all point at
    // the first field's id. The caller can tell it was shared when the returned id differs from
    // the one it asked for.
    for (const Field& f : fields) {
      if (f.position == position && f.type == type) return f.id;
    }
    fields.push_back({position, bytes, type, id});
    return fields.back().id;
  }
  void Add(std::string id, std::string value, std::string doc) {
    instances.push_back({std::move(id), std::move(value), std::move(doc)});
  }
};

// gain * reading + offset, in the order norvala-decode computes it.
std::string Expression(const FieldRow& row, const std::string& raw) {
  // Example: gain 0.5, offset -3, reader S16LE and raw raw_x give "0.5 * raw_x - 3.0". With
  // S16LETimes1000 the reading becomes "(1000 * raw_x)". A gain of exactly 1 and an offset of 0
  // are left out.
  const std::string reading = row.reader == FieldReader::S16LETimes1000 ? "(1000 * " + raw + ")" : raw;
  std::string e = row.gain == 1 ? reading : Decimal(row.gain) + " * " + reading;
  if (row.offset > 0) e += " + " + Decimal(row.offset);
  if (row.offset < 0) e += " - " + Decimal(-row.offset);
  return e;
}

// Sun values carry only their name; channels are written as, for instance, "Channel 5, " followed
// by the name.
std::string ValueDoc(int slot) {
  if (slot >= kSunFirst) return SlotName(slot);
  return "Channel " + std::to_string(slot) + ", " + SlotName(slot);
}

// The order here sets the order of a type's instances and of JsonLinesValueNames. ADCS lists its
// own slots first, then the sun slots.
std::vector<int> SlotsOf(RecordKind kind) {
  std::vector<int> slots;
  const auto run = [&](int first, int last) {
    for (int s = first; s <= last; ++s) slots.push_back(s);
  };
  switch (kind) {
    case RecordKind::Eps: run(1, kEpsLast); break;
    case RecordKind::Com: run(kComFirst, kComLast); break;
    case RecordKind::Cdhs: run(kCdhsFirst, kCdhsLast); break;
    case RecordKind::Adcs:
      run(kAdcsFirst, kAdcsLast);
      run(kSunFirst, kSunLast);
      break;
  }
  return slots;
}

// The values of every record kind the layouts of `packets` write: a slot
// no row writes is 0, as a new record holds it.
void AddHousekeeping(Type& type, std::uint8_t packets) {
  // Kinds keep the order of first appearance in PacketLayouts. rowOf spans every selected layout,
  // so the same slot written by two of them throws. For eps this covers both the EPS and the
  // COM-in-EPS layouts.
  std::vector<RecordKind> kinds;
  std::map<int, const FieldRow*> rowOf;
  for (const PacketLayout& layout : PacketLayouts) {
    if ((layout.packet & packets) == 0) continue;
    if (std::find(kinds.begin(), kinds.end(), layout.kind) == kinds.end()) kinds.push_back(layout.kind);
    for (const FieldRow& row : layout.rows) {
      if (!rowOf.emplace(row.slot, &row).second) throw std::logic_error("two rows write slot " + std::to_string(row.slot));
    }
  }
  for (const RecordKind kind : kinds) {
    for (const int slot : SlotsOf(kind)) {
      const auto it = rowOf.find(slot);
      if (it == rowOf.end()) {
        // CDHS values are whole numbers, so their absent value is the integer 0; the other kinds
        // get the double 0.0.
        type.Add(SlotId(slot), kind == RecordKind::Cdhs ? "0" : "0.0", ValueDoc(slot) + "; not in this packet");
        continue;
      }
      const FieldRow& row = *it->second;
      // When the returned id is not the requested raw_ name, another value already reads these
      // bytes, and the doc says which field it shares.
      const std::string raw =
          type.Reading(row.position, ReaderWidth(row.reader), KaitaiType(row.reader), "raw_" + SlotId(slot));
      std::string doc = ValueDoc(slot);
      if (raw != "raw_" + SlotId(slot)) doc += "; the bytes " + raw + " reads";
      type.Add(SlotId(slot), Expression(row, raw), doc);
    }
  }
}

// The on-board clock's text, field by field as EpsClockLayout writes it.
void AddClock(Type& type) {
  // Builds one string expression. Each field is optionally preceded by its separator character and
  // padded with leading "0"s up to its digit count. With digits 2, a byte of 7 gives "07": the
  // single check number < 10 adds the "0". With digits 4 there are checks against 10, 100 and
  // 1000. A nonzero add is bracketed before the comparisons.
  static constexpr std::array<std::string_view, 6> kNames{"obc_year", "obc_month", "obc_day",
                                                          "obc_hour", "obc_minute", "obc_second"};
  static_assert(kNames.size() == EpsClockLayout.size());
  std::string text;
  for (std::size_t i = 0; i < EpsClockLayout.size(); ++i) {
    const ClockField& f = EpsClockLayout[i];
    // Reading shares an existing u1 at the same position, so a clock byte already read by a
    // housekeeping value is not read twice.
    const std::string raw = type.Reading(f.position, 1, "u1", std::string(kNames[i]));
    const std::string number = f.add == 0 ? raw : "(" + raw + " + " + std::to_string(f.add) + ")";
    if (!text.empty()) text += " + ";
    if (f.before != '\0') text += std::string("\"") + f.before + "\" + ";
    int power = 10;
    for (int d = 1; d < f.digits; ++d, power *= 10) text += "(" + number + " < " + std::to_string(power) + " ? \"0\" : \"\") + ";
    text += number + ".to_s";
  }
  type.Add("obc_time", text, "The on-board clock as norvala-decode writes it (obc_time of the eps record)");
}

// How norvala-decode names a telemetry request's identifiers: characters 1-11
// and 13-23 of the hex dump of the payload's first eight bytes.
void AddRequest(Type& type) {
  // The frame is counted from its command byte, and the payload runs from kPayloadFirst to the
  // last byte but one, so its length is size - kPayloadFirst.
  const std::string payload = "_root._io.size - " + std::to_string(kPayloadFirst);
  type.Add("dump", "_root.frame_identifier.text + \" \" + _root.command_identifier.text + \" \"",
           "The hex dump of the eight identifier bytes, each byte as two digits and a blank");
  // Each byte takes three characters ("hh "), and at most eight bytes count. A payload of eight
  // bytes or more gives 24.
  type.Add("dump_length", "(" + payload + " < 8 ? " + payload + " : 8) * 3",
           "How much of the dump norvala-decode has: the payload runs from offset " +
               std::to_string(Offset(kPayloadFirst)) + " to the frame's last byte but one");
  // With the full 24 characters, frame id takes characters 0 to 10 ("aa bb cc dd") and cmd
  // characters 12 to 22; a shorter payload cuts each end back to dump_length.
  type.Add(Checked(ValueIdentifier("frame id")), "dump.substring(0, dump_length < 11 ? dump_length : 11)",
           "frame id: the frame identifier's bytes in hex");
  type.Add(Checked(ValueIdentifier("cmd")), "dump.substring(12, dump_length < 23 ? dump_length : 23)",
           "cmd: the command identifier's bytes in hex");
}

void AddCamera(Type& type) {
  // Each value gets a raw_ reading at its position and an instance that simply names that reading.
  const auto value = [&](const char* name, int position, int bytes, const char* kaitai, const char* doc) {
    const std::string id = Checked(ValueIdentifier(name));
    type.Add(id, type.Reading(position, bytes, kaitai, "raw_" + id), doc);
  };
  value("slot", kCamSlotIdPosition, 1, "u1", "The picture slot the chunk belongs to");
  value("address", kCamAddressPosition, 4, "u4", "Where the chunk's first pixel lies, times 1.25");
  value("length", kCamLengthPosition, 4, "u4", "The chunk's length as the camera gives it");
  // Five bytes hold four 10-bit pixels (40 bits), so the field spans kCamGroups * 5 bytes and
  // repeats kCamGroups * 4 times. It is pushed directly, not through Reading, so it is never
  // merged with another field.
  type.fields.push_back({kCamFirstGroupPosition, kCamGroups * 5, "b10", "pixels", kCamGroups * 4});
}

// The seq of a type: its readings by position from offset 25 on, each gap
// a run of bytes norvala-decode does not read.
void WriteSeq(std::string& out, Type& type) {
  // Sorts the type's fields in place. Readings start at the first position after the identifier
  // bytes, since the top-level seq has already read everything before that.
  if (type.fields.empty()) return;
  std::sort(type.fields.begin(), type.fields.end(), [](const Field& a, const Field& b) { return a.position < b.position; });
  out += "    seq:\n";
  int next = kIdentifiersFirst + static_cast<int>(kAllIdentifierBytes.size());
  for (const Field& f : type.fields) {
    // Two fields at the same position but with different types also land here, because the second
    // starts before the first one ends.
    if (f.position < next) throw std::logic_error(type.id + ": readings overlap at position " + std::to_string(f.position));
    // Example: with next at 26 and a field at 30, this writes unread_25 of size 4, covering
    // offsets 25 to 28.
    if (f.position > next) {
      out += "      - id: unread_" + std::to_string(Offset(next)) + "\n";
      out += "        size: " + std::to_string(f.position - next) + "\n";
      out += "        doc: Not read by norvala-decode\n";
    }
    out += "      - id: " + f.id + "\n";
    out += "        type: " + f.type + "  # offset " + std::to_string(Offset(f.position)) + "\n";
    if (f.repeat > 0) {
      out += "        repeat: expr\n";
      out += "        repeat-expr: " + std::to_string(f.repeat) + "\n";
    }
    // The end of this reading; the next field must start there or later.
    next = f.position + f.bytes;
  }
}

// The identifier line stays inside the literal doc block, at the same six-space indent as the
// wrapped text.
void WriteType(std::string& out, Type& type) {
  out += "  " + type.id + ":\n";
  out += "    doc: |\n" + Wrapped(type.doc, "      ");
  out += "      Identifiers (offsets " + std::to_string(Offset(kIdentifiersFirst)) + " to " +
         std::to_string(Offset(kIdentifiersFirst) + static_cast<int>(kAllIdentifierBytes.size()) - 1) + "): " +
         type.identifiers + "\n";
  WriteSeq(out, type);
  // A type with no instances is written with only its seq.
  if (type.instances.empty()) return;
  out += "    instances:\n";
  for (const Instance& i : type.instances) {
    out += "      " + i.id + ":\n";
    out += "        value: " + Quoted(i.value) + "\n";
    out += "        doc: " + Quoted(i.doc) + "\n";
  }
}

// The packet kinds, one Kaitai type each: the keys of their packet tests and
// the Packet:: bits of the layouts those tests apply (none for a telemetry
// request or a camera chunk, which the type describes itself).
struct Kind {
  // The first test key supplies the identifiers shown in the type's doc and the length that every
  // other test of the kind must match.
  std::string_view id;
  std::vector<std::string_view> testKeys;
  std::uint8_t packets;
  std::string_view doc;
};

// The order of this list gives the enum numbers (index + 1, with none as 0), the order of body's
// cases and the order of the types.
const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds{
      {"eps", {"eps", "com-in-eps"}, Packet::kEps | Packet::kComInEps,
       "EPS housekeeping: calibrated readings (gain * reading + offset, with norvala-decode's gains and "
       "offsets), the two status words as read, the COM readings norvala-decode keeps as a com record of the "
       "same frame (the COM values the packet does not carry 0) and the on-board clock."},
      {"com", {"com"}, Packet::kCom, "COM housekeeping, every value read as it stands."},
      {"com_2", {"com-2"}, Packet::kCom2, "COM-2: norvala-decode starts a com record and reads nothing of the packet: every value 0."},
      {"cdhs", {"cdhs"}, Packet::kCdhs,
       "CDHS housekeeping: whole numbers as they stand; four values read the bytes of the first four again, as "
       "norvala-decode does."},
      {"adcs_a", {"adcs-a"}, Packet::kAdcsA,
       "ADCS-A: the ADCS time (big-endian), 24 sun sensor values, gyros and magnetometers; no temperatures (0)."},
      {"adcs_b", {"adcs-b"}, Packet::kAdcsB,
       "ADCS-B: the ADCS time (big-endian), 24 sun sensor values, the two temperatures, gyros and magnetometers."},
      {"telemetry_request", {"tlm"}, 0,
       "A telemetry request: its identifiers, as norvala-decode names them (frame id and cmd)."},
      {"camera_chunk", {"cam"}, 0,
       "A camera chunk: its picture slot, address and length, then 160 pixels of 10 bits, four in each five "
       "bytes, most significant bit first. The chunk value of a cam record is not in the frame: norvala-decode "
       "counts the batch's chunks from 1."},
  };
  return kinds;
}

// Linear search by key; a key with no test throws.
const PacketTest& TestOf(std::string_view key) {
  for (const PacketTest& t : kPacketTests) {
    if (t.key == key) return t;
  }
  throw std::logic_error("no packet test " + std::string(key));
}

// Returns the first kind that lists the test's key, and throws when no kind does.
const Kind& KindOfTest(const PacketTest& test) {
  for (const Kind& k : Kinds()) {
    if (std::find(k.testKeys.begin(), k.testKeys.end(), test.key) != k.testKeys.end()) return k;
  }
  throw std::logic_error("packet test " + std::string(test.key) + " has no Kaitai type");
}

// The identifier bytes a test looks at, "??" where it looks at none.
std::string IdentifierText(const PacketTest& t) {
  std::string text;
  for (int i = 7; i >= 0; --i) {
    const auto byte = static_cast<std::uint8_t>(t.ids >> (8 * i));
    if (!text.empty()) text += ' ';
    text += ((t.mask >> (8 * i)) & 0xFF) != 0 ? Hex2(byte) : "??";
  }
  return text;
}

// packet_kind: the tests in their order, each kind once. A frame may pass
// several tests; only tests of one kind may pass together.
std::string PacketKindExpression() {
  // Two tests can pass on the same frame when their ids agree on every bit both masks cover. Tests
  // with disjoint masks therefore always count as overlapping and must belong to the same kind.
  // Each test is also compared with itself, which always agrees.
  for (const PacketTest& a : kPacketTests) {
    for (const PacketTest& b : kPacketTests) {
      const bool both = ((a.ids ^ b.ids) & a.mask & b.mask) == 0;
      if (both && KindOfTest(a).id != KindOfTest(b).id) {
        throw std::logic_error("a frame can pass " + std::string(a.key) + " and " + std::string(b.key));
      }
    }
  }
  const int identifiersEnd = kIdentifiersFirst + static_cast<int>(kAllIdentifierBytes.size());  // a position
  // Builds a chain of ternaries, tried in order. Time-stamp frames are settled first as none, and
  // the final fallback is none as well.
  std::string e = "kiss_command == " + std::to_string(kStampCommand) + " ? packet_kind::none";
  std::set<std::string_view> done;
  for (const PacketTest& t : kPacketTests) {
    const Kind& kind = KindOfTest(t);
    // Only the first test of each kind enters the chain; any later test of that kind must need the
    // same payload length or generation throws.
    if (!done.insert(kind.id).second) {
      if (TestOf(kind.testKeys.front()).needs != t.needs) throw std::logic_error(std::string(kind.id) + ": two lengths");
      continue;
    }
    std::vector<std::string> parts;
    // The upper 32 bits of ids and mask belong to frame_identifier and the lower 32 to
    // command_identifier. A zero mask adds no condition and a full mask tests equality. For
    // example, mask 0xFFFF0000 with ids 0x02060000 gives "(frame_identifier.as_number &
    // 0xffff0000) == 0x02060000".
    const auto half = [&](const char* field, int shift) {
      const auto ids = static_cast<std::uint32_t>(t.ids >> shift);
      const auto mask = static_cast<std::uint32_t>(t.mask >> shift);
      if (mask == 0) return;
      if (mask == 0xFFFFFFFFu) {
        parts.push_back(std::string(field) + ".as_number == " + Hex32(ids));
      } else {
        parts.push_back("(" + std::string(field) + ".as_number & " + Hex32(mask) + ") == " + Hex32(ids & mask));
      }
    };
    half("frame_identifier", 32);
    half("command_identifier", 0);
    // The payload runs to the frame's last byte but one; reading the
    // identifiers already takes the frame to their end.
    const auto least = static_cast<std::size_t>(kPayloadFirst) + t.needs;
    // The payload holds needs bytes only when size >= kPayloadFirst + needs. The test is skipped
    // when the identifiers, which end at position identifiersEnd - 1, already guarantee that
    // length. For example, needs 0 gives 18, which any frame reaching its identifiers already
    // exceeds.
    if (static_cast<int>(least) > identifiersEnd - 1) parts.push_back("_io.size >= " + std::to_string(least));
    std::string test;
    // The conditions are joined with "and" into this test's branch of the chain.
    for (const std::string& p : parts) test += (test.empty() ? "" : " and ") + p;
    e += "\n: " + test + " ? packet_kind::" + std::string(kind.id);
  }
  return e + "\n: packet_kind::none";
}

// One ":field id: path" line per value, giving the Kaitai path where it is found. The AX.25 parts
// and obc_time come first, then every record value in JsonLinesValueNames order. The cam chunk
// counter has no path because it does not come from the frame.
std::string FieldLines() {
  std::string lines;
  const auto line = [&](const std::string& id, const std::string& path) { lines += ":field " + id + ": " + path + "\n"; };
  for (const char* end : {"dest", "src"}) {
    line(std::string(end) + "_callsign", std::string("ax25.") + end + ".callsign");
    line(std::string(end) + "_ssid", std::string("ax25.") + end + ".ssid");
  }
  line("control", "ax25.control");
  line("pid", "ax25.pid");
  line("obc_time", "body.obc_time");
  for (const ValueName& v : JsonLinesValueNames()) {
    if (v.kind == "cam" && v.name == "chunk") {
      line(v.id, "(none: norvala-decode counts the batch's camera chunks from 1; not in the frame)");
    } else {
      line(v.id, "body." + v.id);
    }
  }
  return lines;
}

constexpr std::string_view kHead = R"(# Written by norvala-make-ksy (tools/ksy_writer.cpp) from the decoder's own
# tables; after changing them, run `build/tools/norvala-make-ksy kaitai/norvala1.ksy`.
# A test compares this file with what the program writes.
meta:
  id: norvala1
  title: Norvala-1 downlink frame, as norvala-decode reads it
  file-extension: kss-frame
  endian: le
  bit-endian: be
doc: |
  One de-escaped KISS frame of a Norvala-1 log (.kss), from its KISS command
  byte on. Offsets count from 0 here; norvala-decode's own tables count frame
  positions from 1 (offset 25 is their position 26).

  A frame whose command byte is 9 is a time stamp: it sets the time of the
  frames after it and holds no packet. Any other frame is a data frame: an
  AX.25 header, the frame and command identifiers, and the packet they name
  (packet_kind). In norvala-decode's JSON Lines (--jsonl) an EPS packet gives
  two records, eps and com, both with the frame's number; COM and COM-2
  packets give a com record, CDHS a cdhs record, ADCS-A and ADCS-B an adcs
  record, a camera chunk a cam record and a telemetry request a request
  record. A record's frame number counts the data frames of its log from 1.

  Each value of a record's channels object is the instance named by its
  identifier: the name lower-cased, each run of characters other than a-z and
  0-9 made one underscore, none at either end ("SPB / MPPT Bus Voltage [V]"
  is spb_mppt_bus_voltage_v; norvala-decode --channels prints it in the
  column field). Every packet type that yields a value has it under that
  name, computed as norvala-decode computes it; a value the packet does not
  carry is 0, as in norvala-decode.

  Short frames: norvala-decode decodes each frame in a 512-byte buffer that it
  never clears, so a reading past the end of a short frame gets the bytes an
  earlier frame left there. Here a frame too short for its packet raises an
  end-of-stream error instead. norvala-decode leaves a frame's last byte out of
  its payload: it takes a frame for a housekeeping packet only when the
  payload holds all eight identifier bytes (packet_kind does the same), and it
  names a telemetry request's identifiers only as far as the payload reaches
  (as frame_id and cmd do).

  Where each value lies:

)";

}  // namespace

// The order is eps, com, cdhs, adcs, then cam, then request, with each housekeeping kind's slots
// in SlotsOf order. Any name that does not make a Kaitai identifier throws.
std::vector<ValueName> JsonLinesValueNames() {
  std::vector<ValueName> names;
  const auto add = [&](std::string_view kind, const std::string& name) {
    names.push_back({std::string(kind), name, Checked(ValueIdentifier(name))});
  };
  for (const RecordKind kind : {RecordKind::Eps, RecordKind::Com, RecordKind::Cdhs, RecordKind::Adcs}) {
    for (const int slot : SlotsOf(kind)) add(RecordKindName(kind), SlotName(slot));
  }
  for (const char* name : {"chunk", "slot", "address", "length"}) add("cam", name);
  for (const char* name : {"frame id", "cmd"}) add("request", name);
  return names;
}

// kHead ends inside the top-level doc block, so each field line is indented two spaces to stay
// part of that block. This relies on FieldLines ending every line with a newline.
std::string Norvala1Ksy() {
  std::string out(kHead);
  std::string fields = FieldLines();
  for (std::size_t at = 0; at < fields.size();) {
    const std::size_t end = fields.find('\n', at);
    out += "  " + fields.substr(at, end - at) + "\n";
    at = end + 1;
  }

  out += "seq:\n";
  out += R"(  - id: kiss_command
    type: u1
    doc: 9 for a time stamp; any other value for a data frame (0 as a TNC sends it)
  - id: time_stamp
    size-eos: true
    if: kiss_command == 9
    doc: The stamp's bytes, which norvala-decode reads as the time of the frames after it
  - id: ax25
    type: ax25_header
    if: kiss_command != 9
  - id: frame_identifier
    type: identifier
    if: kiss_command != 9
    doc: Offsets 17 to 20
  - id: command_identifier
    type: identifier
    if: kiss_command != 9
    doc: Offsets 21 to 24
  - id: body
    type:
      switch-on: packet_kind
      cases:
)";
  // Each case maps an enum value to the type of the same name.
  for (const Kind& k : Kinds()) out += "        'packet_kind::" + std::string(k.id) + "': " + std::string(k.id) + "\n";

  out += "instances:\n";
  out += "  packet_kind:\n";
  out += "    value: >-\n";
  // The chain is written under a folded >- scalar, which joins its lines with blanks, so Kaitai
  // sees a single expression. min stops the last piece, which has no newline, at the end of the
  // string.
  const std::string kindExpression = PacketKindExpression();
  for (std::size_t at = 0; at < kindExpression.size();) {
    const std::size_t end = std::min(kindExpression.find('\n', at), kindExpression.size());
    out += "      " + kindExpression.substr(at, end - at) + "\n";
    at = end + 1;
  }
  out += "    doc: The packet the identifiers name, as norvala-decode's packet tests find it\n";
  out += "  hex_digits:\n";
  // Written as a quoted YAML scalar holding a Kaitai string literal. octet.hex picks one of its 16
  // characters for each nibble.
  out += "    value: '\"" + std::string(kHexDigits, 16) + "\"'\n";

  out += "enums:\n";
  out += "  packet_kind:\n";
  out += "    0: none\n";
  // Numbered from 1 in Kinds order, which matches the case names written for body above.
  for (std::size_t i = 0; i < Kinds().size(); ++i) out += "    " + std::to_string(i + 1) + ": " + std::string(Kinds()[i].id) + "\n";

  out += R"(types:
  ax25_header:
    doc: The AX.25 header, offsets 1 to 16
    seq:
      - id: dest
        type: ax25_address
      - id: src
        type: ax25_address
      - id: control
        type: u1
      - id: pid
        type: u1
  ax25_address:
    seq:
      - id: callsign_bytes
        size: 6
        process: ror(1)
        doc: Six characters, each sent shifted one bit left
      - id: ssid_byte
        type: u1
    instances:
      callsign:
        value: callsign_bytes.to_s("ASCII")
        doc: Padded with blanks to six characters
      ssid:
        value: (ssid_byte >> 1) & 0x0f
  identifier:
    doc: Four identifier bytes
    seq:
      - id: octets
        type: octet
        repeat: expr
        repeat-expr: 4
    instances:
      as_number:
        value: '(octets[0].byte_value << 24) | (octets[1].byte_value << 16) | (octets[2].byte_value << 8) | octets[3].byte_value'
        doc: The four bytes as one number, the first the most significant
      text:
        value: 'octets[0].hex + " " + octets[1].hex + " " + octets[2].hex + " " + octets[3].hex'
        doc: As norvala-decode writes them, e.g. "02 06 00 00"
  octet:
    seq:
      - id: byte_value
        type: u1
    instances:
      hex:
        value: '_root.hex_digits.substring(byte_value >> 4, (byte_value >> 4) + 1) + _root.hex_digits.substring(byte_value & 15, (byte_value & 15) + 1)'
)";
  // Every packet layout must share at least one Packet bit with some kind; otherwise one of its
  // packets would have no type, and generation throws.
  std::uint8_t described = 0;
  for (const Kind& k : Kinds()) described = static_cast<std::uint8_t>(described | k.packets);
  for (const PacketLayout& layout : PacketLayouts) {
    if ((layout.packet & described) == 0) throw std::logic_error("a packet layout no Kaitai type describes");
  }
  for (const Kind& k : Kinds()) {
    // The identifiers shown come from the kind's first test, the same test that
    // PacketKindExpression uses.
    Type type{std::string(k.id), std::string(k.doc), IdentifierText(TestOf(k.testKeys.front())), {}, {}};
    // Telemetry requests and camera chunks describe their own values. The other kinds are built
    // from their layouts, and eps also gets the clock text.
    if (k.id == "telemetry_request") {
      AddRequest(type);
    } else if (k.id == "camera_chunk") {
      AddCamera(type);
    } else {
      AddHousekeeping(type, k.packets);
      if (k.id == "eps") AddClock(type);
    }
    // Sorts the type's fields and appends it under types; types appear in Kinds order.
    WriteType(out, type);
  }
  return out;
}

}  // namespace norvala::ksy
