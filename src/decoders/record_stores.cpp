#include "decoders/record_stores.h"

#include <algorithm>

namespace norvala {

namespace {

template <typename Record, std::size_t N>
Record* Append(std::array<Record, N>& store, std::int64_t& count, RecordStores::HandedOut& handedOut,
               const std::string& timeText) {
  ++count;
  if (count > static_cast<std::int64_t>(N)) return nullptr;
  handedOut.sinceReset = std::max(handedOut.sinceReset, count);
  handedOut.sinceStart = std::max(handedOut.sinceStart, count);
  Record& rec = store[static_cast<std::size_t>(count - 1)];
  rec.UtcText = timeText;
  return &rec;
}

template <typename Record, std::size_t N>
const Record* At(const std::array<Record, N>& store, std::int64_t r) {
  if (r < 1 || r > static_cast<std::int64_t>(N)) return nullptr;
  return &store[static_cast<std::size_t>(r - 1)];
}

}  // namespace

RecordStores::RecordStores() : a_(std::make_unique<Arrays>()) {}

void RecordStores::ResetToStart() {
  AdcsSelectorMax.reset();
  Reset();
  const auto clear = [](auto& store, HandedOut& h) {
    for (std::int64_t r = 0; r < h.sinceStart; ++r) {
      auto& rec = store[static_cast<std::size_t>(r)];
      rec.UtcText.clear();
      if constexpr (requires { rec.ObcTime; }) rec.ObcTime.clear();
    }
    h.sinceStart = 0;
  };
  clear(a_->eps, handedOut_[0]);
  clear(a_->com, handedOut_[1]);
  clear(a_->cdhs, handedOut_[2]);
  clear(a_->adcs, handedOut_[3]);
}

EpsRecord* RecordStores::AppendEps(const std::string& t) { return Append(a_->eps, EpsCount, handedOut_[0], t); }
ComRecord* RecordStores::AppendCom(const std::string& t) { return Append(a_->com, ComCount, handedOut_[1], t); }
CdhsRecord* RecordStores::AppendCdhs(const std::string& t) { return Append(a_->cdhs, CdhsCount, handedOut_[2], t); }
AdcsRecord* RecordStores::AppendAdcs(const std::string& t) { return Append(a_->adcs, AdcsCount, handedOut_[3], t); }

const EpsRecord* RecordStores::Eps(std::int64_t r) const { return At(a_->eps, r); }
const ComRecord* RecordStores::Com(std::int64_t r) const { return At(a_->com, r); }
const CdhsRecord* RecordStores::Cdhs(std::int64_t r) const { return At(a_->cdhs, r); }
const AdcsRecord* RecordStores::Adcs(std::int64_t r) const { return At(a_->adcs, r); }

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
  return n < RecordCapacity ? n : RecordCapacity;
}

std::optional<double> RecordStores::ChannelValue(int channel, std::int64_t r) const {
  if (channel < 1 || channel >= kChannelCount) return std::nullopt;
  switch (KindOfChannel(channel)) {
    case RecordKind::Eps:
      if (const auto* rec = Eps(r)) return rec->Slot(channel);
      break;
    case RecordKind::Com:
      if (const auto* rec = Com(r)) return rec->Slot(channel);
      break;
    case RecordKind::Cdhs:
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
  EpsCount = ComCount = CdhsCount = AdcsCount = CamCount = 0;
  // Only records handed out since the last reset can hold a value.
  const auto zero = [](auto& store, HandedOut& h, auto&& clear) {
    for (std::int64_t r = 0; r < h.sinceReset; ++r) clear(store[static_cast<std::size_t>(r)]);
    h.sinceReset = 0;
  };
  zero(a_->eps, handedOut_[0], [](EpsRecord& r) { r.Values.fill(0); });
  zero(a_->com, handedOut_[1], [](ComRecord& r) { r.Values.fill(0); });
  zero(a_->cdhs, handedOut_[2], [](CdhsRecord& r) { r.Values.fill(0); });
  zero(a_->adcs, handedOut_[3], [](AdcsRecord& r) {
    r.Values.fill(0);
    r.Sun.fill(0);
  });
}

}  // namespace norvala
