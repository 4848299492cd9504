#include "core/decode/frame_list.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/read_file.h"
#include "kiss/frame_buffer.h"
#include "kiss/kiss_framer.h"
#include "kiss/satnogs_export.h"

namespace norvala {

namespace {

// The escaped bytes that can hold a payload's frame head: every byte
// escaped, and the FEND that may end it.
constexpr std::size_t kMostRaw = 2 * (kPayloadFirst - 1 + 512) + 2;

// The hex digits from a line's first to the end of the most payload it can
// hold: frame positions 2 to 512.
constexpr std::size_t kMostHex = 2 * (FrameBuffer::kLast - 1);

// A block whose frames lie further apart than this is read frame by frame.
constexpr std::uint64_t kOneReadSpan = std::uint64_t{256} << 10;

// The check of a run of payloads, chained from frame to frame. Every step
// (h ^ x) * odd is one-to-one in h and in x, so a single changed word
// always changes the result. Four lanes keep the multiplier busy; they start
// from constants, not from h, since lanes that all follow h could cancel
// each other's change. It guards against a log changed on disk, not against
// anyone forging one, and costs a fraction of a CRC on every decoded byte.
constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15u;

std::uint64_t Word(const std::uint8_t* p, std::size_t n = 8) {
  std::uint64_t w = 0;
  std::memcpy(&w, p, n);
  return w;
}

std::uint64_t Fold(std::uint64_t h, std::span<const std::uint8_t> bytes) {
  const std::uint8_t* p = bytes.data();
  std::size_t n = bytes.size();
  if (n >= 32) {
    std::uint64_t a = 0, b = 1, c = 2, d = 3;
    for (; n >= 32; p += 32, n -= 32) {
      a = (a ^ Word(p)) * kOdd;
      b = (b ^ Word(p + 8)) * kOdd;
      c = (c ^ Word(p + 16)) * kOdd;
      d = (d ^ Word(p + 24)) * kOdd;
    }
    h = (h ^ (((a * kOdd ^ b) * kOdd ^ c) * kOdd ^ d)) * kOdd;
  }
  for (; n >= 8; p += 8, n -= 8) h = (h ^ Word(p)) * kOdd;
  if (n > 0) h = (h ^ Word(p, n)) * kOdd;
  return h;
}

// Reads n bytes at offset; fewer only where the file ends.
bool ReadAt(int fd, std::uint64_t offset, std::uint8_t* out, std::size_t n, std::size_t& got) {
  got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd, out + got, n - got, static_cast<off_t>(offset + got));
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return true;
}

}  // namespace

FrameList::FrameList() { sources_.push_back({}); }

FrameList::~FrameList() = default;

void FrameList::FromFile(const std::string& path, LogIdentity identity, bool anew, LogForm form,
                         std::uint64_t backFrom) {
  // A file read again (the same batch opened anew) is one source.
  for (std::uint32_t s = 0; s < sources_.size(); ++s) {
    const Source& known = sources_[s];
    if (!known.path.empty() && known.path == path && known.identity.device == identity.device &&
        known.identity.inode == identity.inode && known.form == form && known.backFrom == backFrom) {
      current_ = s;
      if (anew) sources_[s].said = false;
      return;
    }
  }
  sources_.push_back({path, identity, form, backFrom});
  current_ = static_cast<std::uint32_t>(sources_.size() - 1);
}

void FrameList::FromMemory() { current_ = 0; }

void FrameList::Add(std::uint64_t number, std::uint64_t offset, std::span<const std::uint8_t> payload, PacketTag tag) {
  const bool kept = sources_[current_].path.empty();
  if (kept) {
    offset = kept_.Append(payload.data(), payload.size());
  } else if (sources_[current_].backFrom != 0) {
    offset = sources_[current_].backFrom - offset;
  }
  const std::uint64_t index = dropped_ + size_;
  Block* last = blocks_.empty() ? nullptr : &blocks_[blocks_.size() - 1];
  const bool joins = last != nullptr && last->count < kBlockFrames && last->source == current_ &&
                     last->number + last->count == number && offset >= last->base &&
                     offset - last->base < (std::uint64_t{1} << kDeltaBits);
  if (!joins) {
    blocks_.push_back({index, offset, number, 0, current_, 0});
    last = &blocks_[blocks_.size() - 1];
  }
  ++last->count;
  if (!kept) last->check = Fold(last->check, payload);
  const auto delta = static_cast<std::uint32_t>(offset - last->base);
  packed_.push_back(delta << (kLengthBits + kTagBits) | static_cast<std::uint32_t>(payload.size()) << kTagBits |
                    static_cast<std::uint32_t>(tag));
  ++size_;
}

