// SGP4 against the near-Earth cases of the published verification set
// (Vallado et al. 2006): its element file and its output, read here as text.
// Every listed time must agree within 1 mm and 1 mm/s, and where a case's
// output stops before its end time the propagation must fail there.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "orbit/element_set.h"
#include "orbit/sgp4.h"

namespace norvala::orbit {
namespace {

struct Case {
  std::string line1, line2;
  int line_number = 0;
  double start = 0, stop = 0, step = 0;  // minutes, after column 69 of line 2
};

struct Row {
  double t;
  Vec3 r, v;
};

struct Block {
  std::uint32_t norad = 0;
  std::vector<Row> rows;
};

std::vector<std::string> ReadLines(const std::string& name) {
  std::ifstream in(std::string(NORVALA_TEST_DATA_DIR) + "/" + name);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

std::vector<Case> ReadCases() {
  const std::vector<std::string> lines = ReadLines("SGP4-VER.TLE");
  std::vector<Case> out;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].rfind("1 ", 0) != 0 || lines[i + 1].rfind("2 ", 0) != 0) continue;
    Case c;
    c.line1 = lines[i].substr(0, 69);
    c.line2 = lines[i + 1].substr(0, 69);
    c.line_number = static_cast<int>(i) + 1;
    std::istringstream times(lines[i + 1].substr(69));
    times >> c.start >> c.stop >> c.step;
    out.push_back(c);
    ++i;
  }
  return out;
}

std::vector<Block> ReadBlocks() {
  std::vector<Block> out;
  for (const std::string& l : ReadLines("tcppver.out")) {
    if (l.find("xx") != std::string::npos) {
      out.push_back(Block{static_cast<std::uint32_t>(std::stoul(l)), {}});
      continue;
    }
    std::istringstream in(l);
    Row r;
    if (in >> r.t >> r.r.x >> r.r.y >> r.r.z >> r.v.x >> r.v.y >> r.v.z) out.back().rows.push_back(r);
  }
  return out;
}

TEST(Sgp4Verification, NearEarthCasesAgreeAtEveryPublishedTime) {
  const std::vector<Case> cases = ReadCases();
  const std::vector<Block> blocks = ReadBlocks();
  ASSERT_EQ(cases.size(), 33u);
  ASSERT_EQ(blocks.size(), cases.size());

  std::vector<std::uint32_t> near_earth;
  int times = 0;
  double worst_r = 0, worst_v = 0;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    const Block& b = blocks[k];
    // Near-Earth by the element file's own mean motion column: more than
    // 1440 / 225 revolutions a day.
    const bool near = std::stod(c.line2.substr(52, 11)) > 1440.0 / 225.0;
    auto el = ParseElementLines(c.line1, c.line2, c.line_number);
    if (!near) {
      // Some deep-space cases were edited by hand and carry bad checksums.
      if (!el.ok()) {
        EXPECT_NE(el.error().find("column 69: checksum"), std::string::npos) << el.error();
        continue;
      }
      auto refused = Sgp4::Create(el.value());
      ASSERT_FALSE(refused.ok()) << NoradText(el->norad);
      EXPECT_NE(refused.error().find("deep-space orbits are not supported"), std::string::npos) << refused.error();
      EXPECT_NE(refused.error().find(NoradText(el->norad)), std::string::npos) << refused.error();
      continue;
    }
    ASSERT_TRUE(el.ok()) << el.error();
    ASSERT_EQ(el->norad, b.norad);
    auto sgp4 = Sgp4::Create(el.value());
    ASSERT_TRUE(sgp4.ok()) << sgp4.error();
    near_earth.push_back(el->norad);
    ASSERT_FALSE(b.rows.empty());

    for (const Row& row : b.rows) {
      const StateVector s = sgp4->Propagate(row.t);
      ASSERT_TRUE(s.ok()) << b.norad << " at " << row.t << " min: " << Sgp4ErrorText(s.error);
      const double dr = Norm(s.position_km - row.r);
      const double dv = Norm(s.velocity_km_s - row.v);
      EXPECT_LE(dr, 1e-6) << b.norad << " at " << row.t << " min";
      EXPECT_LE(dv, 1e-6) << b.norad << " at " << row.t << " min";
      worst_r = std::max(worst_r, dr);
      worst_v = std::max(worst_v, dv);
      ++times;
    }
    // The published output stops at the first time that fails.
    const double last = b.rows.back().t;
    if (last < c.stop - 1e-9) {
      const double next = std::min(last + c.step, c.stop);
      const StateVector s = sgp4->Propagate(next);
      EXPECT_FALSE(s.ok()) << b.norad << " should fail at " << next << " min";
      std::cout << "satellite " << b.norad << " stops at " << next << " min: " << Sgp4ErrorText(s.error) << "\n";
    }
  }
  EXPECT_EQ(near_earth, (std::vector<std::uint32_t>{5, 6251, 22312, 28057, 28350, 28872, 29141, 29238, 88888}));
  std::cout << near_earth.size() << " near-Earth satellites, " << times << " times compared; worst position "
            << worst_r * 1e6 << " mm, worst velocity " << worst_v * 1e6 << " mm/s\n";
}

}  // namespace
}  // namespace norvala::orbit
