// The network layer without norvala-decode: the station file, frame
// identities and SiDS forms, the outbox journal, InfluxDB lines, and the
// forwarder against the test server with a clock that skips its waits.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>
#include <map>
#include <set>

#include "core/decode/decoder_core.h"
#include "net/curl_library.h"
#include "net/forwarder.h"
#include "net/influx.h"
#include "net/outbox.h"
#include "net/sids.h"
#include "orbit/station.h"
#include "core/decode/record_orbit.h"
#include "core/decode/export_names.h"
#include "net/web_url.h"
#include "base/stop_request.h"
#include "support/files.h"
#include "support/kiss_log_builder.h"
#include "support/test_http_server.h"

namespace norvala {
namespace {

using test::Bytes;
using test::KissLogBuilder;


// --- Station ---------------------------------------------------------------

TEST(Station, ReadsTheStationSectionWithComments) {
  const Station s = ParseStation(
                        "; my station\n[other]\ncallsign = WRONG\n[station]\ncallsign = N0CALL\r\n"
                        "latitude = 49.73145     ; decimal degrees, north positive\n"
                        "longitude = -8.95564    # east positive\nnorad_id = 99901 ; catalogue\n")
                        .station;
  EXPECT_EQ(s.callsign, "N0CALL");
  EXPECT_DOUBLE_EQ(*s.latitude, 49.73145);
  EXPECT_DOUBLE_EQ(*s.longitude, -8.95564);
  EXPECT_EQ(s.noradId, "99901");
  EXPECT_TRUE(MissingStationFields(s).empty());
  EXPECT_EQ(SidsLatitude(*s.latitude), "49.73145N");
  EXPECT_EQ(SidsLongitude(*s.longitude), "8.95564W");
  EXPECT_EQ(SidsLatitude(-0.000004), "0.00000S");
  // What the window writes reads back the same.
  const Station again = ParseStation(StationIniText(s)).station;
  EXPECT_EQ(again.callsign, s.callsign);
  EXPECT_DOUBLE_EQ(*again.latitude, *s.latitude);
  EXPECT_DOUBLE_EQ(*again.longitude, *s.longitude);
  EXPECT_EQ(again.noradId, s.noradId);
}

TEST(Station, NamesWhatIsMissingOrUnreadable) {
  struct Case {
    const char* text;
    std::vector<std::string> missing;
    std::size_t problems;
  };
  const Case cases[] = {
      {"", {"callsign", "latitude", "longitude", "norad_id"}, 0},
      {"[station]\ncallsign = X\nlatitude = 91\nlongitude = 10\nnorad_id = 1", {"latitude"}, 1},
      {"[station]\ncallsign = X\nlatitude = 1\nlongitude = 10E\nnorad_id = 12a", {"longitude", "norad_id"}, 2},
      {"[station]\nlatitude = 1\nlongitude = -180\nnorad_id = 7", {"callsign"}, 0},
      {"[station]\ncallsign = X\nlatitude = nan\nlongitude = 0\nnorad_id = 7", {"latitude"}, 1},
  };
  for (const auto& c : cases) {
    const ParsedStation parsed = ParseStation(c.text);
    const Station& s = parsed.station;
    const std::vector<std::string>& problems = parsed.problems;
    EXPECT_EQ(MissingStationFields(s), c.missing) << c.text;
    EXPECT_EQ(problems.size(), c.problems) << c.text;
  }
}

// --- Frames and forms ----------------------------------------------------------

TEST(SidsTime, TextAndMillisecondsFormsAgree) {
  struct Case {
    const char* text;
    const char* iso;
  };
  const Case cases[] = {
      {"14-Mar-2024 09:41:07.08 UTC", "2024-03-14T09:41:07.080Z"},
      {"14-Mar-2024 09:41:07.99 UTC", "2024-03-14T09:41:07.990Z"},
      {"1-jan-1970 00:00:00 UTC", "1970-01-01T00:00:00.000Z"},
      {"31-Dec-2099 23:59:59.5 UTC", "2099-12-31T23:59:59.500Z"},
  };
  for (const auto& c : cases) {
    const auto millis = TimeTextMillis(c.text);
    ASSERT_TRUE(millis) << c.text;
    EXPECT_EQ(IsoMillis(*millis), c.iso);
  }
  EXPECT_FALSE(TimeTextMillis(""));
  EXPECT_FALSE(TimeTextMillis("no time here"));
}

struct Taken {
  FrameId id;
  SidsFrame frame;
};

std::vector<Taken> FramesOf(const Bytes& log, int times = 1) {
  std::vector<Taken> taken;
  SidsFrameSink sink([&](const FrameId& id, const SidsFrame& f) { taken.push_back({id, f}); });
  for (int i = 0; i < times; ++i) {
    // A new core each time: the time text would carry over from the last pass.
    DecoderCore core;
    core.SetRecordSink(&sink);
    sink.OnFileStart("log");
    core.DecodeLogBytes(log.data(), log.size());
    core.SetRecordSink(nullptr);
  }
  return taken;
}

TEST(SidsFrames, TimesBytesAndIdentities) {
  const Bytes chunk = test::CamFrame(0x11, 64).bytes();
  const Bytes log = KissLogBuilder()
                        .Frame(test::TlmFrame())  // no time yet: not sent
                        .Frame(test::BinaryStampFrame(1710409267081))
                        .Frame(chunk)
                        .Utc("14-Mar-2024 09:41:08.08")
                        .Frame(chunk)
                        .Frame(chunk)  // the same chunk twice under one stamp: two frames
                        .bytes();
  const auto taken = FramesOf(log);
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(IsoMillis(taken[0].frame.millis), "2024-03-14T09:41:07.081Z");  // the stamp's milliseconds
  EXPECT_EQ(IsoMillis(taken[1].frame.millis), "2024-03-14T09:41:08.080Z");
  EXPECT_EQ(taken[0].frame.bytes, std::string(chunk.begin() + 1, chunk.end()));
  const std::set<std::pair<std::uint64_t, std::uint64_t>> ids{{taken[0].id.hi, taken[0].id.lo},
                                                               {taken[1].id.hi, taken[1].id.lo},
                                                               {taken[2].id.hi, taken[2].id.lo}};
  EXPECT_EQ(ids.size(), 3u);
  // The same log again: the same identities, so the outbox sends nothing new.
  const auto twice = FramesOf(log, 2);
  ASSERT_EQ(twice.size(), 6u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(twice[i].id, twice[i + 3].id);
}

TEST(SidsFrames, FormFieldsInOrder) {
  Station station;
  station.callsign = "N0CALL/P";
  station.latitude = 49.73145;
  station.longitude = -8.95564;
  station.noradId = "99901";
  SidsFrame frame;
  frame.millis = 1710409267080;
  frame.bytes = std::string("\x00\xAB\x7F", 3);
  EXPECT_EQ(SidsForm(station, frame, "1.6.4"),
            "noradID=99901&source=N0CALL%2FP&timestamp=2024-03-14T09%3A41%3A07.080Z&frame=00AB7F"
            "&locator=longLat&longitude=8.95564W&latitude=49.73145N&version=1.6.4");
  const auto back = ReadSidsPayload(SidsPayload(frame));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->millis, frame.millis);
  EXPECT_EQ(back->bytes, frame.bytes);
}

// --- Outbox ---------------------------------------------------------------------

// --- URLs --------------------------------------------------------------------

TEST(WebUrls, OnlyWellFormedHttpAndHttpsWithAHost) {
  struct Case {
    const char* url;
    const char* why;  // nullptr: accepted
    const char* host = "";
    int port = 0;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8086/write?db=n&precision=ms", nullptr, "127.0.0.1", 8086},
      {"https://db.satnogs.org/api/telemetry/", nullptr, "db.satnogs.org", 0},
      {"HTTPS://Example.org", nullptr, "Example.org", 0},
      {"http://alice:s3cret@host:8080/sids", nullptr, "host", 8080},
      {"http://[::1]:9/sids", nullptr, "::1", 9},
      {"http://h/a%20b?q=1%2C2#part", nullptr, "h", 0},
      {"gopher://127.0.0.1:70/_SET%20key%20pwned%0D%0A", "the scheme is gopher"},
      {"file:///etc/passwd", "the scheme is file"},
      {"ftp://127.0.0.1/x", "the scheme is ftp"},
      {"dict://127.0.0.1:11211/stat", "the scheme is dict"},
      {"telnet://127.0.0.1:23", "the scheme is telnet"},
      {"127.0.0.1:8080/sids", "no scheme"},
      {"db.satnogs.org/api/telemetry/", "no scheme"},
      {"//host/x", "no scheme"},
      {"http:/host/x", "no host"},
      {"http://", "no host"},
      {"http:///x", "no host"},
      {"http://alice@:80/", "no host"},
      {"http://[::1", "\"[\" without \"]\""},
      {"http://[::1]x/", "host does not parse"},
      {"http://[zz]/", "no IPv6 address"},
      {"http://h:0/", "not from 1 to 65535"},
      {"http://h:65536/", "not from 1 to 65535"},
      {"http://h:/", "port is empty"},
      {"http://h:8o/", "no number"},
      {"http://h/a b", "a space"},
      {" http://h/", "a space"},
      {"http://h/\r\nX-Injected: 1", "a control character"},
      {"http://h/\x7f", "a control character"},
      {"http://h\xc3\xa9/", "outside ASCII"},
      {"http://h/50%", "does not parse"},
      {"http://h/<script>", "does not parse"},
      {"http://a:b@c@h/", "user part does not parse"},
      {"", "empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const Result<WebUrl> web = ParseWebUrl(c.url);
    if (c.why == nullptr) {
      ASSERT_TRUE(web.ok()) << web.error();
      EXPECT_EQ(web->host, c.host);
      EXPECT_EQ(web->port, c.port);
      continue;
    }
    ASSERT_FALSE(web.ok());
    EXPECT_NE(web.error().find("only http and https URLs are accepted"), std::string::npos) << web.error();
    EXPECT_NE(web.error().find(c.why), std::string::npos) << web.error();
    // The reason shows no control byte that could forge a line or move the cursor.
    for (const char ch : web.error()) EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) << web.error();
  }
}

TEST(WebUrls, PasswordsAreMaskedWhereverTheyStand) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://alice:s3cret@host/x?y=1", "http://alice:***@host/x?y=1"},
      {"https://alice:p@ss@host:8086/", "https://alice:***@host:8086/"},  // the last "@" ends it
      {"gopher://u:pw@h/", "gopher://u:***@h/"},
      {"alice:s3cret@host/x", "alice:***@host/x"},  // no scheme
      {"http://alice:s3cret@[::1", "http://alice:***@[::1"},
      {"http://alice@host/", "http://alice@host/"},  // a user without a password
      {"http://host/x?to=a:b@c", "http://host/x?to=a:b@c"},  // an "@" past the host is no user part
      {"http://host:8080/", "http://host:8080/"},
  };
  for (const auto& [url, shown] : cases) EXPECT_EQ(MaskedUrl(url), shown) << url;
  const Result<WebUrl> refused = ParseWebUrl("ftp://alice:s3cret@host/");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().find("s3cret"), std::string::npos) << refused.error();
  EXPECT_NE(refused.error().find("ftp://alice:***@host/"), std::string::npos) << refused.error();
}

