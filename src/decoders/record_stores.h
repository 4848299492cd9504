#pragma once
// Four fixed stores of 500 housekeeping records each, and the batch counters.
// Records are numbered from 1; a record number outside 1..500 is refused.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "decoders/channel_table.h"

namespace norvala {

inline constexpr int RecordCapacity = 500;

struct EpsRecord {
  std::string UtcText;
  std::string ObcTime;
  std::array<double, 51> Values{};  // slot k at index k; slot 0 is never written
  double& Slot(int channel) { return Values[static_cast<std::size_t>(channel)]; }
  double Slot(int channel) const { return Values[static_cast<std::size_t>(channel)]; }
};

struct ComRecord {
  std::string UtcText;
  std::array<double, 8> Values{};  // slots 51..58
  double& Slot(int channel) { return Values[static_cast<std::size_t>(channel - kComFirst)]; }
  double Slot(int channel) const { return Values[static_cast<std::size_t>(channel - kComFirst)]; }
};

struct CdhsRecord {
  std::string UtcText;
  std::array<std::uint32_t, 19> Values{};  // slots 59..77
  std::uint32_t& Slot(int channel) { return Values[static_cast<std::size_t>(channel - kCdhsFirst)]; }
  std::uint32_t Slot(int channel) const { return Values[static_cast<std::size_t>(channel - kCdhsFirst)]; }
};

struct AdcsRecord {
  std::string UtcText;
  std::array<double, 24> Sun{};    // slots 99..122
  std::array<double, 21> Values{};  // slots 78..98
  double& Slot(int slot) {
    return slot >= kSunFirst ? Sun[static_cast<std::size_t>(slot - kSunFirst)]
                             : Values[static_cast<std::size_t>(slot - kAdcsFirst)];
  }
  double Slot(int slot) const {
    return slot >= kSunFirst ? Sun[static_cast<std::size_t>(slot - kSunFirst)]
                             : Values[static_cast<std::size_t>(slot - kAdcsFirst)];
  }
};

class RecordStores {
 public:
  RecordStores();

  // Counts the packet; hands out record n when n <= 500, stamped with timeText.
  EpsRecord* AppendEps(const std::string& timeText);
  ComRecord* AppendCom(const std::string& timeText);
  CdhsRecord* AppendCdhs(const std::string& timeText);
  AdcsRecord* AppendAdcs(const std::string& timeText);

  // Record r of a kind, or nullptr when r lies outside 1..500.
  const EpsRecord* Eps(std::int64_t r) const;
  const ComRecord* Com(std::int64_t r) const;
  const CdhsRecord* Cdhs(std::int64_t r) const;
  const AdcsRecord* Adcs(std::int64_t r) const;

  std::int64_t Count(RecordKind kind) const;
  // Records 1..min(count, 500) are the batch's.
  std::int64_t StoredCount(RecordKind kind) const;

  // A channel's value in record r of its kind (CDHS widened to double), or
  // nothing for channel 0 or a refused record number.
  std::optional<double> ChannelValue(int channel, std::int64_t r) const;
  // The UtcText of record r of a kind, or nullptr when refused.
  const std::string* UtcText(RecordKind kind, std::int64_t r) const;

  // Counters to 0 and every value and sun value to 0; texts stay. Ends the
  // rolling window.
  void Reset();
  // A live session keeps the newest 500 records of each kind, record 1 the
  // oldest of them; a log keeps its first 500.
  void SetRolling(bool rolling) { rolling_ = rolling; }
  bool Rolling() const { return rolling_; }

  // For readers of every record: a record past the 500th is decoded into a
  // spare of its kind, cleared for each, instead of being refused. The
  // stores still keep only the first 500.
  void DecodePastCapacity(bool on) { pastCapacity_ = on; }
  // The record the last append of a kind handed out (stored or the spare),
  // or nullptr when it was refused or none was appended.
  const EpsRecord* LatestEps() const;
  const ComRecord* LatestCom() const;
  const CdhsRecord* LatestCdhs() const;
  const AdcsRecord* LatestAdcs() const;

  // Everything as a new store has it (texts and the selector maximum too),
  // keeping its memory.
  void ResetToStart();

  std::int64_t EpsCount = 0;
  std::int64_t ComCount = 0;
  std::int64_t CdhsCount = 0;
  std::int64_t AdcsCount = 0;
  std::int64_t CamCount = 0;

  // Maximum of the ADCS record selector: set by every ADCS packet, untouched by Reset.
  std::optional<std::int64_t> AdcsSelectorMax;

 // How far into each store records were handed out (EPS, COM, CDHS, ADCS):
  // the rest still hold what a new store holds.
  struct HandedOut {
    std::int64_t sinceReset = 0;
    std::int64_t sinceStart = 0;
  };

 private:
  std::array<HandedOut, 4> handedOut_{};
  // Each store is reserved for 500 records (never moved) but a record is
  // made only when first handed out: the rest read as a new record does,
  // and a run that decodes few packets never touches the memory.
  struct Arrays {
    std::vector<EpsRecord> eps;
    std::vector<ComRecord> com;
    std::vector<CdhsRecord> cdhs;
    std::vector<AdcsRecord> adcs;
    EpsRecord spareEps;
    ComRecord spareCom;
    CdhsRecord spareCdhs;
    AdcsRecord spareAdcs;
  };
  std::unique_ptr<Arrays> arrays_;
  bool rolling_ = false;
  bool pastCapacity_ = false;
};

}  // namespace norvala
