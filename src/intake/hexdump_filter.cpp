/*
 * Decides whether a needle appears in a dump line "TAG|NNN: HH HH ... \r\n" without building the
 * whole line for long payloads. The constructor turns the needle into up to three byte patterns,
 * one per position of its first character within a three-character "HH " group. Matches checks the
 * prefix with the first bytes and the last bytes with CR LF as text, and everything between
 * through those patterns against the raw bytes.
 */
#include "intake/hexdump_filter.h"

#include <algorithm>
#include <cstring>

namespace norvala {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // lower case never appears in a dump
}

// A piece of a line written into a fixed buffer; pieces longer than the
// buffer (only for very long texts) go to the heap.
class LinePiece {
 public:
  void Add(char c) {
    if (size_ < small_.size()) {
      small_[size_++] = c;
      return;
    }
    Spill();
    large_ += c;
    ++size_;
  }
  void Add(std::string_view s) {
    for (const char c : s) Add(c);
  }
  void AddNumber(std::uint64_t number) {
    // As "000": at least three digits.
    char digits[24];
    // Digits are gathered lowest first and added in reverse; 7 gives "007", 1234 stays "1234".
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number != 0);
    while (n < 3) digits[n++] = '0';
    while (n > 0) Add(digits[--n]);
  }
  void AddHex(const std::uint8_t* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      Add(kDigits[bytes[i] >> 4]);
      Add(kDigits[bytes[i] & 15]);
      Add(' ');
    }
  }
  bool Contains(std::string_view needle) const {
    const std::string_view text = large_.empty() ? std::string_view(small_.data(), size_) : std::string_view(large_);
    return text.find(needle) != std::string_view::npos;
  }

 private:
  // Copies the buffer only on the first overflow; from then on large_ holds every character and
  // Contains reads it instead of small_.
  void Spill() {
    if (large_.empty()) large_.assign(small_.data(), size_);
  }

  std::array<char, 256> small_;
  std::size_t size_ = 0;
  std::string large_;
};

}  // namespace

HexDumpMatcher::HexDumpMatcher(std::string_view needle) : needle_(needle) {
  const std::size_t n = needle_.size();
  if (n == 0) return;
  // Enough bytes that their 3 * edgeBytes_ characters exceed the needle: a 5-character needle gets
  // 2 bytes, 6 characters, so a match reaching from the prefix into the dump, or from the dump
  // into CR LF, lies within head or tail.
  edgeBytes_ = n / 3 + 1;
  for (std::size_t phase = 0; phase < 3; ++phase) {
    BytePattern p;
    // Groups spanned when the needle starts phase characters into a group, each byte taking three
    // characters.
    const std::size_t bytes = (phase + n - 1) / 3 + 1;
    p.value.assign(bytes, 0);
    p.mask.assign(bytes, 0);
    bool fits = true;
    for (std::size_t j = 0; j < n && fits; ++j) {
      const std::size_t at = phase + j;
      const std::size_t byte = at / 3;
      const char c = needle_[j];
      // For "A 0": phase 0 fails because the space falls on a low nibble; phase 1 puts 'A' in the
      // low nibble of byte 0 and '0' in the high nibble of byte 1, giving value {0x0A, 0x00} and
      // mask {0x0F, 0xF0}; phase 2 fails because 'A' falls on a space. Phases that cannot fit are
      // dropped.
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
    // A fully fixed byte lets FoundBy jump with memchr; a needle fixing no whole byte is tried at
    // every start.
    for (std::size_t i = 0; i < bytes; ++i) {
      if (p.mask[i] == 0xFF) {
        p.anchor = i;
        p.hasAnchor = true;
        break;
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
    // Scans anchor positions q + a through last + a, covering every start still possible.
    const void* hit = std::memchr(payload + q + a, value[a], last - q + 1);
    if (hit == nullptr) return false;
    // The start lies the anchor offset before the hit; on a miss the scan resumes one start later.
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
  // The head and tail pieces would overlap or cover the whole dump, so the full line is built
  // instead.
  if (2 * edgeBytes_ >= length) {
    // Short dump: the whole line is barely longer than the pieces would be.
    LinePiece line;
    line.Add(tag);
    line.Add('|');
    line.AddNumber(number);
    line.Add(": ");
    line.AddHex(payload, length);
    line.Add("\r\n");
    return line.Contains(needle_);
  }
  // A match either starts in the prefix, ends in the CR LF, or lies wholly in
  // the dump; the head and the tail hold every match of the first two kinds.
  LinePiece head;
  head.Add(tag);
  head.Add('|');
  head.AddNumber(number);
  head.Add(": ");
  head.AddHex(payload, edgeBytes_);
  if (head.Contains(needle_)) return true;
  // Every dumped byte is followed by a space, so a match lying wholly in the hex text is exactly a
  // byte pattern at some start.
  if (FoundInDump(payload, length)) return true;
  LinePiece tail;
  tail.AddHex(payload + (length - edgeBytes_), edgeBytes_);
  tail.Add("\r\n");
  return tail.Contains(needle_);
}

}  // namespace norvala