TEST(WebUrls, HeaderValuesHoldNoControlCharacter) {
  EXPECT_TRUE(FitsInHeader("abc-DEF_123=="));
  EXPECT_TRUE(FitsInHeader(""));
  using namespace std::string_view_literals;
  for (const std::string_view bad : {"tok\r\nX-Injected: 1"sv, "tok\n"sv, "\ttok"sv, "tok\x7f"sv, "a\0b"sv}) {
    EXPECT_FALSE(FitsInHeader(bad)) << bad;
  }
}

FrameId Id(int n) { return IdHasher().AddNumber(static_cast<std::uint64_t>(n)).Id(); }

// A payload read back from the journal, or why it could not be.
std::string PayloadOf(const OutboxJournal& j, const FrameId& id) {
  const Result<std::string> payload = j.Payload(id);
  return payload.ok() ? payload.value() : "(unread: " + payload.error() + ")";
}

TEST(Outbox, StatesSurviveReopeningAndATornLine) {
  test::TempDir dir;
  const std::string path = (dir / "d.journal").string();
  {
    auto opened = OutboxJournal::Open(path, "http://x/", 20000);
    ASSERT_TRUE(opened.ok()) << opened.error();
    auto& j = opened.value();
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(j->Add(Id(i), "payload " + std::to_string(i)).ok());
    EXPECT_FALSE(j->Add(Id(2), "again").ok());  // known: not queued twice
    EXPECT_TRUE(j->Acknowledge(Id(0)).ok());
    EXPECT_TRUE(j->Reject(Id(3), "HTTP 400: bad frame").ok());
    EXPECT_TRUE(j->Sync().ok());
  }
  // A crash in the middle of a line.
  {
    std::ofstream out(path, std::ios::app | std::ios::binary);
    out << "A " << IdText(Id(1)) << " 20000 - -";
  }
  auto opened = OutboxJournal::Open(path, "http://x/", 20000);
  ASSERT_TRUE(opened.ok()) << opened.error();
  auto j = std::move(opened).value();
  EXPECT_EQ(j->Count(OutboxState::Queued), 3u);
  EXPECT_EQ(j->Count(OutboxState::Acknowledged), 1u);
  EXPECT_EQ(j->Count(OutboxState::Rejected), 1u);
  EXPECT_EQ(j->Find(Id(1))->state, OutboxState::Queued);
  EXPECT_EQ(PayloadOf(*j, Id(1)), "payload 1");
  EXPECT_EQ(j->LastRejection(), "HTTP 400: bad frame");
  EXPECT_EQ(j->QueuedInOrder(), (std::vector<FrameId>{Id(1), Id(2), Id(4)}));
  // The torn line is gone from the file: what follows reads back.
  EXPECT_TRUE(j->Acknowledge(Id(1)).ok());
  EXPECT_EQ(j->RetryRejected(), 1u);
  EXPECT_TRUE(j->Sync().ok());
  j.reset();
  opened = OutboxJournal::Open(path, "http://x/", 20000);
  ASSERT_TRUE(opened.ok()) << opened.error();
  j = std::move(opened).value();
  EXPECT_EQ(j->QueuedInOrder(), (std::vector<FrameId>{Id(2), Id(4), Id(3)}));
  EXPECT_EQ(PayloadOf(*j, Id(3)), "payload 3");
  EXPECT_EQ(j->Count(OutboxState::Rejected), 0u);
}

