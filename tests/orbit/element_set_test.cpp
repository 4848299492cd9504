// Element sets: a catalogue of several satellites in the forms published,
// the choice by number, and the errors of the chosen satellite's lines.

#include <gtest/gtest.h>

#include <string>

#include "orbit/element_set.h"
#include "orbit/sgp4.h"

namespace norvala::orbit {
namespace {

// Lines from the published verification set (their checksums are the
// file's); the Alpha-5 and broken satellites are edited copies.
const std::string kVanguard1 = "1 00005U 58002B   00179.78495062  .00000023  00000-0  28098-4 0  4753";
// Tests reading two-line element sets. FindElementSet picks one satellite's pair of lines out of a
// catalogue of several, and ParseElementLines reads a bare pair. ParseNoradNumber and NoradText
// convert between satellite numbers and their written forms, and OnlyElementSet insists on a
// single satellite. Errors are compared as "line N, column M" texts counted over the whole input,
// so a name line shifts every count by one. The last test hands a parsed set to Sgp4::Create to
// check that a deep-space orbit is refused.
const std::string kVanguard2 = "2 00005  34.2682 348.7242 1859667 331.7664  19.3264 10.82419157413667";

// A name line with "0 ", a bare pair, a satellite whose line 1 has a bad
// checksum, an Alpha-5 satellite; CRLF line ends and a trailing blank.
const std::string kCatalogue =
    "0 VANGUARD 1\r\n" + kVanguard1 + "\r\n" + kVanguard2 +
    "\r\n"
    "1 06251U 62025E   06176.82412014  .00008885  00000-0  12808-3 0  3985\r\n"
    "2 06251  58.0579  54.0425 0030035 139.1568 221.1854 15.56387291  6774\r\n"
    "BROKEN\r\n"
    "1 11111U 62025E   06176.82412014  .00008885  00000-0  12808-3 0  3980\r\n"
    "2 11111  58.0579  54.0425 0030035 139.1568 221.1854 15.56387291  6774\r\n"
    "ALPHA FIVE   \r\n"
    "1 A0001U 62025E   06176.82412014  .00008885  00000-0  12808-3 0  3982\r\n"
    "2 A0001  58.0579  54.0425 0030035 139.1568 221.1854 15.56387291  6771 \r\n";

TEST(ElementSet, ReadsEveryFieldOfANamedSet) {
  auto s = FindElementSet(kCatalogue, 5);
  ASSERT_TRUE(s.ok()) << s.error();
  // The leading "0 " of the name line is dropped from the name.
  EXPECT_EQ(s->name, "VANGUARD 1");
  EXPECT_EQ(s->norad, 5u);
  EXPECT_EQ(s->classification, 'U');
  EXPECT_EQ(s->international_designator, "58002B");
  // The two-digit epoch year 00 becomes 2000, while the test below maps 80 to 1980.
  EXPECT_EQ(s->epoch_year, 2000);
  EXPECT_DOUBLE_EQ(s->epoch_day_of_year, 179.78495062);
  // 2000-01-01 12:00 is day 1.5.
  EXPECT_NEAR(s->epoch_days_since_j2000, 178.28495062, 1e-9);
  EXPECT_DOUBLE_EQ(s->mean_motion_dot, 0.00000023);
  // The field "00000-0" reads as exactly zero, so an exact comparison is used.
  EXPECT_EQ(s->mean_motion_ddot, 0.0);
  // "28098-4" has an implied leading decimal point: 0.28098 times 10 to the -4.
  EXPECT_DOUBLE_EQ(s->bstar, 0.28098e-4);
  // Columns 65-68 of "4753" give 475; the final 3 in column 69 is the checksum.
  EXPECT_EQ(s->element_number, 475);
  EXPECT_DOUBLE_EQ(s->inclination_deg, 34.2682);
  EXPECT_DOUBLE_EQ(s->raan_deg, 348.7242);
  EXPECT_DOUBLE_EQ(s->eccentricity, 0.1859667);
  EXPECT_DOUBLE_EQ(s->arg_perigee_deg, 331.7664);
  EXPECT_DOUBLE_EQ(s->mean_anomaly_deg, 19.3264);
  EXPECT_DOUBLE_EQ(s->mean_motion_rev_per_day, 10.82419157);
  // In "10.82419157413667" the last six columns split into revolution number 41366 and checksum 7.
  EXPECT_EQ(s->revolution_number, 41366);
  EXPECT_EQ(s->first_line_number, 2);
}

TEST(ElementSet, EpochsCountFromJ2000AcrossCenturiesAndLeapYears) {
  struct Case {
    std::string line1;
    int year;
    double days;
  };
  // 2000 to 2006 holds two leap years (2192 days); 1980 to 2000 holds five
  // (7305 days).
  for (const Case& c : {Case{"1 06251U 62025E   06176.82412014  .00008885  00000-0  12808-3 0  3985", 2006,
                             2192 + 176.82412014 - 1.5},
                        Case{"1 88888U          80275.98708465  .00073094  13844-3  66816-4 0    87", 1980,
                             -7305 + 275.98708465 - 1.5}}) {
    // The third character tells the cases apart: '0' in 06251 and '8' in 88888.
    const std::string line2 = c.line1[2] == '0'
                                  ? "2 06251  58.0579  54.0425 0030035 139.1568 221.1854 15.56387291  6774"
                                  : "2 88888  72.8435 115.9689 0086731  52.6988 110.5714 16.05824518  1058";
    auto s = ParseElementLines(c.line1, line2);
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(s->epoch_year, c.year);
    // For the 2006 case: 2192 + 176.82412014 - 1.5 = 2367.32412014 days.
    EXPECT_NEAR(s->epoch_days_since_j2000, c.days, 1e-9) << c.line1;
  }
}

TEST(ElementSet, ChoosesBySatelliteNumberInAnyWrittenForm) {
  struct Case {
    const char* asked;
    std::uint32_t norad;
    const char* name;
  };
  // Satellite 6251 follows Vanguard's second line with no name line, so its name is empty. The
  // trailing blanks of "ALPHA FIVE   " are not part of the name, and a lowercase letter is
  // accepted.
  for (const Case& c : {Case{"5", 5, "VANGUARD 1"}, Case{"00005", 5, "VANGUARD 1"}, Case{"6251", 6251, ""},
                        Case{"A0001", 100001, "ALPHA FIVE"}, Case{"a0001", 100001, "ALPHA FIVE"},
                        Case{"100001", 100001, "ALPHA FIVE"}}) {
    const auto number = ParseNoradNumber(c.asked);
    ASSERT_TRUE(number.has_value()) << c.asked;
    auto s = FindElementSet(kCatalogue, *number);
    ASSERT_TRUE(s.ok()) << c.asked << ": " << s.error();
    EXPECT_EQ(s->norad, c.norad) << c.asked;
    EXPECT_EQ(s->name, c.name) << c.asked;
  }
}

TEST(ElementSet, NumbersAndTheirAlpha5Texts) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> number;
    const char* back;
  };
  for (const Case& c : {Case{"5", 5, "00005"}, Case{"99999", 99999, "99999"}, Case{"A0000", 100000, "A0000"},
                        Case{"H9999", 179999, "H9999"}, Case{"J0000", 180000, "J0000"},
                        Case{"P0123", 230123, "P0123"}, Case{"Z9999", 339999, "Z9999"},
                        Case{"I0001", std::nullopt, ""}, Case{"O0001", std::nullopt, ""},
                        Case{"A001", std::nullopt, ""}, Case{"340000", std::nullopt, ""}, Case{"", std::nullopt, ""},
                        Case{"12a", std::nullopt, ""}, Case{"-5", std::nullopt, ""}}) {
    EXPECT_EQ(ParseNoradNumber(c.text), c.number) << c.text;
    if (c.number) {
      EXPECT_EQ(NoradText(*c.number), c.back) << c.text;
    }
  }
}