std::size_t FrameList::BlockOf(std::uint64_t index) const {
  return LastAtOrBefore(blocks_, index, [](const Block& b) { return b.first; }, blockHint_);
}

ListedFrame FrameList::At(std::size_t i) const {
  const std::uint64_t index = dropped_ + i;
  const Block& b = blocks_[BlockOf(index)];
  const std::uint32_t p = Packed(index);
  return {b.number + (index - b.first), static_cast<std::uint16_t>(p >> kTagBits & ((1u << kLengthBits) - 1)),
          static_cast<PacketTag>(p & ((1u << kTagBits) - 1))};
}

std::optional<std::span<const std::uint8_t>> FrameList::Payload(std::size_t i) const {
  const std::uint64_t index = dropped_ + i;
  const std::size_t bi = BlockOf(index);
  const Block& b = blocks_[bi];
  const std::uint32_t p = Packed(index);
  const std::size_t length = p >> kTagBits & ((1u << kLengthBits) - 1);
  if (sources_[b.source].path.empty()) {
    const std::uint64_t at = b.base + (p >> (kLengthBits + kTagBits));
    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(kept_.At(at)), length);
  }
  // A live session's block may have grown since it was read.
  if (cachedBlock_ != b.first || (cachedGood_ && cacheAt_.size() <= index - b.first)) {
    cachedGood_ = LoadBlock(bi);
    cachedBlock_ = b.first;
  }
  if (!cachedGood_) return std::nullopt;
  return std::span<const std::uint8_t>(cache_.data() + cacheAt_[index - b.first], length);
}

bool FrameList::LoadBlock(std::size_t bi) const {
  const Block& b = blocks_[bi];
  const Source& source = sources_[b.source];
  auto fail = [&] {
    if (!source.said) {
      source.said = true;
      if (changedPath_.empty()) changedPath_ = source.path;
    }
    return false;
  };
  // The path must still name the file that was decoded: a log replaced
  // since then is another file, whatever it holds.
  struct stat now {};
  if (::stat(source.path.c_str(), &now) != 0 || static_cast<std::uint64_t>(now.st_dev) != source.identity.device ||
      static_cast<std::uint64_t>(now.st_ino) != source.identity.inode) {
    return fail();
  }
  if (openSource_ != b.source) {
    Result<OpenedFile> file = OpenRegularFile(source.path);
    if (!file.ok()) return fail();
    open_ = std::move(file->fd);
    openSource_ = b.source;
  }
  if (source.form == LogForm::SatnogsExport) return LoadHexBlock(b, source) || fail();

  // The block's frames, as far apart as they lie, in one read when that is
  // not far; the span's offsets are relative to the block's base.
  const std::uint32_t lastPacked = Packed(b.first + b.count - 1);
  const std::uint64_t span = (lastPacked >> (kLengthBits + kTagBits)) + kMostRaw;
  const bool oneRead = span <= kOneReadSpan;
  std::size_t rawGot = 0;
  if (oneRead) {
    raw_.resize(static_cast<std::size_t>(span));
    if (!ReadAt(open_.Get(), b.base, raw_.data(), raw_.size(), rawGot)) return fail();
  }
  cache_.clear();
  cacheAt_.clear();
  std::uint64_t check = 0;
  std::uint8_t head[kPayloadFirst - 1 + 512];
  for (std::uint32_t k = 0; k < b.count; ++k) {
    const std::uint32_t p = Packed(b.first + k);
    const std::uint64_t delta = p >> (kLengthBits + kTagBits);
    const std::size_t length = p >> kTagBits & ((1u << kLengthBits) - 1);
    cacheAt_.push_back(static_cast<std::uint32_t>(cache_.size()));
    // A frame too short for a payload has nothing to read again.
    if (length == 0) continue;
    const std::size_t want = kPayloadFirst - 1 + length;
    const std::uint8_t* raw = nullptr;
    std::size_t n = 0;
    if (oneRead) {
      raw = raw_.data() + delta;
      n = rawGot > delta ? std::min<std::size_t>(rawGot - static_cast<std::size_t>(delta), kMostRaw) : 0;
    } else {
      raw_.resize(kMostRaw);
      if (!ReadAt(open_.Get(), b.base + delta, raw_.data(), kMostRaw, n)) return fail();
      raw = raw_.data();
    }
    if (DeEscapeHead(raw, n, head, want) != want) return fail();
    cache_.insert(cache_.end(), head + (kPayloadFirst - 1), head + want);
    check = Fold(check, std::span<const std::uint8_t>(head + (kPayloadFirst - 1), length));
  }
  if (check != b.check) return fail();
  return true;
}

