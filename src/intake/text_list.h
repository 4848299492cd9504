#pragma once
// Append-only storage for long lists: elements and bytes live in fixed-size
// chunks, so growing a list of millions never copies what is already there
// and never needs twice its size at once.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace norvala {

template <typename T, std::size_t ChunkElements = 65536>
class ChunkedVector {
 public:
  void push_back(const T& v) {
    if (size_ % ChunkElements == 0 && size_ / ChunkElements == chunks_.size()) {
      chunks_.push_back(std::make_unique<T[]>(ChunkElements));
    }
    chunks_[size_ / ChunkElements][size_ % ChunkElements] = v;
    ++size_;
  }
  const T& operator[](std::size_t i) const { return chunks_[i / ChunkElements][i % ChunkElements]; }
  T& operator[](std::size_t i) { return chunks_[i / ChunkElements][i % ChunkElements]; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Keeps the first n elements (n <= size()).
  void truncate(std::size_t n) {
    size_ = n;
    chunks_.resize((n + ChunkElements - 1) / ChunkElements);
  }
  void clear() { truncate(0); }

 private:
  std::vector<std::unique_ptr<T[]>> chunks_;
  std::size_t size_ = 0;
};

// Bytes in chunks of 1 MiB; a block handed out never straddles two chunks.
class ByteArena {
 public:
  static constexpr std::size_t kChunk = std::size_t{1} << 20;

  // Copies n bytes (n <= kChunk) and returns their offset.
  std::uint64_t Append(const void* data, std::size_t n);
  const char* At(std::uint64_t offset) const {
    return chunks_[offset / kChunk].get() + offset % kChunk;
  }
  std::uint64_t BytesHeld() const { return chunks_.size() * kChunk; }

 private:
  std::vector<std::unique_ptr<char[]>> chunks_;
  std::size_t used_ = kChunk;  // in the last chunk
};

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
