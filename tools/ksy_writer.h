#pragma once
// The Kaitai Struct description of a Norvala-1 frame (kaitai/norvala1.ksy),
// written from the decoder's own tables: the packet tests, the packet
// layouts, the EPS clock, the camera chunk's positions and the value names.

#include <string>
#include <vector>

namespace norvala::ksy {

// A value of a record's `channels` object in the JSON Lines, and its
// identifier (ValueIdentifier of the name).
struct ValueName {
  std::string kind;  // the record's kind: "eps", "com", "cdhs", "adcs", "cam", "request"
  std::string name;
  std::string id;
};

// Every value name the JSON Lines can hold, by kind, in the order a record
// writes them.
std::vector<ValueName> JsonLinesValueNames();

// The whole .ksy file. Throws std::logic_error when the tables hold what it
// cannot describe (overlapping readings, a name that is no Kaitai
// identifier, two packet kinds one frame could both be).
std::string Norvala1Ksy();

}  // namespace norvala::ksy