// A journal line with a check that reads well, as anyone who can write the
// file can make: "type id day payload answer check".
std::string PlantedLine(char type, const FrameId& id, const std::string& payloadHex) {
  std::string line = std::string(1, type) + " " + IdText(id) + " 20000 " + payloadHex + " - ";
  char check[9];
  std::snprintf(check, sizeof check, "%08llx",
                static_cast<unsigned long long>(IdHasher().Add(line).Id().lo & 0xffffffffULL));
  return line + check + "\n";
}

TEST(Outbox, LinesThatWouldSendOtherBytesOrBringBackAnAnsweredFrameAreSetAside) {
  test::TempDir dir;
  const std::string path = (dir / "d.journal").string();
  {
    auto opened = OutboxJournal::Open(path, "http://x/", 20000);
    ASSERT_TRUE(opened.ok()) << opened.error();
    auto& j = opened.value();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(j->Add(Id(i), "payload " + std::to_string(i)).ok());
    EXPECT_TRUE(j->Acknowledge(Id(0)).ok());
    EXPECT_TRUE(j->Reject(Id(2), "HTTP 400: bad").ok());
    EXPECT_TRUE(j->Sync().ok());
  }
  {
    std::ofstream out(path, std::ios::app | std::ios::binary);
    out << PlantedLine('Q', Id(0), "00");  // the answered frame back, as one byte
    out << PlantedLine('Q', Id(1), "00");  // the queued frame's bytes replaced
    out << PlantedLine('Q', Id(2), "7061796c6f61642032");  // "payload 2" again: a retry, as the program writes it
    out << PlantedLine('Q', Id(7), "01");  // a new identity: read, and judged by the destination
  }
  auto opened = OutboxJournal::Open(path, "http://x/", 20000);
  ASSERT_TRUE(opened.ok()) << opened.error();
  const auto& j = opened.value();
  EXPECT_EQ(j->SetAside(), 2u);
  EXPECT_EQ(j->Find(Id(0))->state, OutboxState::Acknowledged);
  EXPECT_EQ(PayloadOf(*j, Id(1)), "payload 1");
  EXPECT_EQ(j->Find(Id(2))->state, OutboxState::Queued);
  EXPECT_EQ(j->QueuedInOrder(), (std::vector<FrameId>{Id(1), Id(2), Id(7)}));
}

TEST(Outbox, CompactionKeepsOneLinePerFrameForThirtyDays) {
  test::TempDir dir;
  const std::string path = (dir / "d.journal").string();
  {
    auto opened = OutboxJournal::Open(path, "http://x/", 1000);
    ASSERT_TRUE(opened.ok()) << opened.error();
    auto& j = opened.value();
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(j->Add(Id(i), "p").ok());
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(j->Acknowledge(Id(i)).ok());
    ASSERT_TRUE(j->Reject(Id(8), "no").ok());
    ASSERT_TRUE(j->Sync().ok());
    ASSERT_TRUE(j->Compact(1000).ok());
    EXPECT_EQ(j->Lines(), 11u);  // the destination line and one per frame
  }
  auto lines = [&] {
    const std::string text = test::ReadFile(path);
    return std::count(text.begin(), text.end(), '\n');
  };
  EXPECT_EQ(lines(), 11);
  // Thirty days on nothing is dropped; a day later the answered ones are.
  const auto month = OutboxJournal::Open(path, "http://x/", 1030);
  ASSERT_TRUE(month.ok()) << month.error();
  EXPECT_EQ(month.value()->Count(OutboxState::Acknowledged), 8u);
  const auto opened = OutboxJournal::Open(path, "http://x/", 1031);
  ASSERT_TRUE(opened.ok()) << opened.error();
  const auto& later = opened.value();
  EXPECT_EQ(later->Count(OutboxState::Acknowledged), 0u);
  EXPECT_EQ(later->Count(OutboxState::Rejected), 0u);
  EXPECT_EQ(later->Count(OutboxState::Queued), 1u);
  EXPECT_EQ(lines(), 2);
}

