/*
 * Keeps one vector of at most 500 records for each record kind, along with a running count of the
 * packets appended for that kind. Append hands out record n = count while n ≤ 500. Past that
 * point, a rolling store overwrites index (count − 1) mod 500; a store that decodes past capacity
 * reuses one spare per kind; otherwise Append returns nullptr. Latest and At map a count or a
 * record number back to those same indexes, so record 1 of a rolling window is the oldest one
 * kept. HandedOut tracks how far each vector has been filled, so Reset and ResetToStart clear only
 * those entries.
 */
#include "decoders/record_stores.h"

#include <algorithm>

namespace norvala {

namespace {

constexpr std::size_t N = RecordCapacity;

// What every record not yet handed out holds.
template <typename Record>
const Record& Blank() {
  // Stands in for numbers beyond the entries made so far, so such reads see zero values and empty
  // texts.
  static const Record blank{};
  return blank;
}

// A record as a new one holds it, keeping its texts' memory: records past
// the 500th reuse one spare (or the oldest place of a live session) each.
// The bindings name every member, so a member added later must be named here.
void ClearValues(EpsRecord& r) {
  // UtcText is bound but left alone, because Append overwrites it right after clearing.
  auto& [utc, obcTime, values] = r;
  obcTime.clear();
  values.fill(0);
}
void ClearValues(ComRecord& r) {
  auto& [utc, values] = r;
  values.fill(0);
}
void ClearValues(CdhsRecord& r) {
  auto& [utc, values] = r;
  values.fill(0);
}
void ClearValues(AdcsRecord& r) {
  auto& [utc, sun, values] = r;
  sun.fill(0);
  values.fill(0);
}

template <typename Record>
Record* Append(std::vector<Record>& store, Record* spare, std::int64_t& count, RecordStores::HandedOut& handedOut,
               const std::string& timeText, bool rolling) {
  // The count grows even when the packet is refused, so Count reports every packet seen.
  ++count;
  if (count > static_cast<std::int64_t>(N)) {
    if (rolling) {
      // The oldest record makes room, and nothing of it stays.
      Record& rec = store[static_cast<std::size_t>((count - 1) % static_cast<std::int64_t>(N))];
      ClearValues(rec);
      rec.UtcText = timeText;
      return &rec;
    }
    // With no rolling window and no spare, the packet is counted but not decoded.
    if (spare == nullptr) return nullptr;
    // As a stored record of a fresh batch: every value 0.
    ClearValues(*spare);
    spare->UtcText = timeText;
    return spare;
  }
  // Both marks only grow here; Reset and ResetToStart bring them back to 0 after clearing that
  // many entries.
  handedOut.sinceReset = std::max(handedOut.sinceReset, count);
  handedOut.sinceStart = std::max(handedOut.sinceStart, count);
  // Records are handed out in order from the first, so the next new one is
  // always at the end.
  if (static_cast<std::size_t>(count) > store.size()) store.emplace_back();
  // After a Reset the count restarts at 1 and reuses entries made earlier, whose values Reset
  // zeroed; their UtcText is replaced here.
  Record& rec = store[static_cast<std::size_t>(count - 1)];
  rec.UtcText = timeText;
  return &rec;
}

// Record r counts from the oldest one stored.
template <typename Record>
const Record* Latest(const std::vector<Record>& store, const Record& spare, bool pastCapacity, bool rolling,
                     std::int64_t count) {
  constexpr auto n = static_cast<std::int64_t>(N);
  // Nothing has been appended since the last reset.
  if (count < 1) return nullptr;
  if (count > n) {
    // The same index Append used for this count.
    if (rolling) return &store[static_cast<std::size_t>((count - 1) % n)];
    // Past 500 without a rolling window, the latest record is the spare when past-capacity
    // decoding is on, and otherwise there is none.
    return pastCapacity ? &spare : nullptr;
  }
  return &store[static_cast<std::size_t>(count - 1)];
}

template <typename Record>
const Record* At(const std::vector<Record>& store, std::int64_t count, std::int64_t r, bool rolling) {
  constexpr auto n = static_cast<std::int64_t>(N);
  // Numbers outside 1..500 are refused whatever the count.
  if (r < 1 || r > n) return nullptr;
  // Record 1 is the oldest record kept. For example, count 620 and r 1 give (620 − 500 + 0) % 500
  // = 120, which is the index Append filled for count 121.
  if (rolling && count > n) return &store[static_cast<std::size_t>((count - n + r - 1) % n)];
  // A number beyond the entries made so far reads as a blank record instead of being refused.
  if (static_cast<std::size_t>(r) > store.size()) return &Blank<Record>();
  return &store[static_cast<std::size_t>(r - 1)];
}

}  // namespace

// Reserving all 500 entries up front means emplace_back never reallocates, so the record pointers
// handed out stay valid.
RecordStores::RecordStores() : arrays_(std::make_unique<Arrays>()) {
  arrays_->eps.reserve(N);
  arrays_->com.reserve(N);
  arrays_->cdhs.reserve(N);
  arrays_->adcs.reserve(N);
}

// Reset runs first to clear the counters and values; the texts of every entry handed out since the
// start are then cleared here, because Reset leaves texts alone.
void RecordStores::ResetToStart() {
  AdcsSelectorMax.reset();
  Reset();
  const auto clear = [](auto& store, HandedOut& h) {
    for (std::int64_t r = 0; r < h.sinceStart; ++r) {
      auto& rec = store[static_cast<std::size_t>(r)];
      rec.UtcText.clear();
      // Only EPS records carry ObcTime, and the requires test skips it for the other kinds.
      if constexpr (requires { rec.ObcTime; }) rec.ObcTime.clear();
    }
    h.sinceStart = 0;
  };
  clear(arrays_->eps, handedOut_[0]);
  clear(arrays_->com, handedOut_[1]);
  clear(arrays_->cdhs, handedOut_[2]);
  clear(arrays_->adcs, handedOut_[3]);
}

EpsRecord* RecordStores::AppendEps(const std::string& t) {
  // The spare is offered only when past-capacity decoding is on, and inside Append the rolling
  // window takes precedence over it.
  return Append(arrays_->eps, pastCapacity_ ? &arrays_->spareEps : nullptr, EpsCount, handedOut_[0], t, rolling_);
}
ComRecord* RecordStores::AppendCom(const std::string& t) {
  return Append(arrays_->com, pastCapacity_ ? &arrays_->spareCom : nullptr, ComCount, handedOut_[1], t, rolling_);
}
CdhsRecord* RecordStores::AppendCdhs(const std::string& t) {
  return Append(arrays_->cdhs, pastCapacity_ ? &arrays_->spareCdhs : nullptr, CdhsCount, handedOut_[2], t, rolling_);
}
AdcsRecord* RecordStores::AppendAdcs(const std::string& t) {
  return Append(arrays_->adcs, pastCapacity_ ? &arrays_->spareAdcs : nullptr, AdcsCount, handedOut_[3], t, rolling_);
}

const EpsRecord* RecordStores::LatestEps() const {
  return Latest(arrays_->eps, arrays_->spareEps, pastCapacity_, rolling_, EpsCount);
}
const ComRecord* RecordStores::LatestCom() const {
  return Latest(arrays_->com, arrays_->spareCom, pastCapacity_, rolling_, ComCount);
}
const CdhsRecord* RecordStores::LatestCdhs() const {
  return Latest(arrays_->cdhs, arrays_->spareCdhs, pastCapacity_, rolling_, CdhsCount);
}
const AdcsRecord* RecordStores::LatestAdcs() const {
  return Latest(arrays_->adcs, arrays_->spareAdcs, pastCapacity_, rolling_, AdcsCount);
}

const EpsRecord* RecordStores::Eps(std::int64_t r) const { return At(arrays_->eps, EpsCount, r, rolling_); }
const ComRecord* RecordStores::Com(std::int64_t r) const { return At(arrays_->com, ComCount, r, rolling_); }
const CdhsRecord* RecordStores::Cdhs(std::int64_t r) const { return At(arrays_->cdhs, CdhsCount, r, rolling_); }
const AdcsRecord* RecordStores::Adcs(std::int64_t r) const { return At(arrays_->adcs, AdcsCount, r, rolling_); }

std::int64_t RecordStores::Count(RecordKind kind) const {
  switch (kind) {
    case RecordKind::Eps: return EpsCount;
    case RecordKind::Com: return ComCount;
    case RecordKind::Cdhs: return CdhsCount;
    case RecordKind::Adcs: return AdcsCount;
  }
  return 0;
}

std::int64_t RecordStores::StoredCount(RecordKind kind) const {
  const std::int64_t n = Count(kind);
  // For example, count 730 gives 500 and count 12 gives 12.
  return n < RecordCapacity ? n : RecordCapacity;
}

std::optional<double> RecordStores::ChannelValue(int channel, std::int64_t r) const {
  // Channel 0 and channels at or past kChannelCount yield nothing before the kind lookup.
  if (channel < 1 || channel >= kChannelCount) return std::nullopt;
  switch (KindOfChannel(channel)) {
    case RecordKind::Eps:
      if (const auto* rec = Eps(r)) return rec->Slot(channel);
      break;
    case RecordKind::Com:
      if (const auto* rec = Com(r)) return rec->Slot(channel);
      break;
    case RecordKind::Cdhs:
      // CDHS values are 32-bit unsigned, and every such value widens to double exactly.
      if (const auto* rec = Cdhs(r)) return static_cast<double>(rec->Slot(channel));
      break;
    case RecordKind::Adcs:
      if (const auto* rec = Adcs(r)) return rec->Slot(channel);
      break;
  }
  return std::nullopt;
}

const std::string* RecordStores::UtcText(RecordKind kind, std::int64_t r) const {
  switch (kind) {
    case RecordKind::Eps: if (const auto* rec = Eps(r)) return &rec->UtcText; break;
    case RecordKind::Com: if (const auto* rec = Com(r)) return &rec->UtcText; break;
    case RecordKind::Cdhs: if (const auto* rec = Cdhs(r)) return &rec->UtcText; break;
    case RecordKind::Adcs: if (const auto* rec = Adcs(r)) return &rec->UtcText; break;
  }
  return nullptr;
}

void RecordStores::Reset() {
  // Because this turns rolling off, records stop wrapping until SetRolling(true) is called again.
  rolling_ = false;
  EpsCount = ComCount = CdhsCount = AdcsCount = CamCount = 0;
  // Only records handed out since the last reset can hold a value.
  const auto zero = [](auto& store, HandedOut& h, auto&& clear) {
    for (std::int64_t r = 0; r < h.sinceReset; ++r) clear(store[static_cast<std::size_t>(r)]);
    h.sinceReset = 0;
  };
  zero(arrays_->eps, handedOut_[0], [](EpsRecord& r) { r.Values.fill(0); });
  zero(arrays_->com, handedOut_[1], [](ComRecord& r) { r.Values.fill(0); });
  zero(arrays_->cdhs, handedOut_[2], [](CdhsRecord& r) { r.Values.fill(0); });
  // ADCS records also zero their sun values, which are kept in a separate array.
  zero(arrays_->adcs, handedOut_[3], [](AdcsRecord& r) {
    r.Values.fill(0);
    r.Sun.fill(0);
  });
}

}  // namespace norvala