TEST(ElementSet, OtherSatellitesBadLinesAreNotCheckedButTheChosenOnesAre) {
  // These pass although a satellite with a bad checksum sits between them in the catalogue, and
  // although the Alpha-5 second line ends in a blank.
  EXPECT_TRUE(FindElementSet(kCatalogue, 6251).ok());
  EXPECT_TRUE(FindElementSet(kCatalogue, 100001).ok());
  auto broken = FindElementSet(kCatalogue, 11111);
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error(), "line 7, column 69: checksum is 0, the line's columns 1-68 give 6");
}

TEST(ElementSet, AMissingSatelliteAndTheOnlySatellite) {
  auto missing = FindElementSet(kCatalogue, 99999);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "satellite 99999 is not in the element sets");

  auto only = OnlyElementSet(kVanguard1 + "\n" + kVanguard2 + "\n");
  ASSERT_TRUE(only.ok()) << only.error();
  EXPECT_EQ(only->norad, 5u);
  auto several = OnlyElementSet(kCatalogue);
  ASSERT_FALSE(several.ok());
  // The broken satellite is counted among the four even though its checksum is never checked.
  EXPECT_NE(several.error().find("4 satellites"), std::string::npos) << several.error();
  // A name line with no element lines does not make a satellite.
  EXPECT_FALSE(OnlyElementSet("just a name\n").ok());
}

