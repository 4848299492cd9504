#pragma once
// The names and texts every export shares: channel and sun value names, record
// kind names, the channel table, and numbers and strings as the CSV, JSON
// Lines, InfluxDB and alarm lines write them.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "decoders/channel_table.h"

namespace norvala {

// A channel's export name, UTF-8: its panel, caption and unit in brackets
// ("Gyro 0 x axis [°/s]"); where the table holds that name more than once,
// each gets " (ch N)" after it. Empty for channel 0.
const std::string& ChannelExportName(int channel);
// The i-th (0..23) ADCS sun value's export name, "Sun 1" to "Sun 24".
const std::string& SunExportName(int i);
std::string_view RecordKindName(RecordKind kind);  // "eps", "com", "cdhs", "adcs"

// The channel table as text: number, name, unit, kind, panel and field (the
// name's ValueIdentifier), tab-separated.
void WriteChannelTable(std::ostream& out);

// The shortest text that reads back as exactly v ("" for NaN or infinity).
void AppendNumber(std::string& out, double v);

// A UTF-8 text as a JSON string, quotes included, as the JSON Lines have
// always been written: \b \t \n \f \r \" and \\ by name, the other control
// bytes as \u00XX with upper-case digits, every other byte as it is.
std::string JsonString(std::string_view text);

// A whole number in decimal digits.
void AppendUnsigned(std::string& out, std::uint64_t v);

// Numbers as in the CSV files, "null" for NaN or infinity.
void AppendJsonNumber(std::string& out, double v);

}  // namespace norvala
