// norvala-decode's orbit options run as a user would: the --track and
// --passes tables checked against the orbit library's own answers, the
// choice of a satellite and its errors, each record's place in the JSON
// Lines and CSV, and the report's passes with the frames heard in them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/decode/export_names.h"
#include "orbit/element_set.h"
#include "orbit/tracker.h"
#include "orbit/utc_time.h"
#include "support/kiss_log_builder.h"
#include "support/orbit_sets.h"
#include "support/run_decode.h"

namespace norvala {
namespace {

using nlohmann::json;
using test::Decode;
using test::KissLogBuilder;
using test::ReadFile;
using test::WriteFile;

constexpr const char* kSets = test::kOrbitSets;
constexpr double kDay = test::kOrbitDay;
constexpr double kLat = 49.87, kLon = 8.65;

// Splits text at each newline with std::getline, so a final newline adds no empty line and an
// empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Splits a CSV row at every comma, with no handling of quotes, and drops carriage returns. A row
// "a,,b" gives three cells, the middle one empty, and an empty row gives one empty cell.
std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  std::string cell;
  for (const char c : row) {
    if (c == ',') {
      cells.push_back(cell);
      cell.clear();
    } else if (c != '\r') {
      cell += c;
    }
  }
  // The cell after the last comma is pushed even when empty, so a trailing comma still counts as a
  // column.
  cells.push_back(cell);
  return cells;
}

// Formats a value with AppendNumber, so expected cells can be compared as exact text rather than
// with a tolerance.
std::string Number(double v) {
  std::string s;
  AppendNumber(s, v);
  return s;
}

using test::StampText;

// One satellite's two lines from the published verification set, cut to
// their 69 columns (the file adds the test's times after them).
std::string VerificationSet(const std::string& norad) {
  const std::string text = ReadFile(std::string(NORVALA_TEST_DATA_DIR) + "/SGP4-VER.TLE");
  // The match needs a newline before the line, so a set on the file's very first line would not be
  // found.
  const auto at = text.find("\n1 " + norad + "U");
  EXPECT_NE(at, std::string::npos) << norad;
  if (at == std::string::npos) return {};
  const auto second = text.find("\n2 " + norad + " ", at);
  // Each line is taken from just after its newline to 69 characters, which drops the test times
  // the file adds after that column.
  return text.substr(at + 1, 69) + "\n" + text.substr(second + 1, 69) + "\n";
}

class OrbitCli : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test reads the element sets from this copy, through Sets().
    WriteFile(dir_ / "sets.tle", std::string(kSets));
    WriteFile(dir_ / "station.ini", "[station]\ncallsign = N0CALL\nlatitude = " + Number(kLat) +
                                        "\nlongitude = " + Number(kLon) + "\naltitude = 100\nnorad_id = 99901\n");
    // This station file gives a satellite number but no latitude or longitude. It serves the cases
    // that need a chosen satellite but no place for look angles.
    WriteFile(dir_ / "nowhere.ini", std::string("[station]\ncallsign = N0CALL\nnorad_id = 99901\n"));
    // No default station of the user's is read.
    ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
  }
  // Clears the variable set in SetUp so later tests don't inherit the temporary configuration
  // directory.
  void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }

  // Builds the orbit library's own tracker from the same sets. It is optionally given the
  // station's place, and gives the reference answers the program's output is compared with.
  orbit::Tracker Tracker(std::uint32_t norad, bool station) const {
    const Result<orbit::ElementSet> set = orbit::FindElementSet(kSets, norad);
    EXPECT_TRUE(set.ok());
    std::optional<orbit::StationPlace> place;
    if (station) place = orbit::StationPlace{{kLat, kLon, 0.1}, 0.0};
    // value() unwraps the created tracker; the test relies on creation succeeding for the sets it
    // names.
    return std::move(orbit::Tracker::Create(set.value(), place)).value();
  }

  std::string Sets() const { return (dir_ / "sets.tle").string(); }
  std::string StationFile() const { return (dir_ / "station.ini").string(); }

  test::TempDir dir_;
};

