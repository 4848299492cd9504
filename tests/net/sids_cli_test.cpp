// norvala-decode --sids against the test SiDS server on 127.0.0.1: what a
// form holds, every frame acknowledged once across runs and kills, answers
// that reject, and the usage errors.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "net/outbox.h"
#include "net/web_url.h"
#include "support/background_process.h"
#include "support/fake_tnc.h"
#include "support/files.h"
#include "support/kiss_log_builder.h"
#include "support/run_decode.h"
#include "support/test_http_server.h"
#include "norvala_version.h"

namespace norvala {
namespace {

using test::Bytes;
using test::Decode;
using test::KissLogBuilder;


std::string Hex(const Bytes& bytes, std::size_t from) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = from; i < bytes.size(); ++i) {
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 15];
  }
  return out;
}

constexpr const char* kStation =
    "[station]\ncallsign = N0CALL\nlatitude = 49.73145     ; north positive\n"
    "longitude = -8.95564    ; east positive\nnorad_id = 99901\n";

// A log of n distinct EPS frames, a text stamp before every tenth.
Bytes NumberedLog(int n) {
  KissLogBuilder log;
  for (int i = 0; i < n; ++i) {
    if (i % 10 == 0) {
      char stamp[32];
      std::snprintf(stamp, sizeof stamp, "14-Mar-2024 09:%02d:%02d.%02d", 10 + i / 600, (i / 10) % 60, i % 100);
      log.Utc(stamp);
    }
    log.Frame(test::EpsFrame().S16LE(26, static_cast<std::int16_t>(i)));
  }
  return log.bytes();
}

class SidsCli : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteFile(dir_ / "station.ini", std::string(kStation));
    outbox_ = (dir_ / "outbox").string();
  }
  std::filesystem::path Log(const Bytes& bytes, const std::string& name = "pass.kss") {
    test::WriteFile(dir_ / name, bytes);
    return dir_ / name;
  }
  // The station where a server is named, the outbox where one is used: an
  // option the run would leave unread is a usage error.
  test::CommandOutcome Run(std::vector<std::string> args) {
    const auto has = [&args](const char* option) { return std::find(args.begin(), args.end(), option) != args.end(); };
    std::vector<std::string> all;
    if (has("--sids") || has("--influx")) all.insert(all.end(), {"--station", (dir_ / "station.ini").string()});
    if (!has("--sids-dry-run")) all.insert(all.end(), {"--outbox", outbox_});
    all.insert(all.end(), args.begin(), args.end());
    return Decode(dir_, all);
  }
  std::vector<std::string> Sids(const std::vector<const test::TestHttpServer*>& servers) {
    std::vector<std::string> args;
    for (const auto* s : servers) {
      args.push_back("--sids");
      args.push_back(s->Url());
    }
    return args;
  }
  test::TempDir dir_;
  std::string outbox_;
};

