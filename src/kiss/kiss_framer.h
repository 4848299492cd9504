#pragma once
// KISS framing and de-escaping of a log's byte stream. Bytes come in blocks
// of any size; each complete frame is handed on with its de-escaped length
// and its first `Kept` bytes (nothing further is kept): 512 for the decoder,
// more where whole frames are copied on.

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
  // open at the end of the file is simply never reported.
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
      const std::uint8_t b = *p++;
      if (b == FEND) {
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
        continue;
      }
      if (pendingEscape_) {
        pendingEscape_ = false;
        if (b == TFEND) {
          Emit(FEND);
          continue;
        }
        if (b == TFESC) {
          Emit(FESC);
          continue;
        }
        Emit(FESC);  // FESC before any other byte is copied; the byte is scanned anew
      }
      if (b == FESC) {
        pendingEscape_ = true;
        continue;
      }
      Emit(b);
    }
  }

 private:
  void Emit(std::uint8_t b) {
    if (length_ < kKept) head_[length_] = b;
    ++length_;
  }

  bool inFrame_ = false;
  bool pendingEscape_ = false;
  std::uint64_t length_ = 0;
  std::array<std::uint8_t, kKept> head_{};
};

using KissFramer = BasicKissFramer<512>;

}  // namespace norvala
