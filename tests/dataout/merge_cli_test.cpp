// norvala-decode --merge run as a user would: the merged log and the table,
// the usage errors that write nothing, an unreadable log, an unwritable output.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/files.h"
#include "support/kiss_log_builder.h"
#include "support/run_decode.h"
#include "support/station_logs.h"

namespace norvala::test {
namespace {

// Writes two station logs of one picture pass into the temporary folder. HearPass chooses which
// transmissions each station heard, and StationLog writes each station's log.
class MergeCli : public ::testing::Test {
 protected:
  MergeCli() {
    // South's 2000 pairs with the "2.00 s behind north" line the merge table is expected to print.
    const std::vector<Station> stations = {{"north", 0.3, 0, true}, {"south", 0.4, 2000, false}};
    const auto pass = PicturePass(1710406800000, 0, 0);
    const auto heard = HearPass(pass.size(), stations, 7);
    for (std::size_t s = 0; s < stations.size(); ++s) {
      const Bytes log = StationLog(pass, stations[s], heard[s]);
      const auto path = dir_ / (stations[s].name + ".kss");
      // The log is written in binary so its bytes reach the disk unchanged.
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(log.data()),
                                                  static_cast<std::streamsize>(log.size()));
      logs_.push_back(path.string());
    }
    // Every transmission of the pass is expected to appear once in the merged log.
    transmissions_ = pass.size();
  }

  TempDir dir_;
  std::vector<std::string> logs_;
  std::size_t transmissions_ = 0;
};

TEST_F(MergeCli, WritesTheMergedLogAndPrintsTheTable) {
  const auto out = (dir_ / "merged.kss").string();
  const CommandOutcome r = Decode(dir_, {"--merge", out, logs_[0], logs_[1]});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.err.empty()) << r.err;
  EXPECT_NE(r.out.find("total: " + std::to_string(transmissions_) + " transmissions"), std::string::npos) << r.out;
  // The table measures south's lag against north.
  EXPECT_NE(r.out.find("south is 2.00 s behind north"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("100.0 % after"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nnorth "), std::string::npos) << r.out;

  // Decoded, the merged log holds every transmission once.
  const CommandOutcome decoded = Decode(dir_, {"--json", "-", out});
  ASSERT_EQ(decoded.status, 0) << decoded.err;
  const auto json = nlohmann::json::parse(decoded.out);
  // The decoded merged log must hold exactly one frame per transmission, so duplicates heard by
  // both stations are dropped.
  EXPECT_EQ(json["files"][0]["frames"], transmissions_);
  EXPECT_EQ(json["counts"]["cam"], 1920);
}

TEST_F(MergeCli, UsageErrorsWriteNothing) {
  const auto out = (dir_ / "merged.kss").string();
  // Each case is a usage error, so it must exit 2, print an error and create no output file.
  const std::vector<std::vector<std::string>> cases = {
      {"--merge", out},                                        // no logs
      {"--merge", logs_[0], logs_[0], logs_[1]},               // the output is a log
      {"--merge", (dir_ / "." / "north.kss").string(), logs_[0]},  // the same by another name
      {"--merge-window", "5", logs_[0]},                       // a window without a merge
      {"--merge", out, "--merge-window", "-1", logs_[0]},
      {"--merge", out, "--merge-window", "soon", logs_[0]},
      {"--merge", out, "--json", "-", logs_[0]},
      {"--merge", out, "--csv", (dir_ / "csv").string(), logs_[0]},
      {"--merge", out, "--report", logs_[0]},
      {"--merge", out, "--export", logs_[0]},
      {"--merge", out, "--connect", "127.0.0.1:1"},
      {"--merge", "", logs_[0]},
  };
  // The input log must keep its size after every case, so no case overwrites an input.
  const auto sizeBefore = std::filesystem::file_size(logs_[0]);
  for (const auto& args : cases) {
    const CommandOutcome r = Decode(dir_, args);
    std::string line;
    for (const auto& a : args) line += a + " ";
    EXPECT_EQ(r.status, 2) << line << "\n" << r.err;
    EXPECT_FALSE(r.err.empty()) << line;
    EXPECT_FALSE(std::filesystem::exists(out)) << line;
  }
  EXPECT_EQ(std::filesystem::file_size(logs_[0]), sizeBefore);
  // Only the two station logs are left in the folder, so no case leaves a partial file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 2);
}

TEST_F(MergeCli, AnUnreadableLogIsNamedAndTheMergeGoesOn) {
  const auto out = (dir_ / "merged.kss").string();
  const auto missing = (dir_ / "east.kss").string();
  // The missing log sits between the two good ones. The merge must still use both good logs and
  // exit 1.
  const CommandOutcome r = Decode(dir_, {"--merge", out, logs_[0], missing, logs_[1]});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot read " + missing + ": No such file or directory"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("east: not read"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("total: " + std::to_string(transmissions_) + " transmissions"), std::string::npos) << r.out;
  EXPECT_TRUE(std::filesystem::exists(out));
}

TEST_F(MergeCli, AnOutputThatCannotBeWrittenIsSaid) {
  // Writing to /dev/full fails once data is written. A path in a folder that does not exist fails
  // when the file is opened. Each must name the path and exit 1.
  for (const std::string& out : {std::string("/dev/full"), (dir_ / "no-folder" / "merged.kss").string()}) {
    const CommandOutcome r = Decode(dir_, {"--merge", out, logs_[0], logs_[1]});
    EXPECT_EQ(r.status, 1) << out;
    EXPECT_NE(r.err.find("cannot write " + out + ": "), std::string::npos) << r.err;
  }
  // Neither failure leaves a file in the temporary folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 2);
}

}  // namespace
}  // namespace norvala::test
