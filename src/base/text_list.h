#pragma once
// An append-only list of texts whose characters live in a byte arena.

#include <cstdint>
#include <string_view>

#include "base/byte_arena.h"
#include "base/chunked_vector.h"

namespace norvala {

// An append-only list of texts (single-byte characters, up to 1 MiB each).
class TextList {
 public:
  void Append(std::string_view text);
  std::size_t size() const { return items_.size(); }
  std::string_view operator[](std::size_t i) const {
    const Item& it = items_[i];
    return {arena_.At(it.offset), it.length};
  }

 private:
  struct Item {
    std::uint64_t offset;
    std::uint32_t length;
  };
  ByteArena arena_;
  ChunkedVector<Item> items_;
};

}  // namespace norvala
