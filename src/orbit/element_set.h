#pragma once
// Two-line element sets as the public catalogues publish them: two lines of
// 69 columns, or three with a name line before them (a name line may start
// with "0 "), many satellites in one text.
//
// Only the chosen satellite's lines are checked (columns and checksums); the
// others are skipped unchecked, so that one damaged entry in a large
// catalogue does not stop the use of another satellite.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace norvala::orbit {

struct ElementSet {
  std::string name;  // empty without a name line
  std::uint32_t norad = 0;
  char classification = 'U';
  std::string international_designator;  // may be empty
  int epoch_year = 0;                    // four digits
  double epoch_day_of_year = 0;          // 1.0 is 1 January 00:00 UTC
  double epoch_days_since_j2000 = 0;     // UTC days since 2000-01-01 12:00 UTC
  double mean_motion_dot = 0;            // rev/day^2, as written (half the derivative)
  double mean_motion_ddot = 0;           // rev/day^3, as written (a sixth of the derivative)
  double bstar = 0;                      // 1 / earth radii
  int element_number = 0;
  double inclination_deg = 0;
  double raan_deg = 0;
  double eccentricity = 0;
  double arg_perigee_deg = 0;
  double mean_anomaly_deg = 0;
  double mean_motion_rev_per_day = 0;
  int revolution_number = 0;
  int first_line_number = 0;  // of line 1 in the text read, counted from 1
};

// A catalogue number as users write it: digits ("5", "00005"), or the
// Alpha-5 form of numbers from 100000 ("A0001" is 100001; I and O unused).
std::optional<std::uint32_t> ParseNoradNumber(std::string_view text);
// Five characters: digits below 100000, Alpha-5 above.
std::string NoradText(std::uint32_t norad);

// The "0"-"9" checksum of a line's first 68 columns: digits count as their
// value, a minus sign as 1.
int ElementLineChecksum(std::string_view line);

// Checks and reads one satellite's two lines; first_line_number is line 1's
// number in its text, used in the errors ("line 12, column 34: ...").
Result<ElementSet> ParseElementLines(std::string_view line1, std::string_view line2, int first_line_number = 1,
                                     std::string name = {});

// The satellite numbered norad in a text of element sets. Fails when it is
// not there ("satellite 00005 is not in the element sets") or its lines are
// bad.
Result<ElementSet> FindElementSet(std::string_view text, std::uint32_t norad);

// The one satellite of a text that holds exactly one. Fails on none or on
// several, naming how many.
Result<ElementSet> OnlyElementSet(std::string_view text);

}  // namespace norvala::orbit
