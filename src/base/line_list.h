#pragma once
// A list of lines (appended; the oldest may be dropped), where a line may begin with a text of
// another TextList (a time text): that text is shared, never copied, so a
// million lines behind one long text cost no more than their own parts. A
// tail equal to the one before shares its bytes too.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/byte_arena.h"
#include "base/chunked_vector.h"
#include "base/text_list.h"

namespace norvala {

class LineList {
 public:
  // `heads` must outlive the list; its texts are never changed, only appended.
  explicit LineList(const TextList& heads) : heads_(&heads) {}

  // A line of its own.
  void Append(std::string_view line);
  // The line heads[head] followed by tail.
  void AppendBehind(std::uint32_t head, std::string_view tail);

  std::size_t size() const { return items_.size(); }
  // No lines, keeping the first chunks of memory for the next ones.
  void Clear() {
    tails_.Clear();
    items_.clear();
  }
  std::string operator[](std::size_t i) const;
  void AppendTo(std::size_t i, std::string& out) const;
  // Drops the n oldest lines (n <= size()); line n becomes line 0.
  void DropFront(std::size_t n);
  // The lowest number of a heads text that a kept line begins with, or
  // `none` when no line has one.
  std::size_t LowestHead(std::size_t none) const;
  std::uint64_t BytesHeld() const { return tails_.BytesHeld() + items_.BytesHeld(); }

 private:
  static constexpr std::uint32_t kNoHead = UINT32_MAX;
  struct Item {
    std::uint64_t offset;  // of the tail in the arena
    std::uint32_t length;
    std::uint32_t head;
  };
  void Add(std::uint32_t head, std::string_view tail);

  const TextList* heads_;
  ByteArena tails_;
  ChunkedVector<Item> items_;
};

}  // namespace norvala