TEST(Outbox, PayloadsReadBackAsAddedAcrossReopeningCompactionAndRetry) {
  test::TempDir dir;
  const std::string path = (dir / "d.journal").string();
  // Every byte value, sizes from one byte to past a read block's worth of lines.
  std::map<int, std::string> added;
  for (int i = 0; i < 300; ++i) {
    std::string payload(static_cast<std::size_t>(1 + (i * 37) % 700), '\0');
    for (std::size_t k = 0; k < payload.size(); ++k) payload[k] = static_cast<char>((i + k * 13) & 0xff);
    added[i] = payload;
  }
  auto check = [&](const OutboxJournal& j, const char* when) {
    for (const auto& [i, payload] : added) {
      if (j.Find(Id(i))->state == OutboxState::Acknowledged) continue;
      EXPECT_EQ(PayloadOf(j, Id(i)), payload) << when << ": item " << i;
    }
    std::size_t n = 0;
    const Status read = j.ForEachQueued([&](const FrameId& id, std::string_view payload) {
      const auto found = std::find_if(added.begin(), added.end(), [&](const auto& a) { return Id(a.first) == id; });
      ASSERT_NE(found, added.end());
      EXPECT_EQ(payload, found->second) << when << ": item " << found->first;
      ++n;
    });
    EXPECT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(n, j.Count(OutboxState::Queued)) << when;
  };
  {
    auto opened = OutboxJournal::Open(path, "http://x/", 20000);
    ASSERT_TRUE(opened.ok()) << opened.error();
    auto& j = opened.value();
    for (const auto& [i, payload] : added) ASSERT_TRUE(j->Add(Id(i), payload).ok());
    check(*j, "still buffered");
    for (int i = 0; i < 300; i += 3) ASSERT_TRUE(j->Acknowledge(Id(i)).ok());
    for (int i = 1; i < 300; i += 5) {
      if (i % 3 == 0) continue;  // acknowledged already
      ASSERT_TRUE(j->Reject(Id(i), "HTTP 400: no " + std::to_string(i)).ok());
    }
    ASSERT_TRUE(j->Sync().ok());
    check(*j, "written");
  }
  auto opened = OutboxJournal::Open(path, "http://x/", 20000);
  ASSERT_TRUE(opened.ok()) << opened.error();
  auto j = std::move(opened).value();
  check(*j, "reopened");
  EXPECT_EQ(j->LastRejection(), "HTTP 400: no 296");
  ASSERT_TRUE(j->Compact(20000).ok());
  check(*j, "compacted");
  EXPECT_EQ(j->LastRejection(), "HTTP 400: no 296");
  const std::size_t rejected = j->Count(OutboxState::Rejected);
  EXPECT_EQ(j->RetryRejected(), rejected);
  check(*j, "queued again");
  // Queued again, the rejected ones come last, in their first order.
  const std::vector<FrameId> order = j->QueuedInOrder();
  ASSERT_EQ(order.size(), j->Count(OutboxState::Queued));
  EXPECT_EQ(order.back(), Id(296));
  ASSERT_TRUE(j->Sync().ok());
  ASSERT_TRUE(j->Compact(20000).ok());
  check(*j, "queued again, compacted");
  EXPECT_EQ(j->QueuedInOrder(), order);
  j.reset();
  opened = OutboxJournal::Open(path, "http://x/", 20000);
  ASSERT_TRUE(opened.ok()) << opened.error();
  check(*opened.value(), "queued again, reopened");
  EXPECT_EQ(opened.value()->QueuedInOrder(), order);
}

TEST(Outbox, ASizeLimitQueuesNothingPastItAndCompactionMakesRoom) {
  test::TempDir dir;
  const std::string path = (dir / "d.journal").string();
  auto opened = OutboxJournal::Open(path, "http://x/", 20000);
  ASSERT_TRUE(opened.ok()) << opened.error();
  auto& j = opened.value();
  const std::uint64_t limit = 64 * 1024;
  j->SetMaxBytes(limit);
  const std::string payload(100, 'p');
  int n = 0;
  while (j->Fits(payload.size())) ASSERT_TRUE(j->Add(Id(n++), payload).ok());
  EXPECT_GT(n, 100);
  const Status refused = j->Add(Id(n), payload);
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.errnum(), EFBIG);
  EXPECT_EQ(j->Count(OutboxState::Queued), static_cast<std::size_t>(n));
  ASSERT_TRUE(j->Sync().ok());
  EXPECT_LE(std::filesystem::file_size(path), limit);
  EXPECT_GT(std::filesystem::file_size(path) + 2 * (payload.size() + 60), limit);
  // Answers are journaled past the limit; once they supersede enough lines,
  // compaction drops the answered payloads and makes room.
  for (int i = 0; i < n / 2; ++i) ASSERT_TRUE(j->Acknowledge(Id(i)).ok());
  ASSERT_TRUE(j->Sync().ok());
  EXPECT_GT(std::filesystem::file_size(path), limit);
  EXPECT_TRUE(j->Fits(payload.size()));
  EXPECT_LE(std::filesystem::file_size(path), limit);
  EXPECT_EQ(j->Lines(), 1u + static_cast<std::size_t>(n));
  ASSERT_TRUE(j->Add(Id(n), payload).ok());
  EXPECT_EQ(PayloadOf(*j, Id(n)), payload);
  EXPECT_EQ(PayloadOf(*j, Id(n - 1)), payload);
}

