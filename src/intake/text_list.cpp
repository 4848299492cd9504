#include "intake/text_list.h"

#include <algorithm>
#include <cstring>

namespace norvala {

std::uint64_t ByteArena::Append(const void* data, std::size_t n) {
  // A full chunk is never handed out, not even for an empty block: every
  // offset must name a byte of an existing chunk.
  if (used_ == kChunk || kChunk - used_ < n) {
    chunks_.push_back(std::make_unique<char[]>(kChunk));
    used_ = 0;
  }
  const std::uint64_t offset = (chunks_.size() - 1) * kChunk + used_;
  if (n != 0) std::memcpy(chunks_.back().get() + used_, data, n);
  used_ += n;
  return offset;
}

void TextList::Append(std::string_view text) {
  text = text.substr(0, std::min(text.size(), ByteArena::kChunk));
  const std::uint64_t offset = arena_.Append(text.data(), text.size());
  items_.push_back({offset, static_cast<std::uint32_t>(text.size())});
}

}  // namespace norvala