std::vector<std::string> Plus(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(SidsCli, FormsOfBinaryAndTextStampsAndNothingWithoutATime) {
  const Bytes a = test::TlmFrame().bytes();
  const Bytes b = test::CamFrame(0x11, 64).bytes();
  const auto log = Log(KissLogBuilder()
                           .Frame(test::ComFrame())  // before any stamp: no time, not sent
                           .Frame(test::BinaryStampFrame(1710409267081))
                           .Frame(a)
                           .Utc("14-Mar-2024 09:41:08.08")
                           .Frame(Bytes{0x00})  // the command byte alone: nothing to carry, not sent
                           .Frame(b)
                           .bytes());
  const std::string tail = std::string("&locator=longLat&longitude=8.95564W&latitude=49.73145N&version=") + kVersion;
  const std::vector<std::string> forms{
      "noradID=99901&source=N0CALL&timestamp=2024-03-14T09%3A41%3A07.081Z&frame=" + Hex(a, 1) + tail,
      "noradID=99901&source=N0CALL&timestamp=2024-03-14T09%3A41%3A08.080Z&frame=" + Hex(b, 1) + tail,
  };

  // The dry run prints them and touches no outbox and no server.
  test::TestHttpServer server;
  ::setenv("XDG_STATE_HOME", (dir_ / "state").c_str(), 1);
  const auto dry = Run({"--sids", server.Url(), "--sids-dry-run", log.string()});
  ::unsetenv("XDG_STATE_HOME");
  ASSERT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.out, forms[0] + "\n" + forms[1] + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "state"));
  EXPECT_EQ(server.Count(), 0u);

  const auto plain = Decode(dir_, {"--json", "-", log.string()});
  ASSERT_EQ(plain.status, 0) << plain.err;
  const auto sent = Run({"--sids", server.Url(), "--json", "-", log.string()});
  ASSERT_EQ(sent.status, 0) << sent.err;
  EXPECT_EQ(sent.out, plain.out);  // forwarding changes nothing of the decoding
  EXPECT_NE(sent.err.find("1 data frames without a readable time not sent"), std::string::npos) << sent.err;
  EXPECT_NE(sent.err.find("1 data frames without bytes after the command byte not sent"), std::string::npos)
      << sent.err;
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // Both go at once, in either order.
  std::sort(requests.begin(), requests.end(), [](const auto& x, const auto& y) { return x.body < y.body; });
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(requests[i].method, "POST");
    EXPECT_EQ(requests[i].target, "/sids");
    EXPECT_EQ(requests[i].headers.at("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[i].body, forms[i]);
  }
}