TEST(Outbox, OneProcessAtATime) {
  test::TempDir dir;
  auto first = Outbox::Open((dir / "o").string());
  ASSERT_TRUE(first.ok()) << first.error();
  const auto second = Outbox::Open((dir / "o").string());
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.errnum(), EWOULDBLOCK);
  EXPECT_NE(second.error().find("in use"), std::string::npos) << second.error();
  first.value().reset();
  EXPECT_TRUE(Outbox::Open((dir / "o").string()).ok());
}

TEST(Outbox, ListsEveryDestinationAndLeavesRefusedOnesAlone) {
  test::TempDir dir;
  {
    auto o = Outbox::Open(dir.path().string());
    ASSERT_TRUE(o.ok()) << o.error();
    for (const char* url : {"http://a/", "http://b/?q=1%202"}) {
      const auto d = o.value()->Destination(url);
      ASSERT_TRUE(d.ok()) << d.error();
      ASSERT_TRUE(d.value()->Add(Id(1), "x").ok());
      ASSERT_TRUE(d.value()->Sync().ok());
    }
    // No journal is made for a destination that is no web URL.
    const auto refused = o.value()->Destination("gopher://127.0.0.1:70/_x");
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("only http and https"), std::string::npos) << refused.error();
  }
  // Journals an older version wrote for destinations refused now.
  std::map<std::string, std::string> planted;
  for (const char* url : {"gopher://127.0.0.1:70/_x", "http://b/?q=1 2", "file:///etc/passwd"}) {
    const std::string path = (dir / (std::string("old") + std::to_string(planted.size()) + ".journal")).string();
    auto j = OutboxJournal::Open(path, url, TodayDays());
    ASSERT_TRUE(j.ok()) << j.error();
    ASSERT_TRUE(j.value()->Add(Id(1), "x").ok());
    ASSERT_TRUE(j.value()->Sync().ok());
    planted[path] = test::ReadFile(path);
  }
  auto o = Outbox::Open(dir.path().string());
  ASSERT_TRUE(o.ok()) << o.error();
  const auto destinations = o.value()->AllDestinations();
  EXPECT_TRUE(destinations.status.ok()) << destinations.status.error();
  const auto& all = destinations.journals;
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]->Url(), "http://a/");
  EXPECT_EQ(all[1]->Url(), "http://b/?q=1%202");
  EXPECT_EQ(all[1]->Count(OutboxState::Queued), 1u);
  ASSERT_EQ(destinations.refused.size(), 3u);
  for (const auto& [path, bytes] : planted) {
    const bool said = std::any_of(destinations.refused.begin(), destinations.refused.end(), [&](const std::string& why) {
      return why.find(path) != std::string::npos && why.find("only http and https") != std::string::npos;
    });
    EXPECT_TRUE(said) << path;
    EXPECT_EQ(test::ReadFile(path), bytes) << "a refused journal was changed: " << path;
  }
}

// The mode bits of a path, as stat gives them.
unsigned ModeOf(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(Outbox, TheFolderAndEveryFileOfItAreTheUsersAlone) {
  test::TempDir dir;
  const mode_t umask = ::umask(022);  // what most users have: new files 0644
  const auto folder = dir / "state/outbox";
  {
    // Made new: no file of it is ever readable by others, compacted or not.
    auto o = Outbox::Open(folder.string());
    ASSERT_TRUE(o.ok()) << o.error();
    EXPECT_EQ(o.value()->Narrowed(), "");
    auto d = o.value()->Destination("http://alice:s3cret@h/");
    ASSERT_TRUE(d.ok()) << d.error();
    ASSERT_TRUE(d.value()->Add(Id(1), "x").ok());
    ASSERT_TRUE(d.value()->Sync().ok());
    ASSERT_TRUE(d.value()->Compact(TodayDays()).ok());
  }
  EXPECT_EQ(ModeOf(folder), 0700u);
  std::size_t files = 0;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    EXPECT_EQ(ModeOf(item.path()), 0600u) << item.path();
    ++files;
  }
  EXPECT_EQ(files, 2u);  // the lock and the journal

  // An outbox of an older version, or copied by hand: narrowed on opening,
  // said once; a file that is not the outbox's own is left as it is.
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  for (const auto& item : std::filesystem::directory_iterator(folder)) ASSERT_EQ(::chmod(item.path().c_str(), 0644), 0);
  test::WriteFile(folder / "notes.txt", std::string("mine"));
  ASSERT_EQ(::chmod((folder / "notes.txt").c_str(), 0644), 0);
  {
    auto o = Outbox::Open(folder.string());
    ASSERT_TRUE(o.ok()) << o.error();
    EXPECT_EQ(o.value()->Narrowed(),
              "the outbox " + folder.string() + " was open to other users: narrowed the folder to 0700, 2 files to 0600");
  }
  EXPECT_EQ(ModeOf(folder), 0700u);
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    EXPECT_EQ(ModeOf(item.path()), item.path().filename() == "notes.txt" ? 0644u : 0600u) << item.path();
  }
  auto again = Outbox::Open(folder.string());
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(again.value()->Narrowed(), "");
  ::umask(umask);
}

// --- InfluxDB lines ------------------------------------------------------------

TEST(InfluxLines, EscapingAndUrl) {
  EXPECT_EQ(InfluxKey("Gyro 0 x axis [°/s]"), "Gyro\\ 0\\ x\\ axis\\ [°/s]");
  EXPECT_EQ(InfluxKey("a,b=c\\d"), "a\\,b\\=c\\d");
  EXPECT_EQ(InfluxMeasurement("a,b=c"), "a\\,b=c");
  EXPECT_EQ(InfluxString("say \"hi\" \\"), "\"say \\\"hi\\\" \\\\\"");
  EXPECT_EQ(InfluxWriteUrl("http://h:8086/write?db=x"), "http://h:8086/write?db=x&precision=ms");
  EXPECT_EQ(InfluxWriteUrl("http://h:8086/write?db=x&precision=s"), "http://h:8086/write?db=x&precision=s");
  EXPECT_EQ(InfluxWriteUrl("http://h/api/v2/write?org=O&bucket=B"),
            "http://h/api/v2/write?org=O&bucket=B&precision=ms");
}

