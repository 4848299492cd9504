#include "decoders/eps_decoder.h"

#include <cstdio>

namespace norvala {

namespace {

// "00" pattern: at least two decimal digits.
void AppendTwoDigits(std::string& out, unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02u", v);
  out += buf;
}

}  // namespace

void DecodeEpsPacket(PacketContext& ctx) {
  EpsRecord* rec = ctx.stores.AppendEps(ctx.timeText);
  if (rec == nullptr) return;

  // year/month/day hours:minutes:seconds from the six clock bytes.
  const auto& fb = ctx.frame;
  const auto byte = [&](int offset) { return static_cast<unsigned>(*fb.At(kEpsClockSeconds + offset)); };
  std::string obc = std::to_string(2000 + byte(5));
  obc += '/';
  AppendTwoDigits(obc, byte(4));
  obc += '/';
  AppendTwoDigits(obc, byte(3));
  obc += ' ';
  AppendTwoDigits(obc, byte(2));
  obc += ':';
  AppendTwoDigits(obc, byte(1));
  obc += ':';
  AppendTwoDigits(obc, byte(0));
  rec->ObcTime = std::move(obc);

  for (const auto& cal : EpsCalibrationTable) {
    if (const auto raw = ReadS16LE(fb, cal.Position())) {
      rec->Slot(cal.slot) = cal.Gain() * static_cast<double>(*raw) + cal.offset;
    }
  }
  StoreIf(rec->Slot(49), ReadU16LE(fb, kEpsSlot49Position));
  StoreIf(rec->Slot(50), ReadU16LE(fb, kEpsSlot50Position));
}

}  // namespace norvala
