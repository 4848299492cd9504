#pragma once
// KISS framing and de-escaping of a log's byte stream. Bytes come in blocks
// of any size; each complete frame is handed on with its de-escaped length
// and its first `Kept` bytes (nothing further is kept): 512 for the decoder,
// more where whole frames are copied on.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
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
  }

  // Feeds bytes; calls onFrame(const uint8_t* head, uint64_t length) for
  // every frame with at least one byte, or onFrame(head, length, end) where
  // end points just past the frame's closing FEND in data. A frame still
  // open at the end of the file is simply never reported. The bytes between
  // FENDs and FESCs are found with memchr and copied as runs.
  template <typename OnFrame>
  void Feed(const std::uint8_t* data, std::size_t n, OnFrame&& onFrame) {
    const std::uint8_t* p = data;
    const std::uint8_t* const end = data + n;
    while (p != end) {
      if (!inFrame_) {
        const void* f = std::memchr(p, FEND, static_cast<std::size_t>(end - p));
        if (f == nullptr) return;
        p = static_cast<const std::uint8_t*>(f) + 1;
        inFrame_ = true;
        length_ = 0;
        pendingEscape_ = false;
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
  std::array<std::uint8_t, kKept> head_{};
};

using KissFramer = BasicKissFramer<512>;

}  // namespace norvala