TEST(InfluxLines, PacketAndSequenceTagsKeepPointsApart) {
  const Bytes log = KissLogBuilder()
                        .Frame(test::EpsFrame())  // no time: skipped
                        .Utc("14-Mar-2024 09:41:07.08")
                        .Frame(test::EpsFrame())
                        .Frame(test::EpsFrame())
                        .Frame(test::CdhsFrame())
                        .Frame(test::AdcsBFrame())
                        .Frame(test::BinaryStampFrame(1710409300123))
                        .Frame(test::Com2Frame())
                        .bytes();
  std::vector<std::string> lines;
  InfluxLineSink sink("N0 CALL", [&](std::string line) { lines.push_back(std::move(line)); });
  DecoderCore core;
  core.SetRecordSink(&sink);
  core.BeginBatch();
  core.DecodeLogBytes(log.data(), log.size());
  core.SetRecordSink(nullptr);
  EXPECT_EQ(sink.WithoutTime(), 2u);  // the first EPS packet's EPS and COM records
  ASSERT_EQ(lines.size(), 7u);
  const char* heads[] = {
      "eps,packet=eps,satellite=Norvala-1,seq=0,station=N0\\ CALL obc_time=\"",
      "com,packet=com-in-eps,satellite=Norvala-1,seq=0,station=N0\\ CALL ",
      "eps,packet=eps,satellite=Norvala-1,seq=1,station=N0\\ CALL obc_time=\"",
      "com,packet=com-in-eps,satellite=Norvala-1,seq=1,station=N0\\ CALL ",
      "cdhs,packet=cdhs,satellite=Norvala-1,seq=0,station=N0\\ CALL ",
      "adcs,packet=adcs-b,satellite=Norvala-1,seq=0,station=N0\\ CALL ",
      "com,packet=com-2,satellite=Norvala-1,seq=0,station=N0\\ CALL ",
  };
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(heads[i], 0), 0u) << lines[i];
  EXPECT_TRUE(lines[0].ends_with(" 1710409267080"));
  EXPECT_TRUE(lines[6].ends_with(" 1710409300123"));  // a binary stamp's milliseconds
  EXPECT_NE(lines[4].find("i,"), std::string::npos);  // CDHS values are integers
  EXPECT_NE(lines[5].find(",Sun\\ 24="), std::string::npos);
}

TEST(InfluxLines, PointsCarryTheirRecordsPlaceWithElementSets) {
  const Result<orbit::ElementSet> set = orbit::OnlyElementSet(
      "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927\n"
      "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537\n");
  ASSERT_TRUE(set.ok());
  for (const bool station : {false, true}) {
    std::optional<orbit::StationPlace> place;
    if (station) place = orbit::StationPlace{{49.87, 8.65, 0.1}, 0.0};
    RecordOrbit orbit(orbit::Tracker::Create(set.value(), place).value());
    const Bytes log = KissLogBuilder().Frame(test::CdhsFrame()).Utc("20-Sep-2008 12:00:00.00").Frame(test::CdhsFrame()).bytes();
    std::vector<std::string> lines;
    InfluxLineSink sink("", [&](std::string line) { lines.push_back(std::move(line)); });
    sink.SetOrbit(&orbit);
    DecoderCore core;
    core.SetRecordSink(&sink);
    core.BeginBatch();
    core.DecodeLogBytes(log.data(), log.size());
    core.SetRecordSink(nullptr);
    ASSERT_EQ(lines.size(), 1u);  // the first has no time
    const orbit::Place p = orbit.Tracker().PlaceAt(1221912000.0).value();
    std::string fields = ",latitude_deg=";
    AppendNumber(fields, p.ground.latitude_deg);
    fields += ",longitude_deg=";
    AppendNumber(fields, p.ground.longitude_deg);
    fields += ",altitude_km=";
    AppendNumber(fields, p.ground.height_km);
    fields += p.sunlit ? ",sunlit=true" : ",sunlit=false";
    EXPECT_NE(lines[0].find(fields), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find(",elevation_deg=") != std::string::npos, station) << lines[0];
    EXPECT_TRUE(lines[0].ends_with(" 1221912000000")) << lines[0];
  }
}

// --- The forwarder ------------------------------------------------------------

class SkippingClock : public ForwardClock {
 public:
  double Now() const override { return now_; }
  bool Skips() const override { return true; }
  void Skip(double seconds) override {
    skipped_.push_back(seconds);
    now_ += seconds;
  }
  const std::vector<double>& Skipped() const { return skipped_; }

 private:
  double now_ = 1000;
  std::vector<double> skipped_;
};

class ForwarderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto curl = CurlLibrary::Load();
    ASSERT_TRUE(curl.ok()) << curl.error();
    curl_ = curl.value();
    auto journal = OutboxJournal::Open((dir_ / "j").string(), "x", 20000);
    ASSERT_TRUE(journal.ok()) << journal.error();
    journal_ = std::move(journal).value();
  }
  // Offers n items "item 0" ... and finishes; the server's answers decide.
  void Run(test::TestHttpServer& server, int n, double wait, ForwarderTimes times = {}) {
    Forwarder f(*curl_, &clock_, times);
    RequestShape shape;
    shape.url = server.Url();
    shape.body = [](const std::vector<std::string_view>& p) { return std::string(p.front()); };
    const int d = f.AddDestination(*journal_, shape);
    f.Start();
    for (int i = 0; i < n; ++i) f.Offer(d, Id(i), "item " + std::to_string(i));
    f.Finish(wait);
    status_ = f.Destinations().front();
    mostOffers_ = f.MostOffersWaiting();
  }
  test::TempDir dir_;
  const CurlLibrary* curl_ = nullptr;
  std::unique_ptr<OutboxJournal> journal_;
  SkippingClock clock_;
  DestinationStatus status_;
  std::size_t mostOffers_ = 0;
};

