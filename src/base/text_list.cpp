/*
 * Each text is cut to one arena chunk, then recorded as its offset and length.
 */
#include "base/text_list.h"

#include <algorithm>

namespace norvala {

void TextList::Append(std::string_view text) {
  text = text.substr(0, std::min(text.size(), ByteArena::kChunk));
  const std::uint64_t offset = arena_.Append(text.data(), text.size());
  items_.push_back({offset, static_cast<std::uint32_t>(text.size())});
}

void TextList::DropBefore(std::size_t first) {
  // The newest text is always kept: with texts 0..4, DropBefore(9) drops 0..3.
  first = std::min(first, size() - std::min<std::size_t>(size(), 1));
  if (first <= first_) return;
  items_.pop_front(first - first_);
  first_ = first;
  // The arena is told to drop the bytes before the oldest kept text.
  arena_.DropBefore(items_[0].offset);
}

}  // namespace norvala
