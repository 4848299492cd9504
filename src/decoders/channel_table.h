/*
 * Describes each of the 99 housekeeping channels in one constant table indexed by channel number:
 * the text of its selector and panel, the record it belongs to, which packet decoders write its
 * slot, how its value box formats the value and whether its unit label and controls can be seen.
 * Slots are grouped by record kind in fixed number ranges, given below and again by KindOfChannel,
 * and the ADCS record carries 24 sun sensor slots past the table. Window rules, value box
 * formatting and the ADCS layouts all read these numbers, so table rows, ranges and layouts must
 * move together.
 */
#pragma once
// The 99 housekeeping channels. A channel number indexes the selector, the
// value box, the unit label and the record slot at once.

#include <array>
#include <cstdint>
#include <string_view>

namespace norvala {

// Which record a channel's value is stored in; in the table the kinds run in blocks, Eps 0 to 50,
// Com 51 to 58, Cdhs 59 to 77 and Adcs 78 to 98, the same split KindOfChannel makes from the
// number.
enum class RecordKind : std::uint8_t { Eps, Com, Cdhs, Adcs };

// How a value box shows a record value.
enum class BoxFormat : std::uint8_t { None, Fixed2, Bits8, Whole, Plain };

// Whether the channel's unit label exists and can be seen.
enum class UnitLabel : std::uint8_t { Shown, Hidden, Absent };

// The packet kinds whose decoders store into a channel's slot (bit set).
namespace Packet {
// Each kind is its own bit so a channel's writtenBy can name several; test with &. Only channel 0
// has none set.
inline constexpr std::uint8_t kEps = 1;
// Set, beside kCom, only on channels 51, 52 and 55.
inline constexpr std::uint8_t kComInEps = 2;
// Set on all eight COM slots, 51 to 58.
inline constexpr std::uint8_t kCom = 4;
// Set on every CDHS slot, 59 to 77, the hidden 66 and 67 included.
inline constexpr std::uint8_t kCdhs = 8;
// The ADCS A layout writes slots 80 to 98 and the sun slots, so channels 78 and 79 carry only
// kAdcsB.
inline constexpr std::uint8_t kAdcsA = 16;
// The B layout writes every slot from 78 to 98 and the sun slots.
inline constexpr std::uint8_t kAdcsB = 32;
inline constexpr std::uint8_t kCom2 = 64;  // stamps a COM record, writes no slot
}  // namespace Packet

// One row per channel; its number is also its position in ChannelTable, which ChartFrameCaption
// relies on when it indexes the table directly.
struct Channel {
  // Runs 0 to 98 in table order, without gaps.
  int number;
  // Captions repeat (29 and 37 are both "COM 3V3", 52 and 66 "Power fwd", the axis rows "x axis"
  // and so on), so only the number identifies a channel.
  std::string_view caption;  // single-byte (Latin-1) text
  // Units are single-byte text like the captions; the gyro rows 80 to 91 hold a non-ASCII byte
  // before "/s". Channels 66 and 67 carry "C" though their label is Hidden, and ChartFrameCaption
  // still appends it, as it leaves out only an empty unit or an Absent label.
  std::string_view unit;     // empty: no unit
  // Exactly the rows with hidden set (0, 66 and 67) have an empty frame.
  std::string_view frame;    // caption of the panel; empty for channels placed out of sight
  // Agrees with KindOfChannel(number) on every row.
  RecordKind kind;
  // Packet bits; 0 on channel 0, so no decoder writes the TIME slot.
  std::uint8_t writtenBy;
  // None only on channel 0, whose box FormatBox leaves without text; Bits8 only on 49 and 50,
  // Fixed2 on 1 to 48, 52 and 53, Whole on 51 and 54 to 77, Plain on 78 to 98.
  BoxFormat box;
  // Absent only on channel 98; Hidden on 0, 49, 50, 66 and 67; Shown on the rest, even where the
  // unit is empty.
  UnitLabel unitLabel;
  // True only for channels 0, 66 and 67.
  bool hidden;  // selector, box and unit label lie outside the visible window
};

// Counts the table's slots 0 to 98; the sun slots 99 to 122 lie past it, so ChartFrameCaption
// returns an empty caption for them.
inline constexpr int kChannelCount = 99;

// Rows follow channel number, grouped by record kind; in the ADCS block 78 and 79 are
// temperatures, 80 to 91 four gyros of three axes, 92 to 97 two magnetometers, and 98 the time
// both ADCS layouts read big-endian at byte 26.
inline constexpr std::array<Channel, kChannelCount> ChannelTable{{
    {0, "TIME", "", "", RecordKind::Eps, 0, BoxFormat::None, UnitLabel::Hidden, true},
    {1, "Bus Voltage", "V", "SPB / MPPT", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {2, "MPB >1119", "V", "SPB / MPPT", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {3, "MPB >1230", "V", "SPB / MPPT", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {4, "3V3 A out", "V", "Power", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {5, "3V3 A Curr", "mA", "Power", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {6, "3V3 B Curr", "mA", "Power", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {7, "5V out", "V", "Power", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {8, "5V A Curr", "mA", "Power", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {9, "5V B Curr", "mA", "Power", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {10, "12V out", "V", "Power", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {11, "12V A Curr", "mA", "Power", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {12, "12V B Curr", "mA", "Power", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {13, "SPB out", "V", "SPB / MPPT", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {14, "SPB A Curr", "mA", "SPB / MPPT", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {15, "SPB B Curr", "mA", "SPB / MPPT", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {16, "Batt A Volt", "V", "Power", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {17, "BP A FB Curr", "mA", "Power", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {18, "BP A TB Curr", "mA", "Power", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {19, "Batt A Temp", "C", "Power", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {20, "Batt B Volt", "V", "Power", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {21, "BP B FB Curr", "mA", "Power", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {22, "BP B TB Curr", "mA", "Power", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {23, "Batt B Temp", "C", "Power", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {24, "MPPT A Curr", "mA", "SPB / MPPT", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {25, "MPPT B Curr", "mA", "SPB / MPPT", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {26, "MPPT C Curr", "mA", "SPB / MPPT", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {27, "ADCurr 5V", "V", "EPS ", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {28, "ADCurr Curr", "mA", "EPS ", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {29, "COM 3V3", "V", "EPS ", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {30, "CAM 3V3 Curr", "mA", "EPS ", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {31, "CDHS A 3V3", "V", "EPS ", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {32, "CDHS A Curr", "mA", "EPS ", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {33, "CDHS B 3V3", "V", "EPS ", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {34, "CDHS B Curr", "mA", "EPS ", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {35, "CDHS BSW 3", "V", "EPS ", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {36, "CDHS BSW C", "mA", "EPS ", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {37, "COM 3V3", "V", "EPS ", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {38, "COM Curr", "mA", "EPS ", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {39, "COM 5V", "V", "EPS ", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {40, "COM 5 Curr", "mA", "EPS ", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {41, "PL 3V3", "V", "EPS ", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {42, "PL 3V3 Curr", "mA", "EPS ", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {43, "PL 5V", "V", "EPS ", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {44, "PL 5V Curr", "mA", "EPS ", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {45, "PL 12V Curr", "mA", "EPS ", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {46, "Coil A Curr", "mA", "SPB / MPPT", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {47, "Coil B Curr", "mA", "SPB / MPPT", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {48, "Coil C Curr", "mA", "SPB / MPPT", RecordKind::Eps, Packet::kEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {49, "XA Reg Batt", "", "SPB / MPPT", RecordKind::Eps, Packet::kEps, BoxFormat::Bits8, UnitLabel::Hidden, false},
    {50, "XA CTLS", "", "SPB / MPPT", RecordKind::Eps, Packet::kEps, BoxFormat::Bits8, UnitLabel::Hidden, false},
    {51, "Bootcount", "", "COM HK", RecordKind::Com, Packet::kCom | Packet::kComInEps, BoxFormat::Whole, UnitLabel::Shown, false},
    {52, "Power fwd", "mW", "COM HK", RecordKind::Com, Packet::kCom | Packet::kComInEps, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {53, "Power refl", "mW", "COM HK", RecordKind::Com, Packet::kCom, BoxFormat::Fixed2, UnitLabel::Shown, false},
    {54, "RSSI", "", "COM HK", RecordKind::Com, Packet::kCom, BoxFormat::Whole, UnitLabel::Shown, false},
    {55, "COM Temp", "C", "COM HK", RecordKind::Com, Packet::kCom | Packet::kComInEps, BoxFormat::Whole, UnitLabel::Shown, false},
    {56, "Pkts to GS", "", "COM HK", RecordKind::Com, Packet::kCom, BoxFormat::Whole, UnitLabel::Shown, false},
    {57, "Pkts from GS", "", "COM HK", RecordKind::Com, Packet::kCom, BoxFormat::Whole, UnitLabel::Shown, false},
    {58, "Pkts dropped", "", "COM HK", RecordKind::Com, Packet::kCom, BoxFormat::Whole, UnitLabel::Shown, false},
    {59, "Timestamp", "", "CDHS HK", RecordKind::Cdhs, Packet::kCdhs, BoxFormat::Whole, UnitLabel::Shown, false},
    {60, "Firmware Version", "", "CDHS HK", RecordKind::Cdhs, Packet::kCdhs, BoxFormat::Whole, UnitLabel::Shown, false},
    {61, "Number of resets", "", "CDHS HK", RecordKind::Cdhs, Packet::kCdhs, BoxFormat::Whole, UnitLabel::Shown, false},
    {62, "Number of errors", "", "CDHS HK", RecordKind::Cdhs, Packet::kCdhs, BoxFormat::Whole, UnitLabel::Shown, false},
    {63, "Heap free", "", "CDHS HK", RecordKind::Cdhs, Packet::kCdhs, BoxFormat::Whole, UnitLabel::Shown, false},
    {64, "Number of commands handled", "", "CDHS HK", RecordKind::Cdhs, Packet::kCdhs, BoxFormat::Whole, UnitLabel::Shown, false},
    {65, "Number of internal comm packets received", "", "CDHS HK", RecordKind::Cdhs, Packet::kCdhs, BoxFormat::Whole, UnitLabel::Shown, false},
    {66, "Power fwd", "C", "", RecordKind::Cdhs, Packet::kCdhs, BoxFormat::Whole, UnitLabel::Hidden, true},
    {67, "Ext RTC Temp", "C", "", RecordKind::Cdhs, Packet::kCdhs, BoxFormat::Whole, UnitLabel::Hidden, true},
    {68, "Number of successful transactions on SPI1", "", "CDHS HK", RecordKind::Cdhs, Packet::kCdhs, BoxFormat::Whole, UnitLabel::Shown, false},
    {69, "Number of successful transactions on SPI2", "", "CDHS HK", RecordKind::Cdhs, Packet::kCdhs, BoxFormat::Whole, UnitLabel::Shown, false},
    {70, "Number of successful transactions on SPI3", "", "CDHS HK", RecordKind::Cdhs, Packet::kCdhs, BoxFormat::Whole, UnitLabel::Shown, false},
    {71, "Number of failed transactions on SPI1", "", "CDHS HK", RecordKind::Cdhs, Packet::kCdhs, BoxFormat::Whole, UnitLabel::Shown, false},
    {72, "Number of failed transactions on SPI2", "", "CDHS HK", RecordKind::Cdhs, Packet::kCdhs, BoxFormat::Whole, UnitLabel::Shown, false},
    {73, "Number of failed transactions on SPI3", "", "CDHS HK", RecordKind::Cdhs, Packet::kCdhs, BoxFormat::Whole, UnitLabel::Shown, false},
    {74, "Number of successful transactions on I2C1", "", "CDHS HK", RecordKind::Cdhs, Packet::kCdhs, BoxFormat::Whole, UnitLabel::Shown, false},
    {75, "Number of successful transactions on I2C2", "", "CDHS HK", RecordKind::Cdhs, Packet::kCdhs, BoxFormat::Whole, UnitLabel::Shown, false},
    {76, "Number of failed transactions on I2C1", "", "CDHS HK", RecordKind::Cdhs, Packet::kCdhs, BoxFormat::Whole, UnitLabel::Shown, false},
    {77, "Number of failed transactions on I2C2", "", "CDHS HK", RecordKind::Cdhs, Packet::kCdhs, BoxFormat::Whole, UnitLabel::Shown, false},
    {78, "Temp #1", "", "ADCS Temps", RecordKind::Adcs, Packet::kAdcsB, BoxFormat::Plain, UnitLabel::Shown, false},
    {79, "Temp #2", "", "ADCS Temps", RecordKind::Adcs, Packet::kAdcsB, BoxFormat::Plain, UnitLabel::Shown, false},
    {80, "x axis", "\xB0/s", "Gyro 0", RecordKind::Adcs, Packet::kAdcsA | Packet::kAdcsB, BoxFormat::Plain, UnitLabel::Shown, false},
    {81, "y axis", "\xB0/s", "Gyro 0", RecordKind::Adcs, Packet::kAdcsA | Packet::kAdcsB, BoxFormat::Plain, UnitLabel::Shown, false},
    {82, "z axis", "\xB0/s", "Gyro 0", RecordKind::Adcs, Packet::kAdcsA | Packet::kAdcsB, BoxFormat::Plain, UnitLabel::Shown, false},
    {83, "x axis", "\xB0/s", "Gyro 1", RecordKind::Adcs, Packet::kAdcsA | Packet::kAdcsB, BoxFormat::Plain, UnitLabel::Shown, false},
    {84, "y axis", "\xB0/s", "Gyro 1", RecordKind::Adcs, Packet::kAdcsA | Packet::kAdcsB, BoxFormat::Plain, UnitLabel::Shown, false},
    {85, "z axis", "\xB0/s", "Gyro 1", RecordKind::Adcs, Packet::kAdcsA | Packet::kAdcsB, BoxFormat::Plain, UnitLabel::Shown, false},
    {86, "x axis", "\xB0/s", "Gyro 2", RecordKind::Adcs, Packet::kAdcsA | Packet::kAdcsB, BoxFormat::Plain, UnitLabel::Shown, false},
    {87, "y axis", "\xB0/s", "Gyro 2", RecordKind::Adcs, Packet::kAdcsA | Packet::kAdcsB, BoxFormat::Plain, UnitLabel::Shown, false},
    {88, "z axis", "\xB0/s", "Gyro 2", RecordKind::Adcs, Packet::kAdcsA | Packet::kAdcsB, BoxFormat::Plain, UnitLabel::Shown, false},
    {89, "x axis", "\xB0/s", "Gyro 3", RecordKind::Adcs, Packet::kAdcsA | Packet::kAdcsB, BoxFormat::Plain, UnitLabel::Shown, false},
    {90, "y axis", "\xB0/s", "Gyro 3", RecordKind::Adcs, Packet::kAdcsA | Packet::kAdcsB, BoxFormat::Plain, UnitLabel::Shown, false},
    {91, "z axis", "\xB0/s", "Gyro 3", RecordKind::Adcs, Packet::kAdcsA | Packet::kAdcsB, BoxFormat::Plain, UnitLabel::Shown, false},
    {92, "x axis", "", "Magn 0", RecordKind::Adcs, Packet::kAdcsA | Packet::kAdcsB, BoxFormat::Plain, UnitLabel::Shown, false},
    {93, "y axis", "", "Magn 0", RecordKind::Adcs, Packet::kAdcsA | Packet::kAdcsB, BoxFormat::Plain, UnitLabel::Shown, false},
    {94, "z axis", "", "Magn 0", RecordKind::Adcs, Packet::kAdcsA | Packet::kAdcsB, BoxFormat::Plain, UnitLabel::Shown, false},
    {95, "x axis", "", "Magn 1", RecordKind::Adcs, Packet::kAdcsA | Packet::kAdcsB, BoxFormat::Plain, UnitLabel::Shown, false},
    {96, "y axis", "", "Magn 1", RecordKind::Adcs, Packet::kAdcsA | Packet::kAdcsB, BoxFormat::Plain, UnitLabel::Shown, false},
    {97, "z axis", "", "Magn 1", RecordKind::Adcs, Packet::kAdcsA | Packet::kAdcsB, BoxFormat::Plain, UnitLabel::Shown, false},
    {98, "Time", "", "ADCS Temps", RecordKind::Adcs, Packet::kAdcsA | Packet::kAdcsB, BoxFormat::Plain, UnitLabel::Absent, false},
}};

// Record kind by channel number alone.
constexpr RecordKind KindOfChannel(int channel) {
  // The ranges are fixed by number rather than read from the table, so a row's kind and these
  // thresholds must change together; negative numbers fall to Eps.
  if (channel <= 50) return RecordKind::Eps;
  if (channel <= 58) return RecordKind::Com;
  if (channel <= 77) return RecordKind::Cdhs;
  // Numbers past 98, the sun sensor slots 99 to 122 among them, count as ADCS, the record that
  // holds them.
  return RecordKind::Adcs;
}

// First and last slot of each record kind.
inline constexpr int kEpsFirst = 0, kEpsLast = 50;
// Eight COM slots, 51 to 58; the EPS range 0 to 50 above includes the TIME slot 0.
inline constexpr int kComFirst = 51, kComLast = 58;
// Nineteen CDHS slots, including the hidden 66 and 67.
inline constexpr int kCdhsFirst = 59, kCdhsLast = 77;
// The ADCS record's named slots end at 98, the time that both ADCS layouts write as kAdcsLast; its
// sun sensor slots follow from 99.
inline constexpr int kAdcsFirst = 78, kAdcsLast = 98;
// A new batch or a reset empties the value boxes 1 to 97; box 98, the ADCS
// temperatures' time, keeps its text until the next ADCS record.
inline constexpr int kLastClearedBox = 97;
// Slots past the channels: the ADCS record's 24 sun sensors.
inline constexpr int kSunFirst = 99, kSunLast = 122;

}  // namespace norvala