TEST_F(OrbitCli, TrackRowsAreTheLibrarysPlacesEveryStep) {
  // Runs the same track once without a station, where only ground columns are filled, and once
  // with one, where the look angles are filled too.
  for (const bool station : {false, true}) {
    SCOPED_TRACE(station ? "with a station" : "without a station");
    std::vector<std::string> args = {"--tle", Sets(), "--norad", "99901", "--track", "2026-12-14T00:00:00Z",
                                     "+10m", "30"};
    if (station) args.insert(args.end(), {"--station", StationFile()});
    const auto run = Decode(dir_, args);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 22u);  // the header, then 0 to 600 s in steps of 30, both ends included
    EXPECT_EQ(lines[0], "utc,latitude_deg,longitude_deg,altitude_km,sunlit,azimuth_deg,elevation_deg,range_km");
    EXPECT_EQ(Cells(lines[1])[0], "2026-12-14T00:00:00.000Z");
    EXPECT_EQ(Cells(lines[21])[0], "2026-12-14T00:10:00.000Z");
    const orbit::Tracker tracker = Tracker(99901, station);
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const auto cells = Cells(lines[i]);
      ASSERT_EQ(cells.size(), 8u) << lines[i];
      // Row i, counting from 1 after the header, lies at kDay plus 30 s times (i - 1). Row 21 is
      // therefore 600 s on, matching the 00:10:00 stamp checked above.
      const orbit::Place p = tracker.PlaceAt(kDay + 30.0 * static_cast<double>(i - 1)).value();
      EXPECT_EQ(cells[1], Number(p.ground.latitude_deg));
      EXPECT_EQ(cells[2], Number(p.ground.longitude_deg));
      EXPECT_EQ(cells[3], Number(p.ground.height_km));
      EXPECT_EQ(cells[4], p.sunlit ? "1" : "0");
      if (station) {
        // The station file's height (100 m) moves the look angles a little.
        EXPECT_NEAR(std::stod(cells[6]), p.look->elevation_deg, 0.05);
        EXPECT_NEAR(std::stod(cells[7]), p.look->range_km, 0.2);
      } else {
        // Joining the three look cells gives an empty string only if each of them is empty.
        EXPECT_EQ(cells[5] + cells[6] + cells[7], "");
      }
    }
  }
}

