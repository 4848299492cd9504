#pragma once
// Bytes kept in fixed-size chunks, handed out by offset, so that millions of
// small blocks cost one allocation per MiB and are never moved.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace norvala {

// Bytes in chunks of 1 MiB; a block handed out never straddles two chunks.
class ByteArena {
 public:
  static constexpr std::size_t kChunk = std::size_t{1} << 20;

  // Copies n bytes (n <= kChunk) and returns their offset.
  std::uint64_t Append(const void* data, std::size_t n);
  const char* At(std::uint64_t offset) const {
    return chunks_[offset / kChunk - dropped_].get() + offset % kChunk;
  }
  std::uint64_t BytesHeld() const { return chunks_.size() * kChunk; }
  // Forgets every block, keeping the first chunk for the next ones.
  void Clear() {
    if (chunks_.size() > 1) chunks_.resize(1);
    used_ = chunks_.empty() ? kChunk : 0;
    dropped_ = 0;
  }
  // Hands back the chunks that hold only blocks before offset; the offsets
  // of the blocks kept stay as they were.
  void DropBefore(std::uint64_t offset);

 private:
  std::vector<std::unique_ptr<char[]>> chunks_;
  std::size_t used_ = kChunk;  // in the last chunk
  std::uint64_t dropped_ = 0;  // chunks handed back before chunks_[0]
};

}  // namespace norvala
