#pragma once
// A list of texts whose characters live in a byte arena. Texts are only
// appended; the oldest may be dropped, and the others keep their numbers.

#include <cstdint>
#include <string_view>

#include "base/byte_arena.h"
#include "base/chunked_vector.h"

namespace norvala {

// An append-only list of texts (single-byte characters, up to 1 MiB each).
class TextList {
 public:
  void Append(std::string_view text);
  // One more than the number of the newest text.
  std::size_t size() const { return first_ + items_.size(); }
  // No texts, keeping the first chunks of memory for the next ones.
  void Clear() {
    arena_.Clear();
    items_.clear();
    first_ = 0;
  }
  // Text i, for i from First() to size() - 1.
  std::string_view operator[](std::size_t i) const {
    const Item& it = items_[i - first_];
    return {arena_.At(it.offset), it.length};
  }
  // The number of the oldest text kept.
  std::size_t First() const { return first_; }
  // Drops the texts numbered below first (at most all but the newest).
  void DropBefore(std::size_t first);
  std::uint64_t BytesHeld() const { return arena_.BytesHeld() + items_.BytesHeld(); }

 private:
  struct Item {
    std::uint64_t offset;
    std::uint32_t length;
  };
  ByteArena arena_;
  ChunkedVector<Item> items_;
  std::size_t first_ = 0;  // texts dropped
};

}  // namespace norvala
