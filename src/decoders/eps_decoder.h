#pragma once
// The EPS housekeeping packet: 48 calibrated readings, two status words and
// the on-board clock.

#include <array>
#include <string>

#include "decoders/channel_table.h"
#include "decoders/field_rows.h"

namespace norvala {

namespace detail {
// value = gain * raw + offset, raw = ReadS16LE(24 + 2 * slot). A milliampere
// channel's factor gives amperes: its gain is 1000 * factor, formed before it
// meets raw.
constexpr FieldRow Calibrated(int slot, double factor, double offset) {
  const bool milliamps = ChannelTable[static_cast<std::size_t>(slot)].unit == "mA";
  return {slot, 24 + 2 * slot, FieldReader::S16LE, milliamps ? 1000.0 * factor : factor, offset};
}
}  // namespace detail

// 48 calibrated readings, then the two status words as read.
inline constexpr std::array<FieldRow, 50> EpsPacketLayout{{
    detail::Calibrated(1, 0.017661126672891, 0.01227675070028),  // "Bus Voltage"
    detail::Calibrated(2, 0.032056008206331, -0.063455363423293),  // "MPB >1119"
    detail::Calibrated(3, 0.001240978485204, -0.001670625667674),  // "MPB >1230"
    detail::Calibrated(4, 0.001239297508154, -0.0175576167334),  // "3V3 A out"
    detail::Calibrated(5, 0.000307740537275, -0.007227057683794),  // "3V3 A Curr"
    detail::Calibrated(6, 0.000305598820395, -0.003097088415096),  // "3V3 B Curr"
    detail::Calibrated(7, 0.001241455722774, -0.011397965741097),  // "5V out"
    detail::Calibrated(8, 0.000496864282324, -0.013722097125216),  // "5V A Curr"
    detail::Calibrated(9, 0.000484600162214, -0.011070410095182),  // "5V B Curr"
    detail::Calibrated(10, 0.003765257451056, -0.016382347458153),  // "12V out"
    detail::Calibrated(11, 0.00061703239377, -0.010855060016466),  // "12V A Curr"
    detail::Calibrated(12, 0.000619231089947, -0.028026264107733),  // "12V B Curr"
    detail::Calibrated(13, 0.031684456961804, 0.001022607522009),  // "SPB out"
    detail::Calibrated(14, 0.001175879850833, -0.000479332245659),  // "SPB A Curr"
    detail::Calibrated(15, 0.001173234471507, -0.000230876354737),  // "SPB B Curr"
    detail::Calibrated(16, 0.017686154075981, 0.003877355151542),  // "Batt A Volt"
    detail::Calibrated(17, 0.011643166228315, 0.001093081874496),  // "BP A FB Curr"
    detail::Calibrated(18, 0.006960825385507, -0.003603889505628),  // "BP A TB Curr"
    detail::Calibrated(19, 0.7139, -61.1111),  // "Batt A Temp"
    detail::Calibrated(20, 0.017645083640731, 0.013681971347675),  // "Batt B Volt"
    detail::Calibrated(21, 0.011459578990765, -0.011059187936168),  // "BP B FB Curr"
    detail::Calibrated(22, 0.006834502636068, 0.000068123352458),  // "BP B TB Curr"
    detail::Calibrated(23, 0.7139, -61.1111),  // "Batt B Temp"
    detail::Calibrated(24, 0.004385249106201, 0.002086632886648),  // "MPPT A Curr"
    detail::Calibrated(25, 0.004347280436541, -0.001437665087022),  // "MPPT B Curr"
    detail::Calibrated(26, 0.004260408770244, 0.00140923632143),  // "MPPT C Curr"
    detail::Calibrated(27, 0.001239849194801, -0.00125512344597),  // "ADCurr 5V"
    detail::Calibrated(28, 0.000046471814697, 0.00000384364818),  // "ADCurr Curr"
    detail::Calibrated(29, 0.001237470645652, 0.001784230632145),  // "COM 3V3"
    detail::Calibrated(30, 0.000061348145579, -0.000578278740385),  // "CAM 3V3 Curr"
    detail::Calibrated(31, 0.001239511252849, 0.000777555005378),  // "CDHS A 3V3"
    detail::Calibrated(32, 0.000061955527037, -0.000618979371252),  // "CDHS A Curr"
    detail::Calibrated(33, 0.001244129507935, 0.00004987280334),  // "CDHS B 3V3"
    detail::Calibrated(34, 0.000061638045431, -0.000501746101317),  // "CDHS B Curr"
    detail::Calibrated(35, 0.001239256782264, -0.000080020847497),  // "CDHS BSW 3"
    detail::Calibrated(36, 0.000061525391057, -0.000926672058646),  // "CDHS BSW C"
    detail::Calibrated(37, 0.001238232492997, 0.002153315593004),  // "COM 3V3"
    detail::Calibrated(38, 0.00008259719615, 0.000052142629031),  // "COM Curr"
    detail::Calibrated(39, 0.001239849194801, -0.002494972640338),  // "COM 5V"
    detail::Calibrated(40, 0.000166248207188, -0.001992755604798),  // "COM 5 Curr"
    detail::Calibrated(41, 0.001235632561973, 0.016376929117088),  // "PL 3V3"
    detail::Calibrated(42, 0.000022159851262, -0.000377994847878),  // "PL 3V3 Curr"
    detail::Calibrated(43, 0.001239849194801, -0.00125512344597),  // "PL 5V"
    detail::Calibrated(44, 0.000081666238202, -0.000244038892911),  // "PL 5V Curr"
    detail::Calibrated(45, 0.000140486079184, -0.004367297465347),  // "PL 12V Curr"
    detail::Calibrated(46, 0.000061035, 0),  // "Coil A Curr"
    detail::Calibrated(47, 0.000061035, 0),  // "Coil B Curr"
    detail::Calibrated(48, 0.000061035, 0),  // "Coil C Curr"
    {49, 134, FieldReader::U16LE},  // "XA Reg Batt"
    {50, 136, FieldReader::U16LE},  // "XA CTLS"
}};

// The on-board clock: six bytes from 138 on (seconds, minutes, hours, day,
// month, year - 2000), shown as "2014/01/02 03:04:05". Each field of the
// text, in text order: the character before it (none for the first), its
// byte, what is added to the byte, and the least number of digits.
struct ClockField {
  char before;
  int position;
  int add;
  int digits;
};
inline constexpr std::array<ClockField, 6> EpsClockLayout{{
    {'\0', 143, 2000, 1}, {'/', 142, 0, 2}, {'/', 141, 0, 2}, {' ', 140, 0, 2}, {':', 139, 0, 2}, {':', 138, 0, 2},
}};

// The clock's text from the frame, in place of what `text` held.
void WriteEpsClockText(const FrameBuffer& fb, std::string& text);
std::string EpsClockText(const FrameBuffer& fb);

void DecodeEpsPacket(PacketContext& ctx);

}  // namespace norvala
