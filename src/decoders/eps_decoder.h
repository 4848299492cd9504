#pragma once
// The EPS housekeeping packet: 48 calibrated readings, two status words and
// the on-board clock.

#include <array>

#include "decoders/packet_context.h"

namespace norvala {

// One calibrated slot: value = gain * raw + offset, raw = ReadS16LE(24 + 2 * slot).
// For milliampere slots the gain is 1000 * factor, formed before it meets raw.
struct EpsCalibration {
  int slot;
  double factor;
  double offset;
  bool milliamps;

  constexpr int Position() const { return 24 + 2 * slot; }
  constexpr double Gain() const { return milliamps ? 1000.0 * factor : factor; }
};

inline constexpr std::array<EpsCalibration, 48> EpsCalibrationTable{{
    {1, 0.017661126672891, 0.01227675070028, false},  // "Bus Voltage"
    {2, 0.032056008206331, -0.063455363423293, false},  // "MPB >1119"
    {3, 0.001240978485204, -0.001670625667674, false},  // "MPB >1230"
    {4, 0.001239297508154, -0.0175576167334, false},  // "3V3 A out"
    {5, 0.000307740537275, -0.007227057683794, true},  // "3V3 A Curr"
    {6, 0.000305598820395, -0.003097088415096, true},  // "3V3 B Curr"
    {7, 0.001241455722774, -0.011397965741097, false},  // "5V out"
    {8, 0.000496864282324, -0.013722097125216, true},  // "5V A Curr"
    {9, 0.000484600162214, -0.011070410095182, true},  // "5V B Curr"
    {10, 0.003765257451056, -0.016382347458153, false},  // "12V out"
    {11, 0.00061703239377, -0.010855060016466, true},  // "12V A Curr"
    {12, 0.000619231089947, -0.028026264107733, true},  // "12V B Curr"
    {13, 0.031684456961804, 0.001022607522009, false},  // "SPB out"
    {14, 0.001175879850833, -0.000479332245659, true},  // "SPB A Curr"
    {15, 0.001173234471507, -0.000230876354737, true},  // "SPB B Curr"
    {16, 0.017686154075981, 0.003877355151542, false},  // "Batt A Volt"
    {17, 0.011643166228315, 0.001093081874496, true},  // "BP A FB Curr"
    {18, 0.006960825385507, -0.003603889505628, true},  // "BP A TB Curr"
    {19, 0.7139, -61.1111, false},  // "Batt A Temp"
    {20, 0.017645083640731, 0.013681971347675, false},  // "Batt B Volt"
    {21, 0.011459578990765, -0.011059187936168, true},  // "BP B FB Curr"
    {22, 0.006834502636068, 0.000068123352458, true},  // "BP B TB Curr"
    {23, 0.7139, -61.1111, false},  // "Batt B Temp"
    {24, 0.004385249106201, 0.002086632886648, true},  // "MPPT A Curr"
    {25, 0.004347280436541, -0.001437665087022, true},  // "MPPT B Curr"
    {26, 0.004260408770244, 0.00140923632143, true},  // "MPPT C Curr"
    {27, 0.001239849194801, -0.00125512344597, false},  // "ADCurr 5V"
    {28, 0.000046471814697, 0.00000384364818, true},  // "ADCurr Curr"
    {29, 0.001237470645652, 0.001784230632145, false},  // "COM 3V3"
    {30, 0.000061348145579, -0.000578278740385, true},  // "CAM 3V3 Curr"
    {31, 0.001239511252849, 0.000777555005378, false},  // "CDHS A 3V3"
    {32, 0.000061955527037, -0.000618979371252, true},  // "CDHS A Curr"
    {33, 0.001244129507935, 0.00004987280334, false},  // "CDHS B 3V3"
    {34, 0.000061638045431, -0.000501746101317, true},  // "CDHS B Curr"
    {35, 0.001239256782264, -0.000080020847497, false},  // "CDHS BSW 3"
    {36, 0.000061525391057, -0.000926672058646, true},  // "CDHS BSW C"
    {37, 0.001238232492997, 0.002153315593004, false},  // "COM 3V3"
    {38, 0.00008259719615, 0.000052142629031, true},  // "COM Curr"
    {39, 0.001239849194801, -0.002494972640338, false},  // "COM 5V"
    {40, 0.000166248207188, -0.001992755604798, true},  // "COM 5 Curr"
    {41, 0.001235632561973, 0.016376929117088, false},  // "PL 3V3"
    {42, 0.000022159851262, -0.000377994847878, true},  // "PL 3V3 Curr"
    {43, 0.001239849194801, -0.00125512344597, false},  // "PL 5V"
    {44, 0.000081666238202, -0.000244038892911, true},  // "PL 5V Curr"
    {45, 0.000140486079184, -0.004367297465347, true},  // "PL 12V Curr"
    {46, 0.000061035, 0, true},  // "Coil A Curr"
    {47, 0.000061035, 0, true},  // "Coil B Curr"
    {48, 0.000061035, 0, true},  // "Coil C Curr"
}};

// Uncalibrated 16-bit words and the clock bytes.
inline constexpr int kEpsSlot49Position = 134;
inline constexpr int kEpsSlot50Position = 136;
inline constexpr int kEpsClockSeconds = 138;  // then minutes, hours, day, month, year - 2000

void DecodeEpsPacket(PacketContext& ctx);

}  // namespace norvala
