// The one forwarding set-up both front ends start: which plans start with
// which destinations and which are refused before anything is opened, and
// that a started forwarding carries a log's frames and records to the test
// server once, however often the log is decoded again.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/decode/decoder_core.h"
#include "net/forwarding.h"
#include "support/files.h"
#include "support/kiss_log_builder.h"
#include "support/test_http_server.h"

namespace norvala {
namespace {

using test::KissLogBuilder;

Station WholeStation() {
  Station s;
  s.callsign = "N0CALL";
  s.latitude = 49.73145;
  s.longitude = -8.95564;
  s.noradId = "99901";
  return s;
}

TEST(Forwarding, PlansStartWithTheirDestinationsOrAreRefusedBeforeAnythingIsOpened) {
  test::TempDir dir;
  test::WriteFile(dir / "a-file", "x");
  Station noNorad = WholeStation();
  noNorad.noradId.clear();
  const std::string a = "http://127.0.0.1:9/a";
  const std::string b = "https://alice:s3cret@sids.example/b";
  const std::string influx = "http://127.0.0.1:9/write?db=n";

  struct Case {
    const char* what;
    std::optional<Station> station;
    std::vector<std::string> sids;
    std::string influx;
    std::string token;
    std::string outbox;  // "" for a new folder of the test's
    // Started: each destination's URL and what its items are.
    std::vector<std::pair<std::string, std::string>> destinations;
    // Refused: the reason, from its start.
    std::string refused;
  };
  const std::string influxSent = influx + "&precision=ms";
  const std::string notAFolder = (dir / "a-file" / "outbox").string();
  const Case cases[] = {
      {"two SiDS servers", WholeStation(), {a, b}, "", "", "", {{a, "frames"}, {b, "frames"}}, ""},
      {"InfluxDB needs no station", std::nullopt, {}, influx, "", "", {{influxSent, "records"}}, ""},
      {"InfluxDB with an incomplete station", noNorad, {}, influx, "t0ken", "", {{influxSent, "records"}}, ""},
      {"SiDS first, InfluxDB last", WholeStation(), {b}, influx, "", "", {{b, "frames"}, {influxSent, "records"}}, ""},
      {"only the outbox", std::nullopt, {}, "", "", "", {}, ""},
      {"SiDS without a station", std::nullopt, {a}, "", "", "", {},
       "SiDS forms need a station: it lacks callsign, latitude, longitude, norad_id"},
      {"SiDS with an incomplete station", noNorad, {a}, influx, "", "", {},
       "SiDS forms need a station: it lacks norad_id"},
      {"a SiDS server that is no web URL", WholeStation(), {a, "gopher://127.0.0.1:70/_x"}, "", "", "", {},
       "SiDS server gopher://127.0.0.1:70/_x: only http and https URLs are accepted (the scheme is gopher)"},
      {"a password is not shown", WholeStation(), {"ftp://alice:s3cret@host/x"}, "", "", "", {},
       "SiDS server ftp://alice:***@host/x: only http and https"},
      {"an InfluxDB URL that is no web URL", std::nullopt, {}, "file:///etc/passwd", "", "", {},
       "InfluxDB URL file:///etc/passwd: only http and https"},
      {"a token no header can carry", std::nullopt, {}, influx, "s3cret\r\nX-Injected: 1", "", {},
       "The InfluxDB token holds a control character, which no HTTP header can carry"},
      {"an outbox that cannot be made", std::nullopt, {}, influx, "", notAFolder, {},
       "cannot make the outbox " + notAFolder + ": "},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path folder = dir / ("outbox" + std::to_string(n++));
    ForwardingPlan plan;
    plan.station = c.station;
    plan.sids = c.sids;
    plan.influx = c.influx;
    plan.influxToken = c.token;
    plan.outbox = c.outbox.empty() ? folder.string() : c.outbox;
    std::vector<std::string> told;
    ForwardingHooks hooks;
    hooks.tell = [&](const std::string& text) { told.push_back(text); };
    Result<std::unique_ptr<Forwarding>> started = StartForwarding(plan, hooks);
    if (!c.refused.empty()) {
      ASSERT_FALSE(started.ok());
      EXPECT_EQ(started.error().rfind(c.refused, 0), 0u) << started.error();
      EXPECT_EQ(started.error().find("s3cret"), std::string::npos) << started.error();
      EXPECT_FALSE(std::filesystem::exists(folder)) << "an outbox was opened for a plan refused";
      continue;
    }
    ASSERT_TRUE(started.ok()) << started.error();
    Forwarding& f = *started.value();
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(told.empty()) << told.front();
    const std::vector<DestinationStatus> destinations = f.Destinations();
    ASSERT_EQ(destinations.size(), c.destinations.size());
    for (std::size_t i = 0; i < destinations.size(); ++i) {
      EXPECT_EQ(destinations[i].url, c.destinations[i].first);
      EXPECT_EQ(f.Items(i), c.destinations[i].second);
    }
    EXPECT_EQ(f.Sink() != nullptr, !c.destinations.empty());
    EXPECT_EQ(f.Sids() != nullptr, !plan.sids.empty());
    EXPECT_EQ(f.Influx() != nullptr, !plan.influx.empty());
    f.Finish(0);
  }
}

// Five EPS frames of one time text.
KissLogBuilder Pass() {
  KissLogBuilder log;
  log.Utc("14-Mar-2024 09:41:07.08");
  for (int i = 0; i < 5; ++i) log.Frame(test::EpsFrame().S16LE(26, static_cast<std::int16_t>(i)));
  return log;
}

// Decodes a log into a forwarding and waits for the servers' answers.
void Forward(Forwarding& f, const test::Bytes& log) {
  DecoderCore core;
  ASSERT_NE(f.Sink(), nullptr);
  core.SetRecordSink(f.Sink());
  f.Sink()->OnFileStart("pass.kss");
  core.DecodeLogBytes(log.data(), log.size());
  core.SetRecordSink(nullptr);
  f.Finish(10);
}

TEST(Forwarding, EveryFrameGoesToEachSidsServerAndEveryRecordToInfluxOnceAcrossRuns) {
  test::TempDir dir;
  test::TestHttpServer first;
  test::TestHttpServer second;
  test::TestHttpServer influx;
  ForwardingPlan plan;
  plan.station = WholeStation();
  plan.sids = {first.Url(), second.Url()};
  plan.influx = influx.Url("/write?db=n");
  plan.outbox = (dir / "outbox").string();
  const test::Bytes log = Pass().bytes();
  std::uint64_t lines = 0;
  {
    Result<std::unique_ptr<Forwarding>> started = StartForwarding(plan);
    ASSERT_TRUE(started.ok()) << started.error();
    Forward(*started.value(), log);
    lines = started.value()->Influx()->Lines();
    for (const DestinationStatus& d : started.value()->Destinations()) {
      EXPECT_EQ(d.queued, 0u) << d.url << ": " << d.lastError;
    }
  }
  for (const test::TestHttpServer* sids : {&first, &second}) {
    const std::vector<std::string> forms = sids->Acknowledged();
    ASSERT_EQ(forms.size(), 5u);
    for (const std::string& form : forms) EXPECT_NE(form.find("source=N0CALL"), std::string::npos) << form;
  }
  ASSERT_GT(lines, 0u);
  std::uint64_t written = 0;
  for (const std::string& body : influx.Acknowledged()) {
    for (std::size_t at = 0; at < body.size();) {
      const std::size_t end = std::min(body.find('\n', at), body.size());
      const std::string line = body.substr(at, end - at);
      EXPECT_NE(line.find(",station=N0CALL "), std::string::npos) << line;
      ++written;
      at = end + 1;
    }
  }
  EXPECT_EQ(written, lines);

  // The same log again through a new forwarding on the same outbox: every
  // frame and line is known by its identity, and nothing goes out again.
  const std::size_t requests = first.Count() + second.Count() + influx.Count();
  {
    Result<std::unique_ptr<Forwarding>> again = StartForwarding(plan);
    ASSERT_TRUE(again.ok()) << again.error();
    Forward(*again.value(), log);
    for (const DestinationStatus& d : again.value()->Destinations()) {
      EXPECT_EQ(d.sent, 0u) << d.url;
      EXPECT_EQ(d.queued, 0u) << d.url;
    }
    const OutboxListing listing = again.value()->ListOutbox();
    EXPECT_TRUE(listing.status.ok()) << listing.status.error();
    EXPECT_EQ(listing.destinations.size(), 3u);
  }
  EXPECT_EQ(first.Count() + second.Count() + influx.Count(), requests);
}

TEST(Forwarding, RejectedFramesAreQueuedAgainOnlyWhenThePlanSaysSo) {
  test::TempDir dir;
  test::TestHttpServer server([](const test::HttpSeen&, std::size_t) { return test::HttpReply{400, "bad form", 0}; });
  const std::string outbox = (dir / "outbox").string();
  {
    ForwardingPlan plan;
    plan.station = WholeStation();
    plan.sids = {server.Url()};
    plan.outbox = outbox;
    Result<std::unique_ptr<Forwarding>> started = StartForwarding(plan);
    ASSERT_TRUE(started.ok()) << started.error();
    Forward(*started.value(), Pass().bytes());
    EXPECT_EQ(started.value()->Destinations().front().rejectedNow, 5u);
  }
  const auto counts = [&](bool retry, std::vector<std::string>& told) {
    ForwardingPlan plan;
    plan.outbox = outbox;
    plan.retryRejected = retry;
    ForwardingHooks hooks;
    hooks.tell = [&](const std::string& text) { told.push_back(text); };
    Result<std::unique_ptr<Forwarding>> started = StartForwarding(plan, hooks);
    EXPECT_TRUE(started.ok()) << started.error();
    if (!started.ok()) return OutboxCount{};
    const OutboxListing listing = started.value()->ListOutbox();
    EXPECT_EQ(listing.destinations.size(), 1u);
    return listing.destinations.empty() ? OutboxCount{} : listing.destinations.front();
  };
  std::vector<std::string> told;
  const OutboxCount kept = counts(false, told);
  EXPECT_EQ(kept.url, server.Url());
  EXPECT_EQ(kept.queued, 0u);
  EXPECT_EQ(kept.rejected, 5u);
  EXPECT_TRUE(told.empty()) << told.front();
  const OutboxCount retried = counts(true, told);
  EXPECT_EQ(retried.queued, 5u);
  EXPECT_EQ(retried.rejected, 0u);
  EXPECT_EQ(told, std::vector<std::string>{server.Url() + ": 5 rejected frames queued again"});
}

}  // namespace
}  // namespace norvala
