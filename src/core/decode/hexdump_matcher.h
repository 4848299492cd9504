#pragma once
// Decides whether a hex dump line contains a text without building the line.
//
// A line is tag, "|", the frame number (at least three digits), ": ", the
// hex dump of the payload and CR LF. Most of it is the dump, so a match that
// lies inside the dump is looked for in the payload bytes themselves: the
// text is turned into a byte pattern (with half-byte masks at its ends) once
// for each of the three places a text can start within "XY ". Only the few
// characters around the prefix and the CR LF are ever written out.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace norvala {

class HexDumpMatcher {
 public:
  explicit HexDumpMatcher(std::string_view needle);

  // Whether the line of this frame contains the text (case-sensitive; an
  // empty text is in every line).
  bool Matches(std::string_view tag, std::uint64_t number, const std::uint8_t* payload, std::size_t length) const;

 private:
  // The text placed inside a dump, starting at one of the three characters
  // of a byte's "XY ": payload byte q + i must satisfy (b & mask[i]) == value[i].
  struct BytePattern {
    std::vector<std::uint8_t> value;
    std::vector<std::uint8_t> mask;
    std::size_t anchor = 0;  // a byte with a full mask, searched with memchr
    bool hasAnchor = false;
  };

  bool FoundInDump(const std::uint8_t* payload, std::size_t length) const;
  static bool FoundBy(const BytePattern& pattern, const std::uint8_t* payload, std::size_t length);

  std::string needle_;
  std::vector<BytePattern> patterns_;
  // Payload bytes that a match reaching into the prefix or the CR LF can touch.
  std::size_t edgeBytes_ = 0;
  // The text holds a character that only a tag can: a match must start there.
  bool inTagOnly_ = false;
};

}  // namespace norvala
