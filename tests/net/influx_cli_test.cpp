// norvala-decode --influx: against a real influxd (Debian's 1.6, started
// here on free ports with its own data folder), whose points must equal the
// JSON Lines records; and the v2 URL form and token against the test server.

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "net/sids.h"
#include "support/background_process.h"
#include "support/fake_tnc.h"
#include "support/files.h"
#include "support/kiss_log_builder.h"
#include "support/run_decode.h"
#include "support/test_http_server.h"

#ifndef INFLUXD
#error "INFLUXD must name the influxd program"
#endif

namespace norvala {
namespace {

using nlohmann::json;
using test::Decode;
using test::KissLogBuilder;

// Every record kind, several records sharing a stamp, values that vary.
test::Bytes RecordLog() {
  KissLogBuilder log;
  for (int i = 0; i < 24; ++i) {
    if (i % 4 == 0) {
      char stamp[32];
      std::snprintf(stamp, sizeof stamp, "14-Mar-2024 09:41:%02d.%02d", i, 7 * i % 100);
      log.Utc(stamp);
    }
    log.Frame(test::EpsFrame().S16LE(26, static_cast<std::int16_t>(100 * i - 1000)));
    log.Frame(test::ComFrame().S16LE(26, static_cast<std::int16_t>(i)));
    log.Frame(test::Com2Frame());
    log.Frame(test::CdhsFrame().U32LE(26, static_cast<std::uint32_t>(4000000000u - i)));
    log.Frame(test::AdcsAFrame().S16LE(30, static_cast<std::int16_t>(-i)));
    log.Frame(test::AdcsBFrame().S16LE(28, static_cast<std::int16_t>(3 * i)));
  }
  return log.bytes();
}

// One record as "time|name=value|..." with its values sorted by name, so
// that JSON Lines and the database's rows compare whatever their order.
std::string Signature(std::int64_t millis, std::map<std::string, std::string> values) {
  std::string s = std::to_string(millis);
  for (const auto& [k, v] : values) s += "|" + k + "=" + v;
  return s;
}

std::string ValueText(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_integer() || v.is_number_unsigned()) return std::to_string(v.get<std::int64_t>());
  std::ostringstream out;
  out.precision(17);
  out << v.get<double>();
  return out.str();
}

std::map<std::string, std::multiset<std::string>> JsonlRecords(const std::string& text) {
  std::map<std::string, std::multiset<std::string>> records;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const json j = json::parse(line);
    const std::string kind = j["kind"];
    if (kind == "cam" || kind == "request") continue;
    std::map<std::string, std::string> values;
    for (const auto& [k, v] : j["channels"].items()) values[k] = ValueText(v);
    if (j.contains("obc_time")) values["obc_time"] = j["obc_time"];
    records[kind].insert(Signature(static_cast<std::int64_t>(*TimeTextMillis(j["utc"].get<std::string>())), values));
  }
  return records;
}