TEST_F(SidsCli, EveryFrameAcknowledgedOnceAcrossRunsAndDestinations) {
  const auto log = Log(NumberedLog(30));
  std::atomic<bool> down{true};
  test::TestHttpServer flaky([&](const test::HttpSeen&, std::size_t) {
    return test::HttpReply{down ? 500 : 201, down ? "maintenance" : "", 0};
  });
  test::TestHttpServer steady;

  const auto first = Run(Plus(Sids({&flaky, &steady}), {"--sids-wait", "0", log.string()}));
  EXPECT_EQ(first.status, 1);
  EXPECT_NE(first.err.find(flaky.Url() + ": 30 still queued; last error: HTTP 500: maintenance"), std::string::npos)
      << first.err;
  EXPECT_EQ(steady.Acknowledged().size(), 30u);

  // The outbox says what is left; a run without a log sends only that.
  const auto list = Run({"--outbox-list"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find(flaky.Url() + "\tqueued 30\trejected 0\n"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find(steady.Url() + "\tqueued 0\trejected 0\n"), std::string::npos) << list.out;
  down = false;
  const auto second = Run(Sids({&flaky, &steady}));
  EXPECT_EQ(second.status, 0) << second.err;
  const auto acknowledged = flaky.Acknowledged();
  EXPECT_EQ(acknowledged.size(), 30u);
  EXPECT_EQ(std::set<std::string>(acknowledged.begin(), acknowledged.end()).size(), 30u);
  const auto steadyAcknowledged = steady.Acknowledged();
  EXPECT_EQ(std::set<std::string>(acknowledged.begin(), acknowledged.end()),
            std::set<std::string>(steadyAcknowledged.begin(), steadyAcknowledged.end()));

  // The same log again, under another name: nothing new.
  const std::size_t before = flaky.Count() + steady.Count();
  const auto again = Run(Plus(Sids({&flaky, &steady}), {Log(NumberedLog(30), "copy.kss").string()}));
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(flaky.Count() + steady.Count(), before);
}

TEST_F(SidsCli, RejectedFramesAreCountedNotRetriedUntilAsked) {
  const Bytes log = NumberedLog(12);
  const std::string refused = Hex(test::EpsFrame().S16LE(26, 5).bytes(), 1);
  std::atomic<bool> strict{true};
  test::TestHttpServer server([&](const test::HttpSeen& r, std::size_t) {
    const bool bad = strict && r.body.find(refused) != std::string::npos;
    return test::HttpReply{bad ? 400 : 201, bad ? "frame not accepted" : "", 0};
  });
  // What a server turned down did not arrive: the run says so by its status.
  const auto first = Run(Plus(Sids({&server}), {Log(log).string()}));
  EXPECT_EQ(first.status, 1) << first.err;
  EXPECT_NE(first.err.find("11 sent, 0 queued, 1 rejected"), std::string::npos) << first.err;
  EXPECT_NE(first.err.find("1 rejected by the server; first rejection: HTTP 400: frame not accepted"),
            std::string::npos)
      << first.err;
  EXPECT_EQ(server.Count(), 12u);

  const auto again = Run(Plus(Sids({&server}), {Log(log).string()}));
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(server.Count(), 12u);
  EXPECT_NE(Run({"--outbox-list"}).out.find("\tqueued 0\trejected 1\n"), std::string::npos);

  strict = false;
  const auto retry = Run(Plus(Sids({&server}), {"--outbox-retry-rejected"}));
  EXPECT_EQ(retry.status, 0) << retry.err;
  EXPECT_EQ(server.Count(), 13u);
  EXPECT_NE(server.Requests().back().body.find(refused), std::string::npos);
  EXPECT_NE(Run({"--outbox-list"}).out.find("\tqueued 0\trejected 0\n"), std::string::npos);
}

TEST_F(SidsCli, FramesPastTheOutboxLimitAreCountedNotQueuedAndTheRunSaysSo) {
  const int frames = 4000;  // about 1.4 MB of journal lines
  const Bytes log = NumberedLog(frames);
  // A server that answers nothing yet: no line is superseded, no room made.
  std::atomic<bool> up{false};
  test::TestHttpServer server([&](const test::HttpSeen&, std::size_t) { return test::HttpReply{up ? 201 : 503, "", 0}; });
  const std::string url = "http://alice:s3cret@127.0.0.1:" + std::to_string(server.port()) + "/sids";
  const auto full = Run({"--sids", url, "--sids-wait", "0", "--outbox-max-bytes", "1048576", Log(log).string()});
  EXPECT_EQ(full.status, 1) << full.err;
  EXPECT_EQ(full.err.find("s3cret"), std::string::npos) << full.err;
  std::size_t queued = 0;
  std::size_t notQueued = 0;
  {
    std::istringstream lines(full.err);
    for (std::string line; std::getline(lines, line);) {
      const std::string tail = " frames not queued: the outbox for " + MaskedUrl(url) + " is full";
      if (line.ends_with(tail)) notQueued = std::stoul(line.substr(std::string("norvala-decode: ").size()));
      if (const auto at = line.find(" still queued"); at != std::string::npos) {
        queued = std::stoul(line.substr(line.rfind(' ', at - 1) + 1));
      }
    }
  }
  EXPECT_GT(queued, 1000u) << full.err;
  EXPECT_GT(notQueued, 0u) << full.err;
  EXPECT_EQ(queued + notQueued, static_cast<std::size_t>(frames)) << full.err;
  std::uintmax_t bytes = 0;
  for (const auto& file : std::filesystem::directory_iterator(outbox_)) {
    if (file.path().extension() == ".journal") bytes += file.file_size();
  }
  EXPECT_LE(bytes, 1048576u);
  EXPECT_GT(bytes, 1048576u - 1000);

  // With room, the same log queues the rest; every frame reaches the server once.
  up = true;
  const auto rest = Run({"--sids", url, Log(log).string()});
  EXPECT_EQ(rest.status, 0) << rest.err;
  const auto forms = server.Acknowledged();
  EXPECT_EQ(forms.size(), static_cast<std::size_t>(frames));
  EXPECT_EQ(std::set<std::string>(forms.begin(), forms.end()).size(), static_cast<std::size_t>(frames));
}

TEST_F(SidsCli, KilledMidRunLosesNothingAndRepeatsAtMostTheRequestsInFlight) {
  // Every body the server reads counts, libcurl's own re-sends included; each
  // kill may repeat at most the 8 requests in flight, wherever it lands.
  const int frames = 400;
  const auto log = Log(NumberedLog(frames));
  std::atomic<int> delayMs{15};
  test::TestHttpServer server([&](const test::HttpSeen&, std::size_t) { return test::HttpReply{201, "", delayMs}; });
  const auto received = [&server] {
    std::map<std::string, int> times;
    for (const auto& r : server.Requests()) ++times[r.body];
    return times;
  };
  const auto repeated = [](const std::map<std::string, int>& times) {
    int n = 0;
    for (const auto& [body, count] : times) n += count - 1;
    return n;
  };
  // Four runs killed one after another on the same outbox, then one to the end.
  int repeatsBefore = 0;
  for (const std::size_t killAt : {40u, 130u, 220u, 310u}) {
    {
      test::BackgroundProcess run(NORVALA_DECODE,
                                  {"--station", (dir_ / "station.ini").string(), "--outbox", outbox_, "--sids",
                                   server.Url(), log.string()},
                                  dir_ / "killed.out");
      ASSERT_TRUE(run.started());
      for (int i = 0; i < 2000 && received().size() < killAt; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      run.Signal(SIGKILL);
      run.Wait(10);
    }
    ASSERT_GE(received().size(), killAt);
    ASSERT_LT(received().size(), static_cast<std::size_t>(frames)) << "the run ended before the kill";
    // What this run repeated was what the kill before it left in flight.
    const int repeats = repeated(received());
    EXPECT_LE(repeats - repeatsBefore, 8) << "the run killed at " << killAt;
    repeatsBefore = repeats;
  }
  delayMs = 0;
  const auto after = Run(Plus(Sids({&server}), {log.string()}));
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_LE(repeated(received()) - repeatsBefore, 8) << "the last run";
  const auto times = received();
  EXPECT_EQ(times.size(), static_cast<std::size_t>(frames));
  for (const auto& [body, n] : times) EXPECT_LE(n, 2) << body;
}

TEST_F(SidsCli, ASecondProcessOnTheOutboxSaysSo) {
  const auto held = Outbox::Open(outbox_);
  ASSERT_TRUE(held.ok()) << held.error();
  test::TestHttpServer server;
  const auto r = Run(Plus(Sids({&server}), {Log(NumberedLog(3)).string()}));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("is in use by another process"), std::string::npos) << r.err;
  EXPECT_EQ(server.Count(), 0u);
}

TEST_F(SidsCli, LiveFramesFromATncAreForwardedToo) {
  // No stamps of its own: the live session stamps each frame with the clock.
  KissLogBuilder log;
  for (int i = 0; i < 12; ++i) log.Frame(test::EpsFrame().S16LE(26, static_cast<std::int16_t>(i)));
  test::FakeTncPlan plan;
  plan.frames = test::SplitFrames(log.bytes());
  plan.maxPiece = 64;
  test::FakeTnc tnc(plan);
  test::TestHttpServer sids;
  test::TestHttpServer influx([](const test::HttpSeen&, std::size_t) { return test::HttpReply{204, "", 0}; });
  const auto r = Run({"--connect", "127.0.0.1:" + std::to_string(tnc.port()), "--stop-after-frames", "12",
                      "--stop-after-seconds", "30", "--sids", sids.Url(), "--influx", influx.Url("/write?db=n")});
  EXPECT_EQ(r.status, 0) << r.err;
  const auto forms = sids.Acknowledged();
  EXPECT_EQ(std::set<std::string>(forms.begin(), forms.end()).size(), 12u);
  for (const auto& form : forms) EXPECT_NE(form.find("&timestamp=20"), std::string::npos) << form;
  std::size_t lines = 0;
  for (const auto& body : influx.Acknowledged()) lines += static_cast<std::size_t>(std::count(body.begin(), body.end(), '\n'));
  EXPECT_EQ(lines, 24u);  // an EPS and a COM record per frame
  EXPECT_EQ(influx.Requests().front().target, "/write?db=n&precision=ms");
}

TEST_F(SidsCli, AStopEndsALiveRunWithinSecondsWhileTheServerStalls) {
  KissLogBuilder log;
  for (int i = 0; i < 6; ++i) log.Frame(test::EpsFrame().S16LE(26, static_cast<std::int16_t>(i)));
  test::FakeTncPlan plan;
  plan.frames = test::SplitFrames(log.bytes());
  test::FakeTnc tnc(plan);
  // Every request hangs past the stop's deadline; the request timeout is 10 s.
  test::TestHttpServer server([](const test::HttpSeen&, std::size_t) { return test::HttpReply{test::HttpReply::kStall, "", 0}; });
  test::BackgroundProcess run(NORVALA_DECODE,
                              {"--station", (dir_ / "station.ini").string(), "--outbox", outbox_, "--connect",
                               "127.0.0.1:" + std::to_string(tnc.port()), "--sids", server.Url()},
                              dir_ / "stopped.out");
  ASSERT_TRUE(run.started());
  for (int i = 0; i < 1000 && server.Count() < 6; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(server.Count(), 6u) << test::ReadFile(dir_ / "stopped.out");
  const auto stopped = std::chrono::steady_clock::now();
  run.Signal(SIGINT);
  const int status = run.Wait(8);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped).count();
  EXPECT_EQ(status, 1) << test::ReadFile(dir_ / "stopped.out");
  EXPECT_LT(seconds, 6.0) << "a stop waited for the stalled requests";
  // Nothing was answered, so every frame is still queued for the next run.
  EXPECT_NE(test::ReadFile(dir_ / "stopped.out").find("6 still queued"), std::string::npos)
      << test::ReadFile(dir_ / "stopped.out");
}

// A stop while frames wait for a server that never answers: every output
// the run was asked for is written whole, before any wait for the server,
// whichever stop signal comes, in a batch as in a live session.
TEST_F(SidsCli, AStopWhileAServerStallsCostsNoOutput) {
  struct Case {
    bool live;
    int signal;
  };
  const Case cases[] = {{true, SIGINT}, {true, SIGTERM}, {true, SIGHUP}, {false, SIGINT}, {false, SIGTERM}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.live ? "live, signal " : "batch, signal ") + std::to_string(c.signal));
    const test::TempDir out;
    const std::string outbox = (out.path() / "outbox").string();
    test::TestHttpServer server([](const test::HttpSeen&, std::size_t) { return test::HttpReply{test::HttpReply::kStall, "", 0}; });
    std::vector<std::string> args{"--station", (dir_ / "station.ini").string(), "--outbox", outbox, "--sids",
                                  server.Url(), "--sids-wait", "60", "--csv", (out.path() / "csv").string(),
                                  "--jsonl", (out.path() / "records.jsonl").string(), "--json",
                                  (out.path() / "state.json").string()};
    std::unique_ptr<test::FakeTnc> tnc;
    if (c.live) {
      test::FakeTncPlan plan;
      plan.frames = test::SplitFrames(NumberedLog(6));
      tnc = std::make_unique<test::FakeTnc>(plan);
      args.insert(args.end(), {"--connect", "127.0.0.1:" + std::to_string(tnc->port())});
    } else {
      args.push_back(Log(NumberedLog(6)).string());
    }
    test::BackgroundProcess run(NORVALA_DECODE, args, out.path() / "run.out");
    ASSERT_TRUE(run.started());
    for (int i = 0; i < 1000 && server.Count() < 6; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(server.Count(), 6u) << test::ReadFile(out.path() / "run.out");
    if (!c.live) {
      // The batch waits for the server only once its outputs are on disk.
      EXPECT_TRUE(test::WaitForText(out.path() / "run.out", "records", 5)) << test::ReadFile(out.path() / "run.out");
      EXPECT_TRUE(std::filesystem::exists(out.path() / "state.json"));
    }
    const auto stopped = std::chrono::steady_clock::now();
    run.Signal(c.signal);
    const int status = run.Wait(8);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped).count();
    const std::string said = test::ReadFile(out.path() / "run.out");
    EXPECT_EQ(status, 1) << said;
    EXPECT_LT(seconds, 5.5) << said;
    EXPECT_EQ(said.find("cannot write"), std::string::npos) << said;
    EXPECT_NE(said.find("6 still queued"), std::string::npos) << said;
    // Six EPS frames: six records of each of EPS and COM, all in every output.
    const std::string jsonl = test::ReadFile(out.path() / "records.jsonl");
    EXPECT_EQ(std::count(jsonl.begin(), jsonl.end(), '\n'), 12) << jsonl;
    const std::string eps = test::ReadFile(out.path() / "csv" / "eps.csv");
    EXPECT_EQ(std::count(eps.begin(), eps.end(), '\n'), 7) << eps;
    const std::string json = test::ReadFile(out.path() / "state.json");
    EXPECT_FALSE(json.empty());
    EXPECT_EQ(json.back(), '\n');
  }
}

