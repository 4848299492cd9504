// norvala-decode --csv, --jsonl and --channels, run as a user would, against
// the batch's own --json output.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "core/out/csv_export.h"
#include "core/decode/export_names.h"
#include "core/out/jsonl_export.h"
#include "support/kiss_log_builder.h"
#include "support/run_decode.h"

namespace norvala {
namespace {

using nlohmann::json;
using test::FrameBytes;
using test::KissLogBuilder;
using Outcome = test::CommandOutcome;
using test::ReadFile;

using test::Decode;

using Row = std::vector<std::string>;

// RFC 4180: fields split at commas, quoted fields with doubled quotes, rows end in CR LF.
std::vector<Row> ParseCsv(const std::string& text) {
  std::vector<Row> rows;
  Row row;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
    } else if (c == '\r') {
      EXPECT_EQ(text[i + 1], '\n') << "a bare CR at " << i;
      row.push_back(field);
      field.clear();
      rows.push_back(row);
      row.clear();
      ++i;
    } else {
      EXPECT_NE(c, '\n') << "a bare LF at " << i;
      field += c;
    }
  }
  EXPECT_TRUE(field.empty() && row.empty()) << "the last row has no CR LF";
  return rows;
}

double Number(const std::string& field) {
  char* end = nullptr;
  const double v = std::strtod(field.c_str(), &end);
  EXPECT_EQ(*end, '\0') << field;
  return v;
}

// More records of each kind than the stores keep, each with values of its own;
// a time text with a quote and a comma, and a byte above 127, partway.
std::filesystem::path BigLog(const test::TempDir& dir, const std::string& name) {
  KissLogBuilder b;
  b.Utc("14-Mar-2024 09:41:07.25");
  for (int i = 0; i < 620; ++i) {
    if (i == 300) b.Timestamp(std::string("say \"hi\", caf\xE9"));
    if (i == 400) b.Utc("14-Mar-2024 09:45:00.50");
    b.Frame(test::EpsFrame()
                .S16LE(26, static_cast<std::int16_t>(i * 7 - 2000))
                .S16LE(128, static_cast<std::int16_t>(i))
                .U16LE(134, static_cast<std::uint16_t>(i * 3))
                .Put(138, {static_cast<std::uint8_t>(i % 60), 4, 3, 2, 1, 24}));
    b.Frame(test::CdhsFrame().U32LE(26, 4000000000u + static_cast<std::uint32_t>(i)));
    b.Frame(test::AdcsBFrame().U32BE(26, 70000u + static_cast<std::uint32_t>(i)).S16LE(30, static_cast<std::int16_t>(-i)));
    if (i % 5 == 0) b.Frame(test::ComFrame().S16LE(26, static_cast<std::int16_t>(i)));
  }
  b.Frame(test::CamFrame(1, 1280));
  b.Frame(test::TlmFrame());
  return b.WriteTo(dir / name);
}