TEST(ForwarderAnswers, WhichAnswerDoesWhat) {
  for (long s : {200L, 201L, 204L, 299L}) EXPECT_EQ(ClassifyAnswer(s), AnswerKind::Acknowledged) << s;
  for (long s : {400L, 401L, 403L, 404L, 413L, 499L}) EXPECT_EQ(ClassifyAnswer(s), AnswerKind::Rejected) << s;
  for (long s : {0L, 100L, 301L, 408L, 429L, 500L, 503L}) EXPECT_EQ(ClassifyAnswer(s), AnswerKind::Retry) << s;
}

TEST_F(ForwarderTest, FailuresWaitDoublingThenEverythingIsAcknowledgedOnce) {
  // Five failures of different kinds in a row, then success. The drop comes
  // first: on a kept-alive connection curl itself tries a dropped request again.
  test::TestHttpServer server([](const test::HttpSeen&, std::size_t i) {
    const int kinds[] = {test::HttpReply::kDrop, 500, 429, 408, test::HttpReply::kStall};
    return test::HttpReply{i < 5 ? kinds[i] : 201, "", 0};
  });
  ForwarderTimes times;
  times.requestTimeout = 0.5;
  Run(server, 1, 1000, times);
  EXPECT_EQ(clock_.Skipped(), (std::vector<double>{1, 2, 4, 8, 16}));
  EXPECT_EQ(server.Acknowledged(), std::vector<std::string>{"item 0"});
  EXPECT_EQ(journal_->Find(Id(0))->state, OutboxState::Acknowledged);
  EXPECT_EQ(status_.sent, 1u);
  EXPECT_EQ(status_.queued, 0u);
}

TEST_F(ForwarderTest, TheLastFailureInBriefIsTheStatusOrWhatKeptTheAnswerAndASuccessClearsIt) {
  struct Case {
    int reply;
    std::string brief;
  };
  const Case cases[] = {{500, "HTTP 500"}, {429, "HTTP 429"}, {test::HttpReply::kStall, "timeout"},
                        {test::HttpReply::kDrop, "no answer"}};
  ForwarderTimes times;
  times.requestTimeout = 0.5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.brief);
    test::TempDir dir;
    auto journal = OutboxJournal::Open((dir / "j").string(), "x", 20000);
    ASSERT_TRUE(journal.ok()) << journal.error();
    journal_ = std::move(journal).value();
    test::TestHttpServer server([&](const test::HttpSeen&, std::size_t) { return test::HttpReply{c.reply, "", 0}; });
    Run(server, 1, 0, times);
    EXPECT_EQ(status_.lastFailure, c.brief) << status_.lastError;
    EXPECT_FALSE(status_.lastError.empty());
  }

  // A server that is gone; then one that answers, which clears the failure.
  int port = 0;
  {
    test::TestHttpServer gone;
    port = gone.port();
  }
  test::TempDir dir;
  auto journal = OutboxJournal::Open((dir / "j").string(), "x", 20000);
  ASSERT_TRUE(journal.ok()) << journal.error();
  Forwarder f(*curl_, &clock_, times);
  RequestShape shape;
  shape.url = "http://127.0.0.1:" + std::to_string(port) + "/sids";
  shape.body = [](const std::vector<std::string_view>& p) { return std::string(p.front()); };
  f.AddDestination(*journal.value(), shape);
  f.Start();
  f.Offer(0, Id(0), "item 0");
  f.Finish(0);
  EXPECT_EQ(f.Destinations().front().lastFailure, "no connection") << f.Destinations().front().lastError;

  test::TestHttpServer recovering([](const test::HttpSeen&, std::size_t i) { return test::HttpReply{i == 0 ? 500 : 201, "", 0}; });
  Run(recovering, 1, 1000);
  EXPECT_EQ(recovering.Count(), 2u);
  EXPECT_EQ(status_.sent, 1u);
  EXPECT_EQ(status_.lastFailure, "");
  EXPECT_EQ(status_.lastError, "");
}

TEST_F(ForwarderTest, WaitsStopDoublingAtFiveMinutesAndEndAtTheDeadline) {
  test::TestHttpServer server([](const test::HttpSeen&, std::size_t) { return test::HttpReply{503, "busy", 0}; });
  Run(server, 3, 1200);
  // 1 + 2 + ... + 256 = 511 s, then 300 s waits: 811, 1111; the next would pass 1200.
  EXPECT_EQ(clock_.Skipped(), (std::vector<double>{1, 2, 4, 8, 16, 32, 64, 128, 256, 300, 300}));
  EXPECT_EQ(status_.queued, 3u);
  EXPECT_EQ(status_.lastError, "HTTP 503: busy");
  EXPECT_EQ(journal_->QueuedInOrder(), (std::vector<FrameId>{Id(0), Id(1), Id(2)}));
}

TEST_F(ForwarderTest, AServersAnswerIsShownWithoutItsControlBytes) {
  test::TestHttpServer server([](const test::HttpSeen&, std::size_t) {
    return test::HttpReply{400, "bad\r\n\x1b[2Jframe\x07", 0};
  });
  Run(server, 1, 10);
  EXPECT_EQ(status_.lastRejection, "HTTP 400: bad  \\x1B[2Jframe\\x07");
}

TEST_F(ForwarderTest, EightInFlightAndRejectionsNotRetried) {
  test::TestHttpServer server([](const test::HttpSeen& r, std::size_t) {
    return test::HttpReply{r.body == "item 7" ? 400 : 201, r.body == "item 7" ? "bad frame" : "", 20};
  });
  Run(server, 60, 10);
  EXPECT_EQ(server.Count(), 60u);
  EXPECT_LE(server.MostAtOnce(), 8);
  EXPECT_GE(server.MostAtOnce(), 2);
  EXPECT_LE(server.Connections(), 8);
  EXPECT_EQ(status_.sent, 59u);
  EXPECT_EQ(status_.rejectedNow, 1u);
  EXPECT_EQ(status_.lastRejection, "HTTP 400: bad frame");
  EXPECT_EQ(journal_->Find(Id(7))->state, OutboxState::Rejected);
  EXPECT_TRUE(clock_.Skipped().empty());
  // Offered again, known frames are not sent again.
  Run(server, 60, 10);
  EXPECT_EQ(server.Count(), 60u);
}