// Journal entries that are no frame this program queued (planted with a
// good check) are never sent; the frames of the log all are.
TEST_F(SidsCli, JournalEntriesThatAreNoFrameAreSetAsideNeverSent) {
  std::atomic<bool> up{false};
  test::TestHttpServer server([&](const test::HttpSeen&, std::size_t) { return test::HttpReply{up ? 201 : 503, "", 0}; });
  const auto queued = Run(Plus(Sids({&server}), {"--sids-wait", "0", Log(NumberedLog(3)).string()}));
  ASSERT_EQ(queued.status, 1) << queued.err;
  std::filesystem::path journal;
  for (const auto& e : std::filesystem::directory_iterator(outbox_)) {
    if (e.path().extension() == ".journal") journal = e.path();
  }
  ASSERT_FALSE(journal.empty());
  auto planted = [](const std::string& id, const std::string& payloadHex) {
    std::string line = "Q " + id + " 20000 " + payloadHex + " - ";
    char check[9];
    std::snprintf(check, sizeof check, "%08llx",
                  static_cast<unsigned long long>(IdHasher().Add(line).Id().lo & 0xffffffffULL));
    return line + check + "\n";
  };
  {
    std::ofstream out(journal, std::ios::app | std::ios::binary);
    out << planted(std::string(31, '0') + "1", "00");                // too short for a time
    out << planted(std::string(31, '0') + "2", "0000018e3c8c6c50");  // a time and no frame
    out << planted(std::string(31, '0') + "3", "0000018e3c8c6c50" + std::string(1026, 'A'));  // 513 bytes
  }
  const std::size_t triedWhileDown = server.Count();
  up = true;
  const auto sent = Run(Sids({&server}));
  EXPECT_EQ(sent.status, 0) << sent.err;
  EXPECT_EQ(server.Count() - triedWhileDown, 3u);
  EXPECT_NE(sent.err.find("3 sent, 0 queued, 0 rejected"), std::string::npos) << sent.err;
  EXPECT_NE(sent.err.find("3 outbox journal entries set aside, never sent"), std::string::npos) << sent.err;
  for (const auto& r : server.Requests()) EXPECT_EQ(r.body.find("&frame=&"), std::string::npos) << r.body;
}