bool FrameList::LoadHexBlock(const Block& b, const Source& source) const {
  const auto fileOffset = [&](std::uint64_t k) {
    const std::uint64_t key = b.base + (Packed(b.first + k) >> (kLengthBits + kTagBits));
    return source.backFrom != 0 ? source.backFrom - key : key;
  };
  // Lines run one way through a block: its first and last frame bound it.
  const std::uint64_t lo = std::min(fileOffset(0), fileOffset(b.count - 1));
  const std::uint64_t span = std::max(fileOffset(0), fileOffset(b.count - 1)) - lo + kMostHex;
  const bool oneRead = span <= kOneReadSpan;
  std::size_t rawGot = 0;
  if (oneRead) {
    raw_.resize(static_cast<std::size_t>(span));
    if (!ReadAt(open_.Get(), lo, raw_.data(), raw_.size(), rawGot)) return false;
  }
  cache_.clear();
  cacheAt_.clear();
  std::uint64_t check = 0;
  // Payload position 18 is the line's 17th byte: the command byte is no digit.
  constexpr std::size_t kSkipped = 2 * (kPayloadFirst - 2);
  std::uint8_t payload[512];
  for (std::uint32_t k = 0; k < b.count; ++k) {
    const std::size_t length = Packed(b.first + k) >> kTagBits & ((1u << kLengthBits) - 1);
    cacheAt_.push_back(static_cast<std::uint32_t>(cache_.size()));
    if (length == 0) continue;
    const std::uint64_t at = fileOffset(k) + kSkipped;
    const std::size_t want = 2 * length;
    const std::uint8_t* digits = nullptr;
    if (oneRead) {
      if (at + want > lo + rawGot) return false;
      digits = raw_.data() + (at - lo);
    } else {
      raw_.resize(want);
      std::size_t got = 0;
      if (!ReadAt(open_.Get(), at, raw_.data(), want, got) || got != want) return false;
      digits = raw_.data();
    }
    if (!DecodeHexDigits(digits, length, payload)) return false;
    cache_.insert(cache_.end(), payload, payload + length);
    check = Fold(check, std::span<const std::uint8_t>(payload, length));
  }
  return check == b.check;
}

std::string FrameList::TakeChanged() { return std::exchange(changedPath_, std::string()); }

void FrameList::PopFront(std::size_t n) {
  n = std::min(n, size_);
  if (n == 0) return;
  size_ -= n;
  dropped_ += n;
  // Blocks whose frames are all gone go too. The first block kept keeps all
  // its frames' entries, so that it can still be checked as a whole.
  std::size_t gone = 0;
  while (gone + 1 < blocks_.size() && blocks_[gone + 1].first <= dropped_) ++gone;
  if (size_ == 0) gone = blocks_.size();
  blocks_.pop_front(gone);
  const std::uint64_t keepFrom = blocks_.empty() ? dropped_ : blocks_[0].first;
  packed_.pop_front(static_cast<std::size_t>(keepFrom - packedFirst_));
  packedFirst_ = keepFrom;
  if (size_ > 0) {
    const Block& b = blocks_[0];
    if (sources_[b.source].path.empty()) kept_.DropBefore(b.base + (Packed(dropped_) >> (kLengthBits + kTagBits)));
  }
  cachedBlock_.reset();
}

void FrameList::Clear() {
  packed_.clear();
  blocks_.clear();
  kept_.Clear();
  sources_.resize(1);
  current_ = 0;
  dropped_ = 0;
  packedFirst_ = 0;
  size_ = 0;
  cachedBlock_.reset();
  CloseFiles();
  changedPath_.clear();
}

void FrameList::CloseFiles() const {
  open_.Reset();
  openSource_ = UINT32_MAX;
}

std::uint64_t FrameList::BytesHeld() const {
  return packed_.BytesHeld() + blocks_.BytesHeld() + kept_.BytesHeld() + cache_.capacity() + raw_.capacity();
}

}  // namespace norvala