// Puts text at a column (counted from 1) and, unless told not to, writes the
// checksum the edited line needs, so that the column check itself is reached.
std::string Edit(std::string line, int column, const std::string& text, bool fix_checksum = true) {
  // The column is counted from 1, hence the minus one; text.size() characters are overwritten,
  // keeping the length.
  line.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  // Index 68 is column 69, the checksum column; lines too short to hold it are left as they are.
  if (fix_checksum && line.size() >= 69) line[68] = static_cast<char>('0' + ElementLineChecksum(line));
  return line;
}

TEST(ElementSet, ABadLineNamesItsLineAndColumn) {
  struct Case {
    std::string line1, line2;
    const char* where;
  };
  const Case cases[] = {
      {Edit(kVanguard1, 69, "4", false), kVanguard2, "line 2, column 69: checksum is 4"},
      {kVanguard1, Edit(kVanguard2, 69, "0", false), "line 3, column 69: checksum is 0"},
      {kVanguard1, Edit(kVanguard2, 30, "x"), "line 3, column 30: expected a digit in the eccentricity"},
      {Edit(kVanguard1, 33, "x"), kVanguard2, "line 2, column 33: expected a blank"},
      {kVanguard1, kVanguard2.substr(0, 60), "line 3, column 61: the line ends after 60 columns"},
      {kVanguard1, kVanguard2 + " 0.0 1440.0 360.0", "line 3, column 70: text after column 69"},
      {kVanguard1, Edit(kVanguard2, 3, "00006"), "line 3, column 3: satellite number 00006 differs"},
      {Edit(kVanguard1, 25, "a"), kVanguard2, "line 2, column 25: expected a digit in the epoch's day"},
      {Edit(kVanguard1, 60, "*"), kVanguard2, "line 2, column 60: expected the sign of the drag term's exponent"},
      {Edit(kVanguard1, 20, "x"), kVanguard2, "line 2, column 20: expected a digit in the epoch's year"},
      {kVanguard1, Edit(kVanguard2, 9, "190.0000"), "line 3, column 9: the inclination lies outside 0 to 180"},
      {kVanguard1, Edit(kVanguard2, 53, " 0.00000000"), "line 3, column 53: the mean motion is not above 0"},
      {kVanguard1, Edit(kVanguard2, 1, "3"), "line 3, column 1: expected 2"},
      {kVanguard1, "", "line 3, column 1: the line ends after 0 columns"},
  };
  for (const Case& c : cases) {
    auto s = FindElementSet("0 VANGUARD 1\n" + c.line1 + "\n" + c.line2 + "\n", 5);
    ASSERT_FALSE(s.ok()) << c.where;
    // rfind with position 0 is 0 only when the error begins with c.where, so only the start of
    // each message is compared.
    EXPECT_EQ(s.error().rfind(c.where, 0), 0u) << s.error();
  }
}

TEST(ElementSet, ADeepSpaceSetIsRefusedNamingTheSatellite) {
  auto molniya = FindElementSet(
      "MOLNIYA 2-14\n"
      "1 08195U 75081A   06176.33215444  .00000099  00000-0  11873-3 0   813\n"
      "2 08195  64.1586 279.0717 6877146 264.7651  20.2257  2.00491383225656\n",
      8195);
  // Reading the set succeeds; the refusal comes only from Sgp4::Create.
  ASSERT_TRUE(molniya.ok()) << molniya.error();
  auto sgp4 = Sgp4::Create(molniya.value());
  ASSERT_FALSE(sgp4.ok());
  // The message gives the number in its five-column form, 08195, followed by the name in
  // parentheses.
  EXPECT_NE(sgp4.error().find("satellite 08195 (MOLNIYA 2-14)"), std::string::npos) << sgp4.error();
  EXPECT_NE(sgp4.error().find("deep-space orbits are not supported"), std::string::npos) << sgp4.error();
}

}  // namespace
}  // namespace norvala::orbit