TEST_F(SidsCli, DecodingWithoutForwardingOpensNoOutbox) {
  ::setenv("XDG_STATE_HOME", (dir_ / "state").c_str(), 1);
  const auto r = Decode(dir_, {"--json", (dir_ / "out.json").string(), Log(NumberedLog(3)).string()});
  ::unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "state"));
}

TEST_F(SidsCli, OnlyHttpAndHttpsUrlsAreAcceptedAndNothingIsQueuedForOthers) {
  const auto log = Log(NumberedLog(3)).string();
  // Sees any byte sent to it, whatever the protocol.
  test::TestHttpServer listener;
  const std::string at = "127.0.0.1:" + std::to_string(listener.port());
  struct Case {
    std::string url;
    std::string shown;  // as the message names it
  };
  const Case cases[] = {
      {"gopher://" + at + "/_SET%20key%20pwned%0D%0A", "gopher://" + at + "/_SET%20key%20pwned%0D%0A"},
      {"file:///etc/passwd", "file:///etc/passwd"},
      {"ftp://" + at + "/x", "ftp://" + at + "/x"},
      {"dict://" + at + "/stat", "dict://" + at + "/stat"},
      {"telnet://" + at, "telnet://" + at},
      {"http://[::1", "http://[::1"},
      {at + "/sids", at + "/sids"},  // no scheme: not taken as http
      {"http://" + at + "/a b", "http://" + at + "/a b"},
      {"http://" + at + "/\r\nX-Injected: 1", "http://" + at + "/"},
      {"ftp://alice:s3cret@" + at + "/", "ftp://alice:***@" + at + "/"},
      {"http://alice:s3cret@" + at + "/a b", "http://alice:***@" + at + "/a b"},
  };
  for (const Case& c : cases) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--sids", c.url, log}, {"--sids", c.url, "--sids-dry-run", log},
          {"--sids", c.url}, {"--influx", c.url, log}, {"--sids", listener.Url(), "--influx", c.url, log}}) {
      const auto r = Run(args);
      const std::string& option = args[args.size() == 5 ? 2 : 0];
      EXPECT_EQ(r.status, 2) << c.url << "\n" << r.err;
      EXPECT_NE(r.err.find("norvala-decode: " + option + " " + c.shown), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("only http and https URLs are accepted"), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("s3cret"), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "");
      EXPECT_FALSE(std::filesystem::exists(outbox_)) << c.url << ": something was queued";
    }
  }
  EXPECT_EQ(listener.Connections(), 0);
}

