// The whole loop: the demo pass sent with --sids to the test SiDS server,
// what the server received written as SatNOGS DB exports it, and that export
// decoded again. It gives the same records (to the second), the same
// pictures and the same report counts as the pass itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/run_decode.h"
#include "support/satnogs_export_writer.h"
#include "support/test_http_server.h"

namespace norvala {
namespace {

namespace fs = std::filesystem;

constexpr const char* kStation =
    "[station]\ncallsign = N0CALL\nlatitude = 49.73145\nlongitude = -8.95564\nnorad_id = 99901\n";

// The records of a JSON Lines file, each without its file and frame number
// and with its times to the second, in a stable order: frames received in
// one second may reach a server in any order, and the DB keeps no other.
std::vector<std::string> RecordsToTheSecond(const std::string& jsonl) {
  std::vector<std::string> records;
  std::istringstream in(jsonl);
  for (std::string line; std::getline(in, line);) {
    auto record = nlohmann::json::parse(line);
    const std::string kind = record.at("kind");
    if (kind != "eps" && kind != "com" && kind != "cdhs" && kind != "adcs") continue;
    record.erase("file");
    record.erase("frame");
    const std::string utc = record.at("utc");
    const std::string time = record.at("time");
    record["utc"] = utc.substr(0, utc.find('.'));
    record["time"] = time.substr(0, time.find('.'));
    records.push_back(record.dump());
  }
  std::sort(records.begin(), records.end());
  return records;
}

// The batch section's lines that count what was decoded, not the bytes,
// stamps or times that carried it.
std::vector<std::string> BatchCounts(const std::string& report) {
  std::vector<std::string> counts;
  std::istringstream in(report.substr(report.find("\nbatch of ")));
  for (std::string line; std::getline(in, line) && line.rfind("time gaps", 0) != 0;) {
    for (const char* kept : {"  frames per packet kind:", "  frames matching no test:", "  frames too short",
                             "  frames over 512", "  frames repeating", "  camera slot"}) {
      if (line.rfind(kept, 0) == 0) counts.push_back(line);
    }
    if (line.rfind("  frames: ", 0) == 0) {
      const std::size_t data = line.find("(data ");
      counts.push_back(line.substr(data, line.find(',', data) - data));
    }
  }
  return counts;
}

TEST(SatnogsRoundTrip, TheDemoPassSentToSidsAndExportedReadsBackTheSame) {
  test::TempDir dir;
  test::WriteFile(dir / "station.ini", std::string(kStation));
  const std::string demo = std::string(NORVALA_SAMPLES_DIR) + "/demo-pass.kss";
  test::TestHttpServer server;
  const auto sent = test::Decode(dir, {"--station", (dir / "station.ini").string(), "--outbox", (dir / "outbox").string(),
                                       "--sids", server.Url(), demo});
  ASSERT_EQ(sent.status, 0) << sent.err;
  // Every data frame of the pass went: none lacks a time or bytes.
  EXPECT_EQ(sent.err.find("not sent"), std::string::npos) << sent.err;
  ASSERT_GT(server.Count(), 100u);

  const fs::path exported = dir / "pass.txt";
  test::WriteFile(exported, test::SatnogsExportOf(server.Requests()));
  const std::string text = test::ReadFile(exported);
  ASSERT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), server.Count());
  ASSERT_GT(text.substr(0, 19), text.substr(text.rfind('\n', text.size() - 2) + 1, 19)) << "newest first";

  const auto decode = [&dir](const std::string& log, const std::string& tag) {
    return test::Decode(dir, {"--report", "--jsonl", (dir / (tag + ".jsonl")).string(), "--png",
                              (dir / (tag + "-png")).string(), log});
  };
  const auto pass = decode(demo, "pass");
  const auto back = decode(exported.string(), "back");
  ASSERT_EQ(pass.status, 0) << pass.err;
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_NE(back.out.find("  format: SatNOGS export\n  bad lines left out: 0\n"), std::string::npos) << back.out;

  const auto records = RecordsToTheSecond(test::ReadFile(dir / "pass.jsonl"));
  ASSERT_GT(records.size(), 100u);
  EXPECT_EQ(RecordsToTheSecond(test::ReadFile(dir / "back.jsonl")), records);
  for (const char* picture : {"slot1.png", "slot2.png", "slot3.png"}) {
    const std::string want = test::ReadFile(dir / "pass-png" / picture);
    ASSERT_FALSE(want.empty()) << picture;
    EXPECT_TRUE(test::ReadFile(dir / "back-png" / picture) == want) << picture << " differs";
  }
  const auto counts = BatchCounts(pass.out);
  ASSERT_EQ(counts.size(), 9u) << pass.out;
  EXPECT_EQ(BatchCounts(back.out), counts);
}

}  // namespace
}  // namespace norvala
