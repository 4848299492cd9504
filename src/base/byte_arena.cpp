#include "base/byte_arena.h"

#include <algorithm>
#include <cstring>

namespace norvala {

std::uint64_t ByteArena::Append(const void* data, std::size_t n) {
  // A full chunk is never handed out, not even for an empty block: every
  // offset must name a byte of an existing chunk.
  if (used_ == kChunk || kChunk - used_ < n) {
    // Not zeroed: only bytes copied in are ever read.
    chunks_.push_back(std::make_unique_for_overwrite<char[]>(kChunk));
    used_ = 0;
  }
  const std::uint64_t offset = (dropped_ + chunks_.size() - 1) * kChunk + used_;
  if (n != 0) std::memcpy(chunks_.back().get() + used_, data, n);
  used_ += n;
  return offset;
}

void ByteArena::DropBefore(std::uint64_t offset) {
  // The last chunk stays: new blocks go there.
  const std::uint64_t chunk = offset / kChunk;
  if (chunk <= dropped_ || chunks_.size() < 2) return;
  const std::uint64_t n = std::min<std::uint64_t>(chunk - dropped_, chunks_.size() - 1);
  chunks_.erase(chunks_.begin(), chunks_.begin() + static_cast<std::ptrdiff_t>(n));
  dropped_ += n;
}

}  // namespace norvala