// The modes of the outbox folder and of every file in it.
std::map<std::string, unsigned> Modes(const std::filesystem::path& folder) {
  std::map<std::string, unsigned> modes;
  struct stat st {};
  EXPECT_EQ(::stat(folder.c_str(), &st), 0) << folder;
  modes["."] = st.st_mode & 07777;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    EXPECT_EQ(::lstat(item.path().c_str(), &st), 0) << item.path();
    modes[item.path().filename().string()] = st.st_mode & 07777;
  }
  return modes;
}

TEST_F(SidsCli, PasswordsAreNeverShownAndTheOutboxIsTheUsersAlone) {
  const auto log = Log(NumberedLog(12)).string();
  std::atomic<bool> down{true};
  test::TestHttpServer server([&](const test::HttpSeen&, std::size_t) {
    return test::HttpReply{down ? 500 : 201, down ? "maintenance" : "", 0};
  });
  const std::string url = "http://alice:s3cret@127.0.0.1:" + std::to_string(server.port()) + "/sids";
  const std::string shown = "http://alice:***@127.0.0.1:" + std::to_string(server.port()) + "/sids";
  const mode_t umask = ::umask(022);
  const auto first = Run({"--sids", url, "--sids-wait", "0", log});
  EXPECT_EQ(first.status, 1) << first.err;
  EXPECT_NE(first.err.find(shown + ": 0 sent, 12 queued, 0 rejected"), std::string::npos) << first.err;
  EXPECT_NE(first.err.find(shown + ": 12 still queued; last error: HTTP 500: maintenance"), std::string::npos)
      << first.err;
  // The password still goes to the server, as HTTP basic authentication.
  ASSERT_GE(server.Count(), 1u);
  EXPECT_EQ(server.Requests().front().headers["authorization"], "Basic YWxpY2U6czNjcmV0");
  for (const auto& [name, mode] : Modes(outbox_)) EXPECT_EQ(mode, name == "." ? 0700u : 0600u) << name;

  // An outbox of an older version: narrowed, and said, once.
  ASSERT_EQ(::chmod(outbox_.c_str(), 0755), 0);
  for (const auto& item : std::filesystem::directory_iterator(outbox_)) ASSERT_EQ(::chmod(item.path().c_str(), 0644), 0);
  // And a journal of it naming a destination refused now: said, left alone.
  {
    auto planted = OutboxJournal::Open(outbox_ + "/0000000000000000.journal", "gopher://127.0.0.1:70/_x", TodayDays());
    ASSERT_TRUE(planted.ok()) << planted.error();
    ASSERT_TRUE(planted.value()->Add(IdHasher().Add("x").Id(), "x").ok());
    ASSERT_TRUE(planted.value()->Sync().ok());
  }
  const std::string plantedBytes = test::ReadFile(outbox_ + "/0000000000000000.journal");
  const auto list = Run({"--outbox-list", "--outbox-retry-rejected"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out, shown + "\tqueued 12\trejected 0\n");
  const std::string narrowed = "the outbox " + outbox_ + " was open to other users: narrowed the folder to 0700";
  const std::string leftAlone = "left alone, not sent: " + outbox_ + "/0000000000000000.journal: gopher://";
  for (const std::string& said : {narrowed, leftAlone}) {
    const auto at = list.err.find(said);
    EXPECT_NE(at, std::string::npos) << list.err;
    EXPECT_EQ(list.err.find(said, at + 1), std::string::npos) << "said twice: " << list.err;
  }
  EXPECT_NE(list.err.find(shown + ": 0 rejected frames queued again"), std::string::npos) << list.err;
  EXPECT_EQ(test::ReadFile(outbox_ + "/0000000000000000.journal"), plantedBytes);
  for (const auto& [name, mode] : Modes(outbox_)) EXPECT_EQ(mode, name == "." ? 0700u : 0600u) << name;

  down = false;
  const auto second = Run({"--sids", url, log});
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_NE(second.err.find(shown + ": 12 sent, 0 queued, 0 rejected"), std::string::npos) << second.err;
  EXPECT_EQ(second.err.find(narrowed), std::string::npos) << second.err;
  for (const auto* r : {&first, &list, &second}) {
    EXPECT_EQ(r->err.find("s3cret"), std::string::npos) << r->err;
    EXPECT_EQ(r->out.find("s3cret"), std::string::npos) << r->out;
  }
  ::umask(umask);
}

TEST_F(SidsCli, UsageErrors) {
  const auto log = Log(NumberedLog(2)).string();
  test::WriteFile(dir_ / "partial.ini", std::string("[station]\ncallsign = N0CALL\nlatitude = 95\n"));
  std::filesystem::create_directories(dir_ / "config/norvala-decoder");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  const std::string url = "http://127.0.0.1:9/sids";
  const std::string partial = (dir_ / "partial.ini").string();
  const std::string station = (dir_ / "station.ini").string();
  const Case cases[] = {
      {{"--station", partial, "--sids", url, log}, 2, "lacks latitude, longitude, norad_id"},
      {{"--station", (dir_ / "none.ini").string(), "--sids", url, log}, 1, "cannot read the station file"},
      {{"--station", (dir_ / "none.ini").string(), "--influx", url, log}, 1, "cannot read the station file"},
      {{"--sids", url, log}, 2, "no station file at " + (dir_ / "config/norvala-decoder/station.ini").string()},
      {{"--sids-dry-run", log}, 2, "--sids-dry-run needs --sids"},
      {{"--station", station, "--sids", url, "--sids-dry-run", "--json", "-", log}, 2, "give --json or --jsonl a FILE"},
      {{"--station", station, "--sids", url, "--sids-dry-run", "--jsonl", "-", log}, 2, "give --json or --jsonl a FILE"},
      {{"--station", station, "--sids", url, "--sids-wait", "-1", log}, 2, "--sids-wait"},
  };
  ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
  for (const auto& c : cases) {
    const auto r = Decode(dir_, c.args);
    EXPECT_EQ(r.status, c.status) << c.args[1] << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(SidsCli, AConnectionDroppedAfterARequestRepeatsThatRequestOnly) {
  // A kept-alive connection that closes after the server has read a request
  // leaves no answer: that one request goes again (libcurl sends it on a new
  // connection), and nothing else repeats.
  const auto log = Log(NumberedLog(60));
  std::mutex m;
  std::map<int, int> perConnection;
  std::string droppedBody;
  test::TestHttpServer server([&](const test::HttpSeen& seen, std::size_t) {
    std::lock_guard lock(m);
    if (++perConnection[seen.connection] == 3 && droppedBody.empty()) {
      droppedBody = seen.body;
      return test::HttpReply{test::HttpReply::kDrop, "", 0};
    }
    return test::HttpReply{201, "", 0};
  });
  const auto r = Run(Plus(Sids({&server}), {log.string()}));
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_FALSE(droppedBody.empty());
  std::map<std::string, int> times;
  for (const auto& seen : server.Requests()) ++times[seen.body];
  EXPECT_EQ(times.size(), 60u);
  for (const auto& [body, n] : times) EXPECT_EQ(n, body == droppedBody ? 2 : 1);
  EXPECT_EQ(server.Acknowledged().size(), 60u);
}

}  // namespace
}  // namespace norvala
