#pragma once
// KISS framing and de-escaping of a log's byte stream. Bytes come in blocks
// of any size; each complete frame is handed on with its de-escaped length
// and its first `Kept` bytes (nothing further is kept): 512 for the decoder,
// more where whole frames are copied on.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

namespace norvala {

inline constexpr std::uint8_t FEND = 0xC0;
inline constexpr std::uint8_t FESC = 0xDB;
inline constexpr std::uint8_t TFEND = 0xDC;
inline constexpr std::uint8_t TFESC = 0xDD;

template <std::size_t Kept>
class BasicKissFramer {
 public:
  static constexpr std::size_t kKept = Kept;

  // Start of a file: hunting for the first FEND.
  void Reset() {
    inFrame_ = false;
    pendingEscape_ = false;
    length_ = 0;
    fed_ = 0;
    start_ = 0;
  }

  // While onFrame runs: where the frame's first (escaped) byte lies, counted
  // from the first byte fed since the start, so that its bytes can be found
  // again in the file they came from.
  std::uint64_t FrameStart() const { return start_; }

  // Feeds bytes; calls onFrame(const uint8_t* head, uint64_t length) for
  // every frame with at least one byte, or onFrame(head, length, end) where
  // end points just past the frame's closing FEND in data. A frame still
  // open at the end of the file is simply never reported. The bytes between
  // FENDs and FESCs are found with memchr and copied as runs.
  template <typename OnFrame>
  void Feed(const std::uint8_t* data, std::size_t n, OnFrame&& onFrame) {
    const std::uint8_t* p = data;
    const std::uint8_t* const end = data + n;
    const std::uint64_t base = fed_;
    fed_ += n;
    while (p != end) {
      if (!inFrame_) {
        const void* f = std::memchr(p, FEND, static_cast<std::size_t>(end - p));
        if (f == nullptr) return;
        p = static_cast<const std::uint8_t*>(f) + 1;
        inFrame_ = true;
        length_ = 0;
        pendingEscape_ = false;
        start_ = base + static_cast<std::uint64_t>(p - data);
        continue;
      }
      const auto* fend = static_cast<const std::uint8_t*>(std::memchr(p, FEND, static_cast<std::size_t>(end - p)));
      const std::uint8_t* const stop = fend != nullptr ? fend : end;
      while (p != stop) {
        if (pendingEscape_) {
          pendingEscape_ = false;
          if (*p == TFEND) {
            Emit(FEND);
            ++p;
          } else if (*p == TFESC) {
            Emit(FESC);
            ++p;
          } else {
            Emit(FESC);  // FESC before any other byte is copied; the byte is scanned anew
          }
          continue;
        }
        const auto* fesc = static_cast<const std::uint8_t*>(std::memchr(p, FESC, static_cast<std::size_t>(stop - p)));
        const std::uint8_t* const runEnd = fesc != nullptr ? fesc : stop;
        EmitRun(p, static_cast<std::size_t>(runEnd - p));
        p = runEnd;
        if (fesc != nullptr) {
          pendingEscape_ = true;
          ++p;
        }
      }
      if (fend == nullptr) return;
      p = fend + 1;
      if (pendingEscape_) Emit(FESC);  // a FESC that ends the frame stays
      pendingEscape_ = false;
      if (length_ > 0) {
        if constexpr (std::is_invocable_v<OnFrame&, const std::uint8_t*, std::uint64_t, const std::uint8_t*>) {
          onFrame(head_.data(), length_, p);
        } else {
          onFrame(head_.data(), length_);
        }
      }
      length_ = 0;
      start_ = base + static_cast<std::uint64_t>(p - data);
    }
  }

 private:
  void Emit(std::uint8_t b) {
    if (length_ < kKept) head_[length_] = b;
    ++length_;
  }
  void EmitRun(const std::uint8_t* run, std::size_t n) {
    if (length_ < kKept) std::memcpy(head_.data() + length_, run, std::min<std::uint64_t>(n, kKept - length_));
    length_ += n;
  }

