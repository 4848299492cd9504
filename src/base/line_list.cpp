/*
 * Keeps lines as fixed-size items in a ChunkedVector, with their tails in a ByteArena and an
 * optional head that indexes the shared TextList. The head and tail are joined only when a line is
 * read back, and DropFront trims the items and the arena together.
 */
#include "base/line_list.h"

#include <algorithm>
#include <string_view>

namespace norvala {

void LineList::Add(std::uint32_t head, std::string_view tail) {
  // A tail longer than one arena chunk is cut to kChunk bytes, because ByteArena::Append takes no
  // more than that.
  tail = tail.substr(0, std::min(tail.size(), ByteArena::kChunk));
  if (!items_.empty()) {
    const Item& last = items_[items_.size() - 1];
    // Only the line just before is compared, so tails shared this way keep arena offsets in
    // non-decreasing order.
    if (last.length == tail.size() && (tail.empty() || std::string_view(tails_.At(last.offset), last.length) == tail)) {
      items_.push_back({last.offset, last.length, head});
      return;
    }
  }
  const std::uint64_t offset = tails_.Append(tail.data(), tail.size());
  items_.push_back({offset, static_cast<std::uint32_t>(tail.size()), head});
}

void LineList::Append(std::string_view line) { Add(kNoHead, line); }

void LineList::AppendBehind(std::uint32_t head, std::string_view tail) { Add(head, tail); }

void LineList::AppendTo(std::size_t i, std::string& out) const {
  const Item& it = items_[i];
  if (it.head != kNoHead) out += (*heads_)[it.head];
  if (it.length > 0) out.append(tails_.At(it.offset), it.length);
}

std::string LineList::operator[](std::size_t i) const {
  std::string out;
  AppendTo(i, out);
  return out;
}

void LineList::DropFront(std::size_t n) {
  if (n == 0) return;
  items_.pop_front(n);
  if (!items_.empty()) tails_.DropBefore(items_[0].offset);
}

std::size_t LineList::LowestHead(std::size_t none) const {
  // Heads are appended in order, so the first line with a head has the lowest.
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].head != kNoHead) return items_[i].head;
  }
  return none;
}

}  // namespace norvala
