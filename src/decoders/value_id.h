#pragma once
// A value's identifier: its name as a word that programs and protocols take
// as a key (MQTT topics, Kaitai Struct instance names, the `field` column of
// --channels).

#include <string>
#include <string_view>

namespace norvala {

// Lower-case; each run of bytes other than a-z and 0-9 becomes one `_`; no
// `_` at either end. "SPB / MPPT Bus Voltage [V]" gives
// "spb_mppt_bus_voltage_v". Bytes of a UTF-8 character other than ASCII
// count as other bytes ("°/s" gives "s"). A name of other bytes alone gives "".
std::string ValueIdentifier(std::string_view name);

}  // namespace norvala
