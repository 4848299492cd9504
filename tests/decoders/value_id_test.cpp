/*
 * Tests that ValueIdentifier turns a display name into an identifier.
 */
#include <gtest/gtest.h>

#include "decoders/value_id.h"

namespace norvala {
namespace {

// Each run of bytes other than ASCII letters and digits becomes one underscore, runs at either end
// are dropped, and letters are lowered. Every UTF-8 or Latin-1 byte counts as such a byte, and a
// name with none left becomes empty.
TEST(ValueIdentifier, NamesBecomeLowerCaseWordsJoinedByOneUnderscore) {
  struct Case {
    const char* name;
    const char* id;
  };
  const Case cases[] = {
      {"SPB / MPPT Bus Voltage [V]", "spb_mppt_bus_voltage_v"},
      {"EPS COM 3V3 [V] (ch 29)", "eps_com_3v3_v_ch_29"},
      {"Gyro 0 x axis [\u00b0/s]", "gyro_0_x_axis_s"},  // UTF-8 bytes of the degree sign join the run
      {"Power MPB >1119 [V]", "power_mpb_1119_v"},
      {"ADCS Temps Temp #1", "adcs_temps_temp_1"},
      {"Sun 24", "sun_24"},
      {"frame id", "frame_id"},
      {"cmd", "cmd"},
      {"  __leading and trailing__ !", "leading_and_trailing"},
      {"already_an_id", "already_an_id"},
      {"a__b--c", "a_b_c"},
      {"\xD6lf\xE9 9", "lf_9"},  // Latin-1 bytes are other bytes too
      {"A-Z0-9", "a_z0_9"},
      {"[]/ \u00b0", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ValueIdentifier(c.name), c.id) << c.name;
}

}  // namespace
}  // namespace norvala