TEST_F(OrbitCli, PassesAreTheLibrarysPassesOverTheStation) {
  const auto run = Decode(dir_, {"--tle", Sets(), "--station", StationFile(), "--passes", "2026-12-14T00:00:00Z",
                                 "+24h"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto lines = Lines(run.out);
  EXPECT_EQ(lines[0], "aos_utc,aos_azimuth_deg,max_utc,max_elevation_deg,los_utc,los_azimuth_deg,duration_s");
  orbit::StationPlace place{{kLat, kLon, 0.1}, 0.0};
  const Result<orbit::ElementSet> set = orbit::FindElementSet(kSets, 99901);
  const orbit::Tracker tracker = orbit::Tracker::Create(set.value(), place).value();
  // The same 24 hours the command line asks for with +24h, so both lists should have the same
  // passes in the same order.
  const std::vector<orbit::Pass> passes = tracker.Passes(kDay, kDay + 86400);
  ASSERT_GE(passes.size(), 3u);  // a polar orbit over 50 degrees north
  ASSERT_EQ(lines.size(), passes.size() + 1);
  for (std::size_t i = 0; i < passes.size(); ++i) {
    const auto cells = Cells(lines[i + 1]);
    ASSERT_EQ(cells.size(), 7u);
    EXPECT_EQ(cells[0], orbit::IsoUtcMillis(passes[i].aos));
    EXPECT_EQ(cells[3], Number(passes[i].max_elevation_deg));
    EXPECT_EQ(cells[4], orbit::IsoUtcMillis(passes[i].los));
    char duration[32];
    // Duration is the LOS time minus the AOS time in seconds, written with one decimal. A pass
    // from 100.25 s to 700.5 s would read 600.2 or 600.3, depending on how the value rounds.
    std::snprintf(duration, sizeof duration, "%.1f", passes[i].los - passes[i].aos);
    EXPECT_EQ(cells[6], duration);
  }
  // A higher minimum elevation from the command line gives fewer, shorter passes.
  const auto high = Decode(dir_, {"--tle", Sets(), "--station", StationFile(), "--min-elevation", "30", "--passes",
                                  "2026-12-14T00:00:00Z", "+24h"});
  ASSERT_EQ(high.status, 0) << high.err;
  // Fewer lines means fewer passes, since both outputs carry the same one-line header.
  EXPECT_LT(Lines(high.out).size(), lines.size());
  // Column 3 is max_elevation_deg; every pass left must reach the 30 degrees asked for.
  for (std::size_t i = 1; i < Lines(high.out).size(); ++i) EXPECT_GE(std::stod(Cells(Lines(high.out)[i])[3]), 30.0);
}

TEST_F(OrbitCli, ChoosesTheSatelliteByNumberOrByTheStationFile) {
  struct Case {
    std::vector<std::string> extra;
    std::uint32_t norad;
  };
  // Cases cover a number given directly, a number with a leading zero read as 99901, and the
  // station file's norad_id used when --norad is absent.
  for (const Case& c : {Case{{"--norad", "25544"}, 25544}, Case{{"--norad", "099901"}, 99901},
                        Case{{"--station", (dir_ / "nowhere.ini").string()}, 99901}}) {
    // With +0m the end equals the start, and both ends are included, so the table has exactly one
    // row.
    std::vector<std::string> args = {"--tle", Sets(), "--track", "2008-09-20T12:00:00Z", "+0m", "1"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const auto run = Decode(dir_, args);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 2u);
    // The single row's latitude is checked against the library's place at the track start,
    // 2008-09-20T12:00:00Z, written in Unix seconds.
    EXPECT_EQ(Cells(lines[1])[1], Number(Tracker(c.norad, false).PlaceAt(1221912000.0)->ground.latitude_deg));
  }
}

TEST_F(OrbitCli, UsageErrorsNameWhatIsWrong) {
  std::string damaged = kSets;
  // Changes one digit of the mean motion, which breaks the line's checksum. The error expected
  // below points at that line's last column, 69.
  damaged[damaged.find("15.20000000") + 3] = '3';  // the checksum no longer holds
  WriteFile(dir_ / "damaged.tle", damaged);
  // 11801 of the verification set goes round about twice a day: deep space.
  WriteFile(dir_ / "deep.tle", VerificationSet("11801"));
  // The log is later passed as a plain input file, to test the option combinations that cannot go
  // with reading a log.
  const std::string log = KissLogBuilder().Utc("14-Dec-2026 00:00:00.00").Frame(test::EpsFrame()).WriteTo(dir_ / "a.kss");
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  const std::string from = "2026-12-14T00:00:00Z";
  const Case cases[] = {
      {{"--track", from, "2026-12-13T23:59:59Z", "10"}, "TO lies before FROM"},
      {{"--track", from, "+1h", "0"}, "STEP 0"},
      {{"--track", from, "+1h", "-5"}, "STEP -5"},
      {{"--track", from, "+1000h", "0.1"}, "at most 10,000,000"},
      {{"--track", "2026-12-14 00:00:00", "+1h", "10"}, "is not an ISO 8601 UTC time"},
      {{"--track", from, "+1d", "10"}, "TO +1d"},
      {{log, "--track", from, "+1h", "10"}, "cannot go together"},
      {{"--track", from, "+1h", "10", "--passes", from, "+1h"}, "cannot go together"},
      {{"--passes", from, "+1h", "--station", (dir_ / "nowhere.ini").string()}, "--passes needs the station's"},
      {{"--track", from, "+1h", "10", "--norad", "12345"}, "satellite 12345"},
      {{"--track", from, "+1h", "10", "--min-elevation", "5"}, "cannot go together"},
      {{"--passes", from, "+1h", "--min-elevation", "91"}, "-90 to 90"},
      {{"--passes", from, "+1h", "--min-elevation", "nan"}, "-90 to 90"},
      {{"--passes", from, "+1h", "--min-elevation", "0x10"}, "-90 to 90"},
      {{"--passes", from, "+1h", "--min-elevation", "5deg"}, "-90 to 90"},
      {{"--track", from, "+1h", "10", "--norad", "x1"}, "not a catalogue number"},
      // Commands at AOS and LOS go by a live session's clock, and need the station.
      {{"--replay", log, "--on-aos", "true"}, "cannot go together"},
      {{log, "--on-los", "true"}, "--on-los needs --connect or --follow"},
      {{"--follow", log, "--on-aos", "true", "--station", (dir_ / "nowhere.ini").string()},
       "--on-aos needs the station's latitude and longitude"},
  };
  // Each case runs with the good sets file first, and every case must fail before writing anything
  // to standard output.
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--tle", Sets()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The working station file is added only when a case does not bring its own --station.
    if (std::find(args.begin(), args.end(), "--station") == args.end()) args.insert(args.end(), {"--station", StationFile()});
    const auto run = Decode(dir_, args);
    SCOPED_TRACE(c.said);
    // Status 2 marks a usage error. Status 1, seen in the decay test, marks a run that worked but
    // left rows out.
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  // The file's errors name the file, and a bad line its line and column.
  const auto bad = Decode(dir_, {"--tle", (dir_ / "damaged.tle").string(), "--norad", "99901", "--track", from, "+1m", "60"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("damaged.tle: line 3, column 69"), std::string::npos) << bad.err;
  // Another satellite's damage does not matter.
  EXPECT_EQ(Decode(dir_, {"--tle", (dir_ / "damaged.tle").string(), "--norad", "25544", "--track", from, "+1m", "60"}).status, 0);
  // No --norad is given and the station file's norad_id is not in this one-set file. The
  // deep-space set is still the one rejected, and the error names both its kind and its number.
  const auto deep = Decode(dir_, {"--tle", (dir_ / "deep.tle").string(), "--track", from, "+1m", "60"});
  EXPECT_EQ(deep.status, 2);
  EXPECT_NE(deep.err.find("deep-space"), std::string::npos) << deep.err;
  EXPECT_NE(deep.err.find("11801"), std::string::npos) << deep.err;
  const auto missing = Decode(dir_, {"--tle", (dir_ / "none.tle").string(), "--track", from, "+1m", "60"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("none.tle"), std::string::npos) << missing.err;
}

TEST_F(OrbitCli, FailedTimesAndOldElementsAreSaid) {
  // 28872 decays within an hour of its epoch (the published verification set).
  const std::string lines2 = VerificationSet("28872");
  WriteFile(dir_ / "decay.tle", lines2);
  // The file holds a single set, so it is read without a satellite number.
  const Result<orbit::ElementSet> set = orbit::OnlyElementSet(lines2);
  ASSERT_TRUE(set.ok());
  // Converts the epoch from days since J2000 to Unix seconds. 946728000 is J2000,
  // 2000-01-01T12:00:00Z, in Unix time.
  const double epoch = set->epoch_days_since_j2000 * 86400.0 + 946728000.0;
  const auto run = Decode(dir_, {"--tle", (dir_ / "decay.tle").string(), "--track", orbit::IsoUtcMillis(epoch),
                                 "+90m", "60"});
  EXPECT_EQ(run.status, 1);
  // Minus one for the header.
  const std::size_t rows = Lines(run.out).size() - 1;
  EXPECT_GT(rows, 40u);
  EXPECT_LT(rows, 91u);
  // Ninety minutes at 60 s steps, both ends included, is 91 rows. If 70 rows were printed, the
  // message must say "21 rows left out".
  EXPECT_NE(run.err.find(std::to_string(91 - rows) + " rows left out"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("decayed"), std::string::npos) << run.err;
  // A record at such a time (its perigee below the surface) has no place;
  // one before it has.
  const std::string log = KissLogBuilder()
                              .Utc(StampText(std::round(epoch + 600)))
                              .Frame(test::ComFrame())
                              .Utc(StampText(std::round(epoch + 3600)))
                              .Frame(test::ComFrame())
                              .WriteTo(dir_ / "decay.kss");
  const auto decoded = Decode(dir_, {log, "--tle", (dir_ / "decay.tle").string(), "--jsonl", (dir_ / "out.jsonl").string()});
  EXPECT_EQ(decoded.status, 0) << decoded.err;
  // Only the second record's time failed, so the count is 1.
  EXPECT_NE(decoded.err.find("no position for records at 1 times"), std::string::npos) << decoded.err;
  const auto lines = Lines(ReadFile(dir_ / "out.jsonl"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(json::parse(lines[0]).contains("position"));
  EXPECT_FALSE(json::parse(lines[1]).contains("position"));
  // Ninety days from the epoch: one warning with the largest age.
  const auto old = Decode(dir_, {"--tle", Sets(), "--norad", "99901", "--track", "2027-03-01T00:00:00Z", "+2m", "60"});
  EXPECT_EQ(old.status, 0) << old.err;
  const auto first = old.err.find("77.5 days after the element set's epoch");
  EXPECT_NE(first, std::string::npos) << old.err;
  // The first message is 39 characters long, so searching from 40 past its start finds any second
  // mention of the epoch. None is allowed: one warning only.
  EXPECT_EQ(old.err.find("epoch", first + 40), std::string::npos) << old.err;
}

TEST_F(OrbitCli, RecordsCarryTheirPlaceInJsonLinesAndCsv) {
  // One hour into the day the track tests use, so the EPS and CDHS frames share this one time.
  const double t = kDay + 3600;
  const std::string log = KissLogBuilder()
                              .Frame(test::ComFrame())  // before any time: no place
                              .Utc(StampText(t))
                              .Frame(test::EpsFrame())
                              .Frame(test::CdhsFrame())
                              .WriteTo(dir_ / "a.kss");
  for (const bool station : {true, false}) {
    SCOPED_TRACE(station ? "with a station" : "without a station");
    test::TempDir out;
    std::vector<std::string> args = {log, "--tle", Sets(), "--jsonl", (out / "r.jsonl").string(), "--csv",
                                     (out / "csv").string()};
    // Without a station the nowhere file is still given, so its norad_id picks 99901 while no look
    // angles can be made.
    args.insert(args.end(), {"--station", station ? StationFile() : (dir_ / "nowhere.ini").string()});
    const auto run = Decode(dir_, args);
    ASSERT_EQ(run.status, 0) << run.err;
    const orbit::Place p = Tracker(99901, station).PlaceAt(t).value();
    const auto lines = Lines(ReadFile(out / "r.jsonl"));
    ASSERT_EQ(lines.size(), 4u);  // COM; EPS and the COM readings in it; CDHS
    EXPECT_EQ(lines[0].find("\"position\""), std::string::npos) << lines[0];
    // After frame and obc_time, before channels.
    const std::string& eps = lines[1];
    EXPECT_LT(eps.find("\"obc_time\""), eps.find("\"position\""));
    EXPECT_LT(eps.find("\"position\""), eps.find("\"channels\""));
    for (const std::size_t i : {2, 3}) {
      EXPECT_LT(lines[i].find("\"frame\""), lines[i].find("\"position\"")) << lines[i];
      EXPECT_LT(lines[i].find("\"position\""), lines[i].find("\"channels\"")) << lines[i];
      EXPECT_EQ(json::parse(lines[i])["position"], json::parse(eps)["position"]);
    }
    const json position = json::parse(eps)["position"];
    // Four fields come from the ground place and sunlit; a station adds azimuth, elevation and
    // range, giving seven.
    EXPECT_EQ(position.size(), station ? 7u : 4u);
    // Exact equality expects the JSON text to give back the same double the library computed.
    EXPECT_EQ(position["latitude_deg"].get<double>(), p.ground.latitude_deg);
    EXPECT_EQ(position["longitude_deg"].get<double>(), p.ground.longitude_deg);
    EXPECT_EQ(position["altitude_km"].get<double>(), p.ground.height_km);
    EXPECT_EQ(position["sunlit"].get<bool>(), p.sunlit);
    if (station) {
      // Only close, not equal, because the program's station is 100 m high, as the track test
      // notes.
      EXPECT_NEAR(position["elevation_deg"].get<double>(), p.look->elevation_deg, 0.05);
    }

    const auto rows = Lines(ReadFile(out / "csv" / "eps.csv"));
    ASSERT_EQ(rows.size(), 2u);
    const auto header = Cells(rows[0]);
    const std::vector<std::string> expected = {"utc", "time", "latitude_deg", "longitude_deg", "altitude_km",
                                               "sunlit", "azimuth_deg", "elevation_deg", "range_km", "file", "frame"};
    ASSERT_GE(header.size(), expected.size());
    // Only the first eleven columns are fixed; the channels follow them.
    EXPECT_EQ(std::vector<std::string>(header.begin(), header.begin() + 11), expected);
    const auto cells = Cells(rows[1]);
    EXPECT_EQ(cells[2], Number(p.ground.latitude_deg));
    EXPECT_EQ(cells[5], p.sunlit ? "1" : "0");
    // Column 8 is range_km, filled only when there is a station.
    EXPECT_EQ(cells[8].empty(), !station);
    const auto com = Lines(ReadFile(out / "csv" / "com.csv"));
    // Header, the COM frame heard before any time, and the COM readings inside the EPS frame.
    ASSERT_EQ(com.size(), 3u);
    const auto noTime = Cells(com[1]);
    // Columns 2 to 8 are the seven position columns; the untimed frame leaves all of them blank.
    for (std::size_t i = 2; i < 9; ++i) EXPECT_EQ(noTime[i], "") << i;
  }
  // Without --tle nothing changes.
  const auto plain = Decode(dir_, {log, "--jsonl", (dir_ / "plain.jsonl").string(), "--csv", (dir_ / "plain").string()});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(ReadFile(dir_ / "plain.jsonl").find("position"), std::string::npos);
  // rfind with position 0 tests for a prefix: without --tle the position columns are absent and
  // file follows time directly.
  EXPECT_EQ(Lines(ReadFile(dir_ / "plain" / "eps.csv"))[0].rfind("utc,time,file,frame,", 0), 0u);
}

TEST_F(OrbitCli, ReportListsThePassesWithTheFramesHeard) {
  const orbit::Tracker tracker = Tracker(99901, true);
  const std::vector<orbit::Pass> passes = tracker.Passes(kDay, kDay + 86400);
  ASSERT_GE(passes.size(), 2u);
  const orbit::Pass& pass = passes[0];
  // Three frames in the first pass, one ten minutes after its LOS.
  const double times[] = {std::ceil(pass.aos + 5), std::round(pass.max), std::floor(pass.los - 5), std::round(pass.los + 600)};
  KissLogBuilder b;
  for (const double t : times) b.Utc(StampText(t)).Frame(test::EpsFrame());
  const std::string log = b.WriteTo(dir_ / "pass.kss");
  const auto run = Decode(dir_, {log, "--tle", Sets(), "--station", StationFile(), "--report"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The log's frames span only the first pass and the ten minutes after it, and the heading must
  // report one pass.
  const std::string head = "passes over the station (above 0 degrees): 1\n";
  const auto at = run.out.find(head);
  ASSERT_NE(at, std::string::npos) << run.out;
  // The header line, then the pass: AOS and LOS to within the 0.1 s they are found to.
  const auto lines = Lines(run.out.substr(at + head.size()));
  ASSERT_GE(lines.size(), 3u);
  std::istringstream row(lines[1]);
  std::string aos, los, frames, first, last;
  double max = 0;
  // The row's columns are separated by whitespace and read in order: AOS, LOS, maximum, frame
  // count, and the first and last frame's elevation.
  row >> aos >> los >> max >> frames >> first >> last;
  EXPECT_NEAR(*orbit::ParseIsoUtc(aos), pass.aos, 0.1) << lines[1];
  EXPECT_NEAR(*orbit::ParseIsoUtc(los), pass.los, 0.1) << lines[1];
  EXPECT_NEAR(max, pass.max_elevation_deg, 0.05);
  EXPECT_EQ(frames, "3");
  char elevation[32];
  // The report's first elevation is compared as one-decimal text with the library's elevation at
  // the first frame's time.
  std::snprintf(elevation, sizeof elevation, "%.1f", *tracker.ElevationAt(times[0]));
  EXPECT_EQ(first, elevation);
  std::snprintf(elevation, sizeof elevation, "%.1f", *tracker.ElevationAt(times[2]));
  EXPECT_EQ(last, elevation);
  // The frame 600 s after LOS is the one counted outside.
  EXPECT_NE(run.out.find("frames heard outside every predicted pass: 1\n"), std::string::npos) << run.out;
  // The report without --tle has no pass table.
  const auto plain = Decode(dir_, {log, "--report"});
  // Searching the whole output shows that neither the pass table nor its heading appears.
  EXPECT_EQ(plain.out.find("passes"), std::string::npos);
}

}  // namespace
}  // namespace norvala

namespace norvala {
namespace {

// A day of frames heard only inside predicted passes, except two high
// passes in a row and one low pass that bring none, and a few frames far
// between passes: a line per pass in AOS order with its frames, and the
// station's alarm going warning, critical, then ok.
TEST_F(OrbitCli, EachPassGetsALineAndSilentPassesAreAlarms) {
  const orbit::Tracker tracker = Tracker(99901, true);
  const std::vector<orbit::Pass> passes = tracker.Passes(kDay, kDay + 86400);
  // silent starts past the end, so the assertion below fails if no pair of high passes is found.
  std::size_t silent = passes.size();
  // The search starts at pass 1, so the first pass is always heard. It needs i + 2 < size, so at
  // least one heard pass follows the silent pair and ends the alarm.
  for (std::size_t i = 1; i + 2 < passes.size(); ++i) {
    if (passes[i].max_elevation_deg >= 10 && passes[i + 1].max_elevation_deg >= 10) {
      silent = i;
      break;
    }
  }
  ASSERT_LT(silent, passes.size()) << "no two high passes in a row";
  std::size_t low = passes.size();
  // Keeps the last low pass after the pair that is not the final pass. If none exists, low stays
  // past the end and skips nothing.
  for (std::size_t i = silent + 2; i + 1 < passes.size(); ++i) {
    if (passes[i].max_elevation_deg < 10) low = i;
  }
  KissLogBuilder b;
  std::vector<std::uint64_t> heard(passes.size(), 0);
  for (std::size_t i = 0; i < passes.size(); ++i) {
    const orbit::Pass& p = passes[i];
    // The silent pair and the low pass get no frames, so their heard count stays 0.
    if (i == silent || i == silent + 1 || i == low) continue;
    // Three frames per heard pass, 10 s inside AOS and LOS and at the maximum, rounded so they
    // stay inside.
    for (const double t : {std::ceil(p.aos + 10), std::round(p.max), std::floor(p.los - 10)}) {
      b.Utc(StampText(t)).Frame(test::EpsFrame());
      ++heard[i];
    }
    // Far from any pass: counted in none.
    if (i + 1 < passes.size()) b.Utc(StampText(std::round((p.los + passes[i + 1].aos) / 2))).Frame(test::ComFrame());
  }
  const std::string log = b.WriteTo(dir_ / "day.kss");
  const auto run = Decode(dir_, {log, "--tle", Sets(), "--station", StationFile(), "--jsonl",
                                 (dir_ / "day.jsonl").string(), "--alarms"});
  ASSERT_EQ(run.status, 0) << run.err;  // silent passes do not fail the run
  std::vector<json> lines;
  std::vector<json> alarms;
  for (const std::string& text : Lines(ReadFile(dir_ / "day.jsonl"))) {
    const json j = json::parse(text);
    // The JSON Lines file mixes record kinds; only pass and alarm lines are kept.
    if (j["kind"] == "pass") lines.push_back(j);
    if (j["kind"] == "alarm") alarms.push_back(j);
  }
  // The first frame lies in the first pass and the last in the last.
  ASSERT_EQ(lines.size(), passes.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    const json& l = lines[i];
    EXPECT_EQ(l["norad"], 99901);
    EXPECT_NEAR(*orbit::ParseIsoUtc(l["aos_utc"].get<std::string>()), passes[i].aos, 0.1);
    EXPECT_NEAR(*orbit::ParseIsoUtc(l["los_utc"].get<std::string>()), passes[i].los, 0.1);
    EXPECT_NEAR(l["max_elevation_deg"].get<double>(), passes[i].max_elevation_deg, 0.05);
    EXPECT_EQ(l["frames"], heard[i]);
    // Only the two high passes in a row count as silent. The low pass has no frames either but
    // must not be marked.
    EXPECT_EQ(l["silent"], i == silent || i == silent + 1);
    // No recording is expected on any pass line here.
    EXPECT_TRUE(l["recording"].is_null());
    if (heard[i] == 0) {
      EXPECT_TRUE(l["first_frame"].is_null());
      EXPECT_TRUE(l["last_elevation_deg"].is_null());
    } else {
      // The first and last frame times equal the stamps written for that pass, in ISO form with
      // milliseconds.
      EXPECT_EQ(l["first_frame"], orbit::IsoUtcMillis(std::ceil(passes[i].aos + 10)));
      EXPECT_EQ(l["last_frame"], orbit::IsoUtcMillis(std::floor(passes[i].los - 10)));
      EXPECT_NEAR(l["first_elevation_deg"].get<double>(), *tracker.ElevationAt(std::ceil(passes[i].aos + 10)), 0.05);
    }
  }
  ASSERT_EQ(alarms.size(), 3u);
  // The first silent pass raises a warning, the second raises it to critical, and the next heard
  // pass returns it to ok.
  const std::pair<const char*, const char*> levels[] = {{"ok", "warning"}, {"warning", "critical"}, {"critical", "ok"}};
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    // A pass alarm belongs to no channel or frame, so both are null.
    EXPECT_TRUE(alarms[k]["channel"].is_null());
    EXPECT_TRUE(alarms[k]["frame"].is_null());
    EXPECT_EQ(alarms[k]["name"], "pass");
    EXPECT_EQ(alarms[k]["previous"], levels[k].first);
    EXPECT_EQ(alarms[k]["level"], levels[k].second);
  }
  EXPECT_EQ(alarms[0]["value"], lines[silent]["max_elevation_deg"]);  // the silent pass's own maximum
  // --alarms prints the same changes.
  EXPECT_NE(run.out.find("\tpass\t"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("warning -> critical"), std::string::npos) << run.out;
  // One change each into ok, warning and critical, matching the three alarm lines; none into watch
  // or distress.
  EXPECT_NE(run.out.find("alarm changes: ok 1, watch 0, warning 1, distress 0, critical 1"), std::string::npos)
      << run.out;
}

}  // namespace
}  // namespace norvala
