#include "base/text_list.h"

#include <algorithm>

namespace norvala {

void TextList::Append(std::string_view text) {
  text = text.substr(0, std::min(text.size(), ByteArena::kChunk));
  const std::uint64_t offset = arena_.Append(text.data(), text.size());
  items_.push_back({offset, static_cast<std::uint32_t>(text.size())});
}

}  // namespace norvala