class Influxd {
 public:
  explicit Influxd(const test::TempDir& dir) {
    // Two ports the system chose, both held until both are known so that they differ.
    int rpc = 0;
    const int a = test::ListenOnLoopback(&http_);
    const int b = test::ListenOnLoopback(&rpc);
    ::close(a);
    ::close(b);
    const auto root = dir.path().string();
    test::WriteFile(dir / "influxdb.conf",
                    "reporting-disabled = true\nbind-address = \"127.0.0.1:" + std::to_string(rpc) +
                        "\"\n[meta]\n  dir = \"" + root + "/meta\"\n[data]\n  dir = \"" + root +
                        "/data\"\n  wal-dir = \"" + root + "/wal\"\n[monitor]\n  store-enabled = false\n"
                        "[http]\n  enabled = true\n  bind-address = \"127.0.0.1:" + std::to_string(http_) +
                        "\"\n  log-enabled = false\n");
    process_ = std::make_unique<test::BackgroundProcess>(
        INFLUXD, std::vector<std::string>{"-config", (dir / "influxdb.conf").string()}, dir / "influxd.out");
    for (int i = 0; i < 300 && !ready_; ++i) {
      const auto ping = test::HttpCall(http_, "GET", "/ping", {}, 500);
      ready_ = ping && ping->status == 204;
      if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ~Influxd() {
    process_->Signal(SIGTERM);
    process_->Wait(20);
  }
  bool ready() const { return ready_; }
  int port() const { return http_; }
  json Query(const std::string& q) const {
    const auto r = test::HttpCall(http_, "POST", "/query?db=norvala&epoch=ms", "q=" + UrlEncode(q), 20000);
    return r && r->status == 200 ? json::parse(r->body) : json();
  }

 private:
  int http_ = -1;
  bool ready_ = false;
  std::unique_ptr<test::BackgroundProcess> process_;
};

TEST(InfluxCli, RealInfluxdHoldsEveryRecordOfTheLog) {
  test::TempDir dir;
  Influxd influxd(dir);
  ASSERT_TRUE(influxd.ready()) << test::ReadFile(dir / "influxd.out");
  ASSERT_FALSE(influxd.Query("CREATE DATABASE norvala").is_null());

  test::WriteFile(dir / "pass.kss", RecordLog());
  test::WriteFile(dir / "station.ini", std::string("[station]\ncallsign = N0CALL\n"));
  const std::string url = "http://127.0.0.1:" + std::to_string(influxd.port()) + "/write?db=norvala";
  const auto r = Decode(dir, {"--influx", url, "--station", (dir / "station.ini").string(), "--outbox",
                              (dir / "outbox").string(), "--jsonl", (dir / "records.jsonl").string(),
                              (dir / "pass.kss").string()});
  ASSERT_EQ(r.status, 0) << r.err;

  const auto expected = JsonlRecords(test::ReadFile(dir / "records.jsonl"));
  ASSERT_EQ(expected.size(), 4u);
  for (const auto& [kind, records] : expected) {
    const json answer = influxd.Query("SELECT * FROM \"" + kind + "\"");
    const json& series = answer["results"][0]["series"][0];
    ASSERT_TRUE(series.is_object()) << kind << ": " << answer.dump();
    std::vector<std::string> columns = series["columns"];
    std::multiset<std::string> got;
    for (const auto& row : series["values"]) {
      std::map<std::string, std::string> values;
      std::int64_t millis = 0;
      for (std::size_t c = 0; c < columns.size(); ++c) {
        const std::string& name = columns[c];
        if (name == "time") {
          millis = row[c].get<std::int64_t>();
        } else if (name == "station") {
          EXPECT_EQ(row[c], "N0CALL");
        } else if (name == "satellite") {
          EXPECT_EQ(row[c], "Norvala-1");
        } else if (name != "packet" && name != "seq" && !row[c].is_null()) {
          values[name] = ValueText(row[c]);
        }
      }
      got.insert(Signature(millis, values));
    }
    EXPECT_EQ(got.size(), records.size()) << kind;
    EXPECT_EQ(got, records) << kind;
  }
}

// Callsigns with every character the line protocol escapes reach the real
// database as the station tag, each in a database of its own; a file that is
// not UTF-8 is read as Latin-1 and its callsign sent as UTF-8.
TEST(InfluxCli, CallsignsWithSpecialCharactersReachTheRealInfluxdAsTheyAre) {
  test::TempDir dir;
  Influxd influxd(dir);
  ASSERT_TRUE(influxd.ready()) << test::ReadFile(dir / "influxd.out");
  KissLogBuilder log;
  log.Utc("14-Mar-2024 09:41:00.00");
  log.Frame(test::EpsFrame());
  test::WriteFile(dir / "pass.kss", log.bytes());
  struct Case {
    std::string inFile;  // the bytes of the station file's callsign
    std::string tag;     // the station tag the database holds (UTF-8)
  };
  const std::vector<Case> cases{
      {"N0,CALL", "N0,CALL"},   {"N0 CALL", "N0 CALL"},     {"N0=CALL", "N0=CALL"},
      {"N0\"CALL", "N0\"CALL"}, {"N0\\CALL", "N0\\CALL"}, {"N\xd6" "CALL", "N\xc3\x96" "CALL"},
      {"\xc3\x96ZCALL", "\xc3\x96ZCALL"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    const std::string db = "station" + std::to_string(++n);
    ASSERT_FALSE(influxd.Query("CREATE DATABASE " + db).is_null());
    test::WriteFile(dir / "station.ini", "[station]\ncallsign = " + c.inFile + "\n");
    const std::string url = "http://127.0.0.1:" + std::to_string(influxd.port()) + "/write?db=" + db;
    const auto r = Decode(dir, {"--influx", url, "--station", (dir / "station.ini").string(), "--outbox",
                                (dir / ("outbox" + std::to_string(n))).string(), (dir / "pass.kss").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto answer = test::HttpCall(influxd.port(), "POST", "/query?db=" + db,
                                       "q=" + UrlEncode("SHOW TAG VALUES FROM \"eps\" WITH KEY = \"station\""), 20000);
    ASSERT_TRUE(answer && answer->status == 200);
    const json values = json::parse(answer->body)["results"][0]["series"][0]["values"];
    ASSERT_EQ(values.size(), 1u) << answer->body;
    EXPECT_EQ(values[0][1], c.tag);
  }
}

TEST(InfluxCli, CallsignsNoLineProtocolCarriesAreRefusedBeforeAnythingIsSent) {
  test::TempDir dir;
  test::TestHttpServer server([](const test::HttpSeen&, std::size_t) { return test::HttpReply{204, "", 0}; });
  KissLogBuilder log;
  log.Utc("14-Mar-2024 09:41:00.00");
  log.Frame(test::EpsFrame());
  test::WriteFile(dir / "pass.kss", log.bytes());
  const std::string refused[] = {"N0CALL\\", "N0\x1b[2JCALL", "N0\x7f", std::string(33, 'N'), "N0\xc2\x9b", "N0\\ CALL", "N0\\,CALL"};
  for (const std::string& callsign : refused) {
    SCOPED_TRACE(callsign);
    test::WriteFile(dir / "station.ini", "[station]\ncallsign = " + callsign + "\n");
    const auto r = Decode(dir, {"--influx", server.Url(), "--station", (dir / "station.ini").string(), "--outbox",
                                (dir / "outbox").string(), "--jsonl", (dir / "out.jsonl").string(),
                                (dir / "pass.kss").string()});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("callsign"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.jsonl"));
  }
  EXPECT_EQ(server.Count(), 0u);
}

TEST(InfluxCli, VersionTwoUrlAndTokenReachTheServer) {
  test::TempDir dir;
  test::TestHttpServer server([](const test::HttpSeen& r, std::size_t) {
    const bool authorised = r.headers.count("authorization") && r.headers.at("authorization") == "Token s3cret";
    return test::HttpReply{authorised ? 204 : 401, authorised ? "" : "unauthorized", 0};
  });
  test::WriteFile(dir / "pass.kss", RecordLog());
  ::setenv("INFLUX_TOKEN", "s3cret", 1);
  ::setenv("XDG_CONFIG_HOME", (dir / "no-config").c_str(), 1);  // no station file: no station tag
  const auto r = Decode(dir, {"--influx", server.Url("/api/v2/write?org=O&bucket=B"), "--outbox",
                              (dir / "outbox").string(), (dir / "pass.kss").string()});
  ::unsetenv("INFLUX_TOKEN");
  ::unsetenv("XDG_CONFIG_HOME");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);  // 24 frames of each kind: one batch
  EXPECT_EQ(requests[0].target, "/api/v2/write?org=O&bucket=B&precision=ms");
  EXPECT_EQ(requests[0].headers.at("content-type"), "text/plain; charset=utf-8");
  const std::string& body = requests[0].body;
  EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), 24 * 7);  // EPS packets carry a COM record too
  EXPECT_EQ(body.find("station="), std::string::npos);
  EXPECT_EQ(body.rfind("eps,packet=eps,satellite=Norvala-1,seq=0 obc_time=", 0), 0u) << body.substr(0, 200);

  // With the default station file there, its callsign becomes the station tag.
  std::filesystem::create_directories(dir / "config/norvala-decoder");
  test::WriteFile(dir / "config/norvala-decoder/station.ini", std::string("[station]\ncallsign = N0CALL\n"));
  ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  const auto tagged = Decode(dir, {"--influx", server.Url("/write?db=x"), "--outbox", (dir / "outbox").string(),
                                   (dir / "pass.kss").string()});
  ::unsetenv("XDG_CONFIG_HOME");
  // Without the token the server refuses: rejected, which the status says.
  EXPECT_EQ(tagged.status, 1) << tagged.err;
  EXPECT_NE(tagged.err.find("rejected by the server; first rejection: HTTP 401: unauthorized"), std::string::npos)
      << tagged.err;
  ASSERT_EQ(server.Count(), 2u);
  EXPECT_EQ(server.Requests()[1].body.rfind("eps,packet=eps,satellite=Norvala-1,seq=0,station=N0CALL obc_time=", 0),
            0u);
}

TEST(InfluxCli, ATokenWithAControlCharacterIsRefusedByName) {
  test::TempDir dir;
  test::TestHttpServer server;
  test::WriteFile(dir / "pass.kss", RecordLog());
  for (const char* token : {"s3cret\r\nX-Injected: 1", "s3cret\n", "s3\tcret", "s3cret\x7f", "\x1b[2Js3cret"}) {
    ::setenv("INFLUX_TOKEN", token, 1);
    const auto r = Decode(dir, {"--influx", server.Url("/write?db=x"), "--outbox", (dir / "outbox").string(),
                                (dir / "pass.kss").string()});
    ::unsetenv("INFLUX_TOKEN");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("INFLUX_TOKEN holds a control character"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("s3"), std::string::npos) << "the value is shown: " << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(server.Count(), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir / "outbox")) << "something was queued";
}

}  // namespace
}  // namespace norvala