TEST_F(ForwarderTest, LibcurlSpeaksOnlyHttpAndHttpsAndFollowsNoRedirect) {
  // A listener that would see any byte libcurl sent it, whatever the protocol.
  test::TestHttpServer listener;
  const std::string at = "127.0.0.1:" + std::to_string(listener.port());
  // Below the URL check, as a journal or a caller might hand them on.
  for (const std::string& url : {"gopher://" + at + "/_SET%20key%20pwned%0D%0A", "dict://" + at + "/stat",
                                "telnet://" + at, "ftp://" + at + "/x", std::string("file:///etc/passwd")}) {
    SCOPED_TRACE(url);
    test::TempDir dir;
    auto journal = OutboxJournal::Open((dir / "j").string(), url, 20000);
    ASSERT_TRUE(journal.ok()) << journal.error();
    Forwarder f(*curl_, &clock_);
    RequestShape shape;
    shape.url = url;
    shape.body = [](const std::vector<std::string_view>& p) { return std::string(p.front()); };
    const int d = f.AddDestination(*journal.value(), shape);
    f.Start();
    f.Offer(d, Id(0), "item 0");
    f.Finish(0);
    const DestinationStatus status = f.Destinations().front();
    EXPECT_EQ(status.sent, 0u);
    EXPECT_EQ(status.queued, 1u);
    EXPECT_NE(status.lastError.find("rotocol"), std::string::npos) << status.lastError;
    EXPECT_EQ(status.lastError.find("root:"), std::string::npos) << status.lastError;
  }
  EXPECT_EQ(listener.Connections(), 0);

  // A redirect, to another scheme or to a web server, is an answer to try
  // again later, never a request elsewhere.
  for (const std::string& location : {"gopher://" + at + "/_x", "http://" + at + "/sids", std::string("file:///etc/passwd")}) {
    SCOPED_TRACE(location);
    test::TestHttpServer redirecting([](const test::HttpSeen&, std::size_t) { return test::HttpReply{302, "moved", 0}; });
    redirecting.SetHeaders("Location: " + location + "\r\n");
    test::TempDir dir;
    auto journal = OutboxJournal::Open((dir / "j").string(), "x", 20000);
    ASSERT_TRUE(journal.ok()) << journal.error();
    journal_ = std::move(journal).value();
    Run(redirecting, 1, 0);
    EXPECT_EQ(redirecting.Count(), 1u);
    EXPECT_EQ(status_.queued, 1u);
    EXPECT_EQ(status_.lastError, "HTTP 302: moved");
  }
  EXPECT_EQ(listener.Connections(), 0);
}

TEST_F(ForwarderTest, RetriesGoInTheOrderReceived) {
  std::atomic<bool> down{true};
  test::TestHttpServer server([&](const test::HttpSeen&, std::size_t) {
    return test::HttpReply{down ? 500 : 201, "", 0};
  });
  Run(server, 5, 0);  // all fail; the deadline ends the run at once
  EXPECT_EQ(journal_->Count(OutboxState::Queued), 5u);
  down = false;
  const std::size_t before = server.Count();
  ForwarderTimes times;
  Forwarder f(*curl_, &clock_, times);
  RequestShape shape;
  shape.url = server.Url();
  shape.maxInFlight = 1;
  shape.body = [](const std::vector<std::string_view>& p) { return std::string(p.front()); };
  f.AddDestination(*journal_, shape);
  f.Start();
  f.Finish(10);
  const auto requests = server.Requests();
  std::vector<std::string> bodies;
  for (std::size_t i = before; i < requests.size(); ++i) bodies.push_back(requests[i].body);
  EXPECT_EQ(bodies, (std::vector<std::string>{"item 0", "item 1", "item 2", "item 3", "item 4"}));
}

TEST_F(ForwarderTest, OffersWaitForRoomAndAStopEndsTheWaitWithNothingLost) {
  // A slow server first: a flood of offers never has more than the bound waiting.
  {
    test::TestHttpServer slow([](const test::HttpSeen&, std::size_t) { return test::HttpReply{201, "", 2}; });
    Run(slow, 3000, 10);
    EXPECT_EQ(status_.sent, 3000u);
    EXPECT_LE(mostOffers_, Forwarder::kMaxOffers);
  }
  // Then a forwarder whose thread is held up building a request: the offers
  // fill up to the bound and the offering thread waits, until a stop.
  test::TestHttpServer server;
  test::TempDir dir;
  auto journal = OutboxJournal::Open((dir / "j").string(), "x", 20000);
  ASSERT_TRUE(journal.ok()) << journal.error();
  std::atomic<bool> held{false};
  std::atomic<bool> release{false};
  Forwarder f(*curl_, &clock_);
  RequestShape shape;
  shape.url = server.Url();
  shape.body = [&](const std::vector<std::string_view>& p) {
    held = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return std::string(p.front());
  };
  const int d = f.AddDestination(*journal.value(), shape);
  f.Start();
  f.Offer(d, Id(0), "item 0");
  for (int i = 0; i < 5000 && !held; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(held);
  const int n = static_cast<int>(Forwarder::kMaxOffers) + 10;
  std::atomic<int> offered{0};
  std::thread offering([&] {
    for (int i = 1; i <= n; ++i) {
      f.Offer(d, Id(i), "item " + std::to_string(i));
      ++offered;
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(offered.load(), static_cast<int>(Forwarder::kMaxOffers));
  EXPECT_EQ(f.MostOffersWaiting(), Forwarder::kMaxOffers);
  const auto stopped = std::chrono::steady_clock::now();
  RequestStop();
  offering.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped).count();
  ClearStopRequest();
  EXPECT_LT(seconds, 1.0);
  EXPECT_EQ(offered.load(), n);
  release = true;
  f.Finish(10);
  // Every offer, those past the bound after the stop too, was queued and sent.
  EXPECT_EQ(f.Destinations().front().sent, static_cast<std::size_t>(n) + 1);
  EXPECT_EQ(server.Count(), static_cast<std::size_t>(n) + 1);
}

}  // namespace
}  // namespace norvala
