// kaitai/norvala1.ksy against the program: the file is what the decoder's
// tables write, and every value name of the JSON Lines has its identifier
// there. scripts/kaitai-check.sh compares the values themselves.

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "decoders/value_id.h"
#include "ksy_writer.h"
#include "support/files.h"
#include "support/kiss_log_builder.h"
#include "support/run_decode.h"

#ifndef NORVALA_KSY
#error "NORVALA_KSY must name kaitai/norvala1.ksy"
#endif

namespace norvala {
namespace {

using nlohmann::json;
using test::KissLogBuilder;

// The identifiers of the description's `:field ID: PATH` lines, with their paths.
std::map<std::string, std::string> FieldLines(const std::string& ksy) {
  // Maps each identifier to its path, for lines such as ":field sun_1: PATH".
  std::map<std::string, std::string> fields;
  std::istringstream in(ksy);
  for (std::string line; std::getline(in, line);) {
    const auto at = line.find(":field ");
    if (at == std::string::npos) continue;
    // The search starts 7 characters on, past ":field ", so the colon of ":field" itself is
    // skipped.
    const auto colon = line.find(": ", at + 7);
    EXPECT_NE(colon, std::string::npos) << line;
    if (colon == std::string::npos) continue;
    // emplace fails on an identifier seen before, so a duplicate line fails the test.
    EXPECT_TRUE(fields.emplace(line.substr(at + 7, colon - at - 7), line.substr(colon + 2)).second) << line;
  }
  return fields;
}

TEST(KaitaiDescription, TheFileIsWhatTheDecodersTablesWrite) {
  // The description file must match, byte for byte, the text Norvala1Ksy generates.
  EXPECT_TRUE(test::ReadFile(NORVALA_KSY) == ksy::Norvala1Ksy())
      << NORVALA_KSY << " is not what the tables write: run build/tools/norvala-make-ksy kaitai/norvala1.ksy";
}

TEST(KaitaiDescription, EveryJsonLinesValueNameHasItsOwnIdentifierThere) {
  test::TempDir dir;
  // One frame of each kind the builder offers, so the JSON Lines output holds every value name.
  const auto log = KissLogBuilder()
                       .Utc("14-Mar-2024 09:41:07.25")
                       .Frame(test::EpsFrame())
                       .Frame(test::ComFrame())
                       .Frame(test::Com2Frame())
                       .Frame(test::CdhsFrame())
                       .Frame(test::AdcsAFrame())
                       .Frame(test::AdcsBFrame())
                       .Frame(test::TlmFrame())
                       .Frame(test::CamFrame(2, 1280))
                       .WriteTo(dir / "every-kind.kss");
  const test::CommandOutcome r = test::Decode(dir, {"--jsonl", "-", log.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  std::set<std::pair<std::string, std::string>> names;  // kind, value name
  std::set<std::string> kinds;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    const json record = json::parse(line);
    kinds.insert(record["kind"]);
    // Value names are the keys of each record's "channels" object, paired with the record's kind.
    for (const auto& [name, value] : record["channels"].items()) names.emplace(record["kind"], name);
  }
  ASSERT_EQ(kinds, (std::set<std::string>{"adcs", "cam", "cdhs", "com", "eps", "request"}));

  // The description was written from these names and no others.
  std::set<std::pair<std::string, std::string>> written;
  // The value names the description was generated from must be exactly the names the decoder
  // emitted, no more and no fewer.
  for (const ksy::ValueName& v : ksy::JsonLinesValueNames()) written.emplace(v.kind, v.name);
  EXPECT_EQ(names, written);

  const auto fields = FieldLines(test::ReadFile(NORVALA_KSY));
  std::map<std::string, std::string> nameOf;  // identifier -> the value name that has it
  for (const auto& [kind, name] : names) {
    const std::string id = ValueIdentifier(name);
    // A second name that maps to an identifier already taken fails the test. A name met again
    // under another kind is accepted.
    const auto [it, fresh] = nameOf.emplace(id, name);
    EXPECT_TRUE(fresh || it->second == name) << "\"" << name << "\" and \"" << it->second << "\" are both " << id;
    EXPECT_TRUE(fields.count(id)) << kind << " value \"" << name << "\": no line :field " << id << ": in "
                                  << NORVALA_KSY;
  }
  // Spot checks that these identifiers come out of ValueIdentifier for some emitted name.
  for (const char* id : {"sun_1", "sun_24", "eps_com_3v3_v_ch_29", "eps_com_3v3_v_ch_37", "frame_id", "address"}) {
    EXPECT_TRUE(nameOf.count(id)) << id;
  }
}

}  // namespace
}  // namespace norvala
