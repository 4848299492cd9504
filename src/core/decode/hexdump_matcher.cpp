#include "core/decode/hexdump_matcher.h"

#include <algorithm>
#include <cstring>

#include "base/text_conversions.h"
#include "core/decode/hexdump_line.h"

namespace norvala {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // lower case never appears in a dump
}

// Characters every line may hold outside its tag.
constexpr std::string_view kLineCharacters = "0123456789ABCDEF|: \r\n";

// Room for a piece of a line: on the stack unless the text is very long.
class PieceBuffer {
 public:
  explicit PieceBuffer(std::size_t size) {
    if (size > small_.size()) {
      large_.resize(size);
      data_ = large_.data();
    }
  }
  char* data() { return data_; }

 private:
  std::array<char, 512> small_;
  std::string large_;
  char* data_ = small_.data();
};

bool Holds(const char* begin, const char* end, std::string_view needle) {
  return std::string_view(begin, static_cast<std::size_t>(end - begin)).find(needle) != std::string_view::npos;
}

}  // namespace

HexDumpMatcher::HexDumpMatcher(std::string_view needle) : needle_(needle) {
  const std::size_t n = needle_.size();
  if (n == 0) return;
  edgeBytes_ = n / 3 + 1;
  inTagOnly_ = needle_.find_first_not_of(kLineCharacters) != std::string::npos;
  for (std::size_t phase = 0; phase < 3; ++phase) {
    BytePattern p;
    const std::size_t bytes = (phase + n - 1) / 3 + 1;
    p.value.assign(bytes, 0);
    p.mask.assign(bytes, 0);
    bool fits = true;
    for (std::size_t j = 0; j < n && fits; ++j) {
      const std::size_t at = phase + j;
      const std::size_t byte = at / 3;
      const char c = needle_[j];
      switch (at % 3) {
        case 0:
        case 1: {
          const int v = HexValue(c);
          if (v < 0) {
            fits = false;
            break;
          }
          const int shift = at % 3 == 0 ? 4 : 0;
          p.value[byte] = static_cast<std::uint8_t>(p.value[byte] | (v << shift));
          p.mask[byte] = static_cast<std::uint8_t>(p.mask[byte] | (0x0F << shift));
          break;
        }
        default:
          fits = c == ' ';
      }
    }
    if (!fits) continue;
    // Anchor on a whole byte, preferably not 00 or FF, which fill most payloads.
    auto rank = [&p](std::size_t i) {
      if (p.mask[i] != 0xFF) return 0;
      return p.value[i] == 0x00 || p.value[i] == 0xFF ? 1 : 2;
    };
    for (std::size_t i = 0; i < bytes; ++i) {
      if (rank(i) > (p.hasAnchor ? rank(p.anchor) : 0)) {
        p.anchor = i;
        p.hasAnchor = true;
      }
    }
    patterns_.push_back(std::move(p));
  }
}

bool HexDumpMatcher::FoundBy(const BytePattern& pattern, const std::uint8_t* payload, std::size_t length) {
  const std::size_t m = pattern.value.size();
  if (m > length) return false;
  const std::size_t last = length - m;  // last start position
  const std::uint8_t* value = pattern.value.data();
  const std::uint8_t* mask = pattern.mask.data();
  auto fitsAt = [&](std::size_t q) {
    for (std::size_t i = 0; i < m; ++i) {
      if ((payload[q + i] & mask[i]) != value[i]) return false;
    }
    return true;
  };
  if (!pattern.hasAnchor) {
    for (std::size_t q = 0; q <= last; ++q) {
      if (fitsAt(q)) return true;
    }
    return false;
  }
  const std::size_t a = pattern.anchor;
  std::size_t q = 0;
  while (q <= last) {
    const void* hit = std::memchr(payload + q + a, value[a], last - q + 1);
    if (hit == nullptr) return false;
    q = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - payload) - a;
    if (fitsAt(q)) return true;
    ++q;
  }
  return false;
}

bool HexDumpMatcher::FoundInDump(const std::uint8_t* payload, std::size_t length) const {
  for (const auto& p : patterns_) {
    if (FoundBy(p, payload, length)) return true;
  }
  return false;
}

bool HexDumpMatcher::Matches(std::string_view tag, std::uint64_t number, const std::uint8_t* payload,
                             std::size_t length) const {
  if (needle_.empty()) return true;
  // Short dump: the whole line is barely longer than the pieces would be.
  const bool whole = 2 * edgeBytes_ >= length;
  std::size_t headBytes = whole ? length : edgeBytes_;
  PieceBuffer buffer(HexDumpPrefixRoom(tag) + 3 * headBytes + 2);
  char* const begin = buffer.data();
  char* o = WriteHexDumpPrefix(begin, tag, number);
  // The prefix alone settles tag and number texts without reading the payload.
  if (Holds(begin, o, needle_)) return true;
  if (inTagOnly_) {
    // A match starting in the tag reaches this far into the line.
    const std::size_t reach = tag.size() + needle_.size() - 1;
    const auto prefixLength = static_cast<std::size_t>(o - begin);
    if (reach <= prefixLength) return false;
    headBytes = std::min(headBytes, (reach - prefixLength + 2) / 3);
  }
  o = WriteHexDump(o, payload, headBytes);
  if (headBytes == length) {
    o = WriteLineEnd(o);
    return Holds(begin, o, needle_);
  }
  // A match either starts in the prefix, ends in the CR LF, or lies wholly in
  // the dump; the head and the tail hold every match of the first two kinds.
  if (Holds(begin, o, needle_)) return true;
  if (inTagOnly_) return false;  // it would have had to start in the tag
  if (FoundInDump(payload, length)) return true;
  o = WriteHexDump(begin, payload + (length - edgeBytes_), edgeBytes_);
  o = WriteLineEnd(o);
  return Holds(begin, o, needle_);
}

}  // namespace norvala
