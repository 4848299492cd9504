#pragma once
// Append-only storage for long lists: elements live in fixed-size chunks, so
// growing a list of millions never copies what is already there and never
// needs twice its size at once.

#include <cstddef>
#include <memory>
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

}  // namespace norvala