  bool inFrame_ = false;
  bool pendingEscape_ = false;
  std::uint64_t length_ = 0;
  std::uint64_t fed_ = 0;    // bytes fed since the start
  std::uint64_t start_ = 0;  // of the frame being read
  std::array<std::uint8_t, kKept> head_{};
};

// The first `want` bytes of a frame, de-escaped as the framer does, from
// its escaped bytes `raw` (which begin at the frame's first byte). Stops at
// the frame's closing FEND. Returns how many bytes it wrote to out (fewer
// than want when the frame, or raw, ended first).
inline std::size_t DeEscapeHead(const std::uint8_t* raw, std::size_t n, std::uint8_t* out, std::size_t want) {
  std::size_t got = 0;
  std::size_t i = 0;
  while (got < want && i < n) {
    const std::uint8_t b = raw[i];
    if (b == FEND) break;
    if (b != FESC) {
      out[got++] = b;
      ++i;
      continue;
    }
    // FESC: its meaning depends on the byte after it, which must be here.
    if (i + 1 == n) break;
    const std::uint8_t next = raw[i + 1];
    if (next == TFEND) {
      out[got++] = FEND;
      i += 2;
    } else if (next == TFESC) {
      out[got++] = FESC;
      i += 2;
    } else {
      out[got++] = FESC;  // copied; the byte after it is read anew
      ++i;
    }
  }
  return got;
}

using KissFramer = BasicKissFramer<512>;

// --- Frame boundaries in escaped bytes --------------------------------------
// For code that hands on, records or cuts escaped frames whole rather than
// decoding them. Every FEND closes the open frame or opens the next one; a
// frame's own bytes never hold one, as FEND inside a frame is escaped.

// The offset of the first FEND at or after `from`; bytes.size() when none.
inline std::size_t NextFend(std::span<const std::uint8_t> bytes, std::size_t from = 0) {
  if (from >= bytes.size()) return bytes.size();
  const void* f = std::memchr(bytes.data() + from, FEND, bytes.size() - from);
  return f == nullptr ? bytes.size() : static_cast<std::size_t>(static_cast<const std::uint8_t*>(f) - bytes.data());
}

// The offset just past the last FEND; 0 when there is none.
inline std::size_t PastLastFend(std::span<const std::uint8_t> bytes) {
  for (std::size_t i = bytes.size(); i > 0; --i) {
    if (bytes[i - 1] == FEND) return i;
  }
  return 0;
}

// For a run of whole frames, each escaped and between FENDs of its own: how
// many of the first bytes to hand on at once. All of them when there are at
// most `budget`, else up to the end of the first frame that ends at or after
// byte `budget` and is followed by another (all when none is), so that a
// turn never ends inside a frame.
inline std::size_t WholeFramesUpTo(std::span<const std::uint8_t> frames, std::size_t budget) {
  const std::size_t n = frames.size();
  if (n <= budget) return n;
  // A closing FEND is the one right before the next frame's opening FEND.
  for (std::size_t i = NextFend(frames, budget); i + 1 < n; i = NextFend(frames, i + 1)) {
    if (frames[i + 1] == FEND) return i + 1;
  }
  return n;
}

// For a run of whole frames: the last frame whose first byte is `command`,
// its FENDs included; empty when none.
inline std::span<const std::uint8_t> LastFrameStartingWith(std::span<const std::uint8_t> frames, std::uint8_t command) {
  std::span<const std::uint8_t> last;
  std::size_t open = NextFend(frames);
  while (open < frames.size()) {
    const std::size_t close = NextFend(frames, open + 1);
    if (close == frames.size()) break;
    if (close > open + 1 && frames[open + 1] == command) last = frames.subspan(open, close + 1 - open);
    open = close;
  }
  return last;
}

}  // namespace norvala