TEST(CsvExport, EveryRecordOneRowAndTheStoredOnesEqualTheJson) {
  test::TempDir dir;
  // A comma in the file name: the file column must be quoted.
  const auto log = BigLog(dir, "pass,one.kss");
  const Outcome r = Decode(dir, {"--csv", (dir / "csv").string(), "--json", "-", log.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const json j = json::parse(r.out);

  struct Kind {
    const char* name;
    int firstChannel;
    int lastChannel;
    int leading;  // columns before the channels
  };
  for (const Kind& k : {Kind{"eps", 1, kEpsLast, 5}, Kind{"com", kComFirst, kComLast, 4},
                        Kind{"cdhs", kCdhsFirst, kCdhsLast, 4}, Kind{"adcs", kAdcsFirst, kAdcsLast, 4}}) {
    SCOPED_TRACE(k.name);
    const auto rows = ParseCsv(ReadFile(dir / "csv" / (std::string(k.name) + ".csv")));
    ASSERT_FALSE(rows.empty());
    const Row& header = rows[0];
    const std::int64_t count = j["counts"][k.name];
    EXPECT_GT(count, 500);
    ASSERT_EQ(static_cast<std::int64_t>(rows.size()) - 1, count);
    const std::size_t width = static_cast<std::size_t>(k.leading + k.lastChannel - k.firstChannel + 1) +
                              (std::string(k.name) == "adcs" ? 24 : 0);
    ASSERT_EQ(header.size(), width);
    EXPECT_EQ(header[0], "utc");
    EXPECT_EQ(header[1], "time");
    EXPECT_EQ(header[2], "file");
    EXPECT_EQ(header[3], "frame");
    EXPECT_EQ(std::set<std::string>(header.begin(), header.end()).size(), header.size()) << "column names repeat";
    for (int ch = k.firstChannel; ch <= k.lastChannel; ++ch) {
      EXPECT_EQ(header[static_cast<std::size_t>(k.leading + ch - k.firstChannel)], ChannelExportName(ch));
    }
    const json& stored = j[k.name];
    ASSERT_EQ(stored.size(), 500u);
    for (std::size_t i = 0; i < stored.size(); ++i) {
      const Row& row = rows[i + 1];
      ASSERT_EQ(row.size(), width) << "row " << i + 1;
      // The JSON's text, with the apostrophe that a TAB first earns in CSV.
      const std::string utc = stored[i]["utc"].get<std::string>();
      EXPECT_EQ(row[0], (utc.starts_with('\t') ? "'" : "") + utc) << "row " << i + 1;
      EXPECT_EQ(row[2], log.string());
      if (std::string(k.name) == "eps") {
        EXPECT_EQ(row[4], stored[i]["obc_time"].get<std::string>());
      }
      const json& values = stored[i]["values"];
      for (std::size_t v = 0; v < values.size(); ++v) {
        const std::string& field = row[static_cast<std::size_t>(k.leading) + v];
        if (std::string(k.name) == "cdhs") {
          EXPECT_EQ(field, std::to_string(values[v].get<std::uint64_t>())) << "row " << i + 1;
        } else {
          EXPECT_EQ(Number(field), values[v].get<double>()) << "row " << i + 1 << " column " << header[k.leading + v];
        }
      }
      if (std::string(k.name) == "adcs") {
        for (std::size_t s = 0; s < 24; ++s) {
          EXPECT_EQ(Number(row[width - 24 + s]), stored[i]["sun"][s].get<double>());
        }
      }
    }
  }

  // The rows past the store carry the values of their own frames.
  const auto eps = ParseCsv(ReadFile(dir / "csv" / "eps.csv"));
  // Before the last EPS frame: 619 rounds of EPS, CDHS and ADCS, and a COM every fifth.
  EXPECT_EQ(eps[620][3], std::to_string(619 * 3 + 124 + 1));
  EXPECT_EQ(Number(eps[620][5 + 49 - 1]), 619 * 3);  // slot 49, uncalibrated
  const auto cdhs = ParseCsv(ReadFile(dir / "csv" / "cdhs.csv"));
  EXPECT_EQ(cdhs[620][4], std::to_string(4000000000u + 619));
  const auto adcs = ParseCsv(ReadFile(dir / "csv" / "adcs.csv"));
  EXPECT_EQ(adcs[620][4 + kAdcsLast - kAdcsFirst + 1], "-619");  // Sun 1

  // Time texts: ISO when they read as a time, empty when not; quotes doubled.
  EXPECT_EQ(eps[1][1], "2024-03-14T09:41:07.25Z");
  EXPECT_EQ(eps[301][0], "'\tsay \"hi\", caf\u00e9");  // a TAB first: an apostrophe before it
  EXPECT_EQ(eps[301][1], "");
  EXPECT_EQ(eps[401][1], "2024-03-14T09:45:00.50Z");
  EXPECT_NE(ReadFile(dir / "csv" / "eps.csv").find("\r\n\"'\tsay \"\"hi\"\", caf\u00e9\","), std::string::npos)
      << "RFC 4180 quoting of the time text";
}

// A text cell that a spreadsheet would take as a formula (=, +, -, @, TAB
// or CR first) gets an apostrophe as its first character, inside any quotes;
// numbers stay numbers.
TEST(CsvExport, TextCellsThatASpreadsheetWouldRunGetAnApostrophe) {
  struct Case {
    std::string timeText;  // 27 characters, "UTC" at 25
    std::string file;
    std::string utcCell;   // as written in the file, quotes and all
    std::string fileCell;
  };
  const Case cases[] = {
      {"=cmd|' /C calc.exe    '!UTC", "=1+cmd|' -C calc'!A0.kss", "'=cmd|' /C calc.exe    '!UTC",
       "'=1+cmd|' -C calc'!A0.kss"},
      {"+14-Nov-2014 10:23:45.6 UTC", "@pass.kss", "'+14-Nov-2014 10:23:45.6 UTC", "'@pass.kss"},
      {"-14-Nov-2014 10:23:45.6 UTC", "+pass.kss", "'-14-Nov-2014 10:23:45.6 UTC", "'+pass.kss"},
      {"@SUM(1+1)*cmd|' /C calc!UTC", "pass.kss", "'@SUM(1+1)*cmd|' /C calc!UTC", "pass.kss"},
      {"=HYPERLINK(\"x\",\"yz\")    UTC", "a,=b.kss", "\"'=HYPERLINK(\"\"x\"\",\"\"yz\"\")    UTC\"", "\"a,=b.kss\""},
      {"\r14-Nov-2014 10:23:45.6 UTC", "pass.kss", "\"'\r14-Nov-2014 10:23:45.6 UTC\"", "pass.kss"},
      {"15-Nov-2014 10:23:45.67 UTC", "pass.kss", "15-Nov-2014 10:23:45.67 UTC", "pass.kss"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timeText);
    ASSERT_EQ(c.timeText.size(), 27u);
    test::TempDir dir;
    KissLogBuilder().Timestamp(c.timeText).Frame(test::EpsFrame().S16LE(26, -5)).WriteTo(dir / c.file);
    // Run in the log's folder: the file column holds the name as given.
    const Outcome r = test::RunCommand(NORVALA_DECODE, {"--csv", "csv", "--", c.file}, dir.path(), dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = ReadFile(dir / "csv" / "eps.csv");
    const std::size_t row = text.find("\r\n") + 2;
    EXPECT_EQ(text.substr(row, c.utcCell.size() + 1), c.utcCell + ",") << text.substr(row, 80);
    const std::string file = "," + c.fileCell + ",1,";
    EXPECT_NE(text.find(file, row), std::string::npos) << text.substr(row, 120);
  }
}

TEST(JsonlExport, OneObjectPerLineForRecordsChunksAndRequests) {
  test::TempDir dir;
  const auto log = KissLogBuilder()
                       .Frame(test::CdhsFrame().U32LE(26, 7))  // before any time: empty utc, null time
                       .Utc("29-Feb-2024 23:59:59.99")
                       .Frame(test::EpsFrame().S16LE(26, 430))
                       .Frame(test::CamFrame(2, 1280, 200))
                       .Frame(test::TlmFrame())
                       // A request cut short: its identifiers reach only as far as the frame.
                       .Frame(FrameBytes(20).Put(18, {0x02, 0x06}))
                       .Timestamp(std::string("\x01\xE9", 2))
                       .Frame(test::AdcsAFrame())
                       .WriteTo(dir / "pass.kss");
  const Outcome r = Decode(dir, {"--jsonl", "-", log.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<json> lines;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  ASSERT_EQ(lines.size(), 7u);  // CDHS, EPS, COM (in EPS), camera chunk, two requests, ADCS

  std::vector<std::string> kinds;
  for (const json& l : lines) {
    kinds.push_back(l["kind"]);
    for (const char* key : {"kind", "utc", "time", "file", "frame", "channels"}) EXPECT_TRUE(l.contains(key)) << key;
    EXPECT_EQ(l["file"], log.string());
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"cdhs", "eps", "com", "cam", "request", "request", "adcs"}));
  EXPECT_EQ(lines[0]["utc"], "");
  EXPECT_TRUE(lines[0]["time"].is_null());
  EXPECT_EQ(lines[0]["frame"], 1);
  EXPECT_EQ(lines[0]["channels"][ChannelExportName(59)], 7);
  EXPECT_EQ(lines[0]["channels"].size(), static_cast<std::size_t>(kCdhsLast - kCdhsFirst + 1));
  EXPECT_EQ(lines[1]["time"], "2024-02-29T23:59:59.99Z");
  EXPECT_EQ(lines[1]["frame"], 2);
  EXPECT_EQ(lines[1]["channels"][ChannelExportName(1)].get<double>(), 0.017661126672891 * 430 + 0.01227675070028);
  EXPECT_EQ(lines[1]["channels"].size(), 50u);
  EXPECT_EQ(lines[2]["frame"], 2);  // the COM record of the same EPS frame
  EXPECT_EQ(lines[3]["channels"], (json{{"chunk", 1}, {"slot", 2}, {"address", 1280}, {"length", 200}}));
  EXPECT_EQ(lines[4]["channels"], (json{{"frame id", "02 06 00 00"}, {"cmd", "02 21 00 00"}}));
  EXPECT_EQ(lines[4]["line"], "29-Feb-2024 23:59:59.99 UTC | tlm on request | frame: 02 06 00 00 | cmd: 02 21 00 00");
  EXPECT_EQ(lines[5]["channels"], (json{{"frame id", "02 06 "}, {"cmd", ""}}));
  EXPECT_EQ(lines[5]["frame"], 5);
  EXPECT_EQ(lines[6]["utc"], "\t\u0001\u00e9");
  EXPECT_TRUE(lines[6]["time"].is_null());
  EXPECT_EQ(lines[6]["channels"].size(), static_cast<std::size_t>(kAdcsLast - kAdcsFirst + 1 + 24));
}

TEST(JsonlExport, StringsAreEscapedAsTheLinesHaveAlwaysBeenWritten) {
  // Readers compare lines byte for byte: upper-case \u digits, names for the
  // five usual control bytes, nothing escaped that need not be.
  const struct {
    std::string text;
    std::string json;
  } cases[] = {
      {std::string("\0", 1), R"("\u0000")"},
      {"\x01\x1F\x0B", R"("\u0001\u001F\u000B")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {"\"\\/", R"("\"\\/")"},
      {"\x7F", "\"\x7F\""},
      {"29-Feb-2024 23:59:59.99 UTC", R"("29-Feb-2024 23:59:59.99 UTC")"},
      {"Gyro 0 x axis [\u00b0/s]", "\"Gyro 0 x axis [\u00b0/s]\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(JsonString(c.text), c.json);
    EXPECT_EQ(json::parse(c.json).get<std::string>(), c.text);
  }
}

TEST(JsonlExport, AFileIsWrittenWholeAndStandardOutputCannotBeShared) {
  test::TempDir dir;
  const auto log = KissLogBuilder().Frame(test::CdhsFrame()).WriteTo(dir / "pass.kss");
  const Outcome ok = Decode(dir, {"--jsonl", (dir / "out.jsonl").string(), log.string()});
  ASSERT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(std::count(ok.out.begin(), ok.out.end(), '\n'), 4) << "the summary still goes to standard output";
  const std::string text = ReadFile(dir / "out.jsonl");
  EXPECT_EQ(json::parse(text)["kind"], "cdhs");
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
  }
  const Outcome clash = Decode(dir, {"--jsonl", "-", "--json", "-", log.string()});
  EXPECT_EQ(clash.status, 2);
  EXPECT_NE(clash.err.find("standard output"), std::string::npos);
  const Outcome missing = Decode(dir, {"--jsonl", (dir / "no-such-folder" / "x.jsonl").string(), log.string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot write"), std::string::npos);
}

TEST(ChannelTable, EveryChannelOnceWithAUniqueUtf8NameAndField) {
  test::TempDir dir;
  const Outcome r = Decode(dir, {"--channels"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream in(r.out);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "number\tname\tunit\tkind\tpanel\tfield");
  std::set<std::string> names;
  std::set<std::string> fields;
  std::map<int, std::string> fieldOf;
  int expected = 1;
  for (; std::getline(in, line); ++expected) {
    std::vector<std::string> cells;
    std::istringstream cellText(line);
    for (std::string cell; std::getline(cellText, cell, '\t');) cells.push_back(cell);
    ASSERT_EQ(cells.size(), 6u) << line;
    EXPECT_EQ(cells[0], std::to_string(expected));
    EXPECT_TRUE(names.insert(cells[1]).second) << "repeated name " << cells[1];
    EXPECT_TRUE(fields.insert(cells[5]).second) << "repeated field " << cells[5];
    fieldOf[expected] = cells[5];
  }
  EXPECT_EQ(expected, kChannelCount);
  EXPECT_TRUE(names.count("Gyro 0 x axis [\u00b0/s]"));
  EXPECT_TRUE(names.count("EPS COM 3V3 [V] (ch 29)"));
  EXPECT_TRUE(names.count("EPS COM 3V3 [V] (ch 37)"));
  // The field is the name's identifier, also for a panel left out (66) and
  // the names told apart by their channel number.
  const std::map<int, std::string> known{{1, "spb_mppt_bus_voltage_v"}, {29, "eps_com_3v3_v_ch_29"},
                                         {37, "eps_com_3v3_v_ch_37"},   {66, "power_fwd_c"},
                                         {78, "adcs_temps_temp_1"},     {80, "gyro_0_x_axis_s"}};
  for (const auto& [channel, field] : known) EXPECT_EQ(fieldOf[channel], field) << channel;
  EXPECT_NO_THROW((void)json(r.out).dump()) << "the table is not UTF-8";
}

}  // namespace
}  // namespace norvala
