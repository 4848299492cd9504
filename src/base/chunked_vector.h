#pragma once
// Storage for long lists: elements live in fixed-size chunks, so growing a
// list of millions never copies what is already there and never needs twice
// its size at once. The oldest elements may be dropped (a rolling list);
// their chunks are handed back as soon as they hold none that is kept.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace norvala {

template <typename T, std::size_t ChunkElements = 65536>
class ChunkedVector {
 public:
  void push_back(const T& v) {
    const std::size_t at = first_ + size_;
    if (at % ChunkElements == 0 && at / ChunkElements == chunks_.size()) {
      // Not zeroed: an element is read only after it was pushed, and a
      // chunk's pages are touched only as it fills.
      chunks_.push_back(std::make_unique_for_overwrite<T[]>(ChunkElements));
    }
    chunks_[at / ChunkElements][at % ChunkElements] = v;
    ++size_;
  }
  const T& operator[](std::size_t i) const {
    const std::size_t at = first_ + i;
    return chunks_[at / ChunkElements][at % ChunkElements];
  }
  T& operator[](std::size_t i) {
    const std::size_t at = first_ + i;
    return chunks_[at / ChunkElements][at % ChunkElements];
  }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The memory the chunks take, kept or not yet filled.
  std::size_t BytesHeld() const { return chunks_.size() * ChunkElements * sizeof(T); }
  // Keeps the first n elements (n <= size()), and the first chunk for the
  // elements to come.
  void truncate(std::size_t n) {
    size_ = n;
    if (n == 0) first_ = 0;
    const std::size_t needed = (first_ + n + ChunkElements - 1) / ChunkElements;
    chunks_.resize(std::min(chunks_.size(), std::max<std::size_t>(1, needed)));
  }
  void clear() { truncate(0); }
  // Drops the n oldest elements (n <= size()); what was element n is now 0.
  void pop_front(std::size_t n) {
    first_ += n;
    size_ -= n;
    const std::size_t freed = std::min(first_ / ChunkElements, chunks_.size() - 1);
    if (freed > 0) {
      chunks_.erase(chunks_.begin(), chunks_.begin() + static_cast<std::ptrdiff_t>(freed));
      first_ -= freed * ChunkElements;
    }
  }

 private:
  std::vector<std::unique_ptr<T[]>> chunks_;
  std::size_t first_ = 0;  // of element 0 in chunks_[0]
  std::size_t size_ = 0;
};

// The index of the last element whose key (keyOf(element)) is at or before
// `key`, for a list sorted by that key whose first element's key is at or
// before it.
template <typename T, std::size_t N, typename KeyOf>
std::size_t LastAtOrBefore(const ChunkedVector<T, N>& v, std::uint64_t key, KeyOf keyOf) {
  std::size_t lo = 0;
  std::size_t hi = v.size();
  while (hi - lo > 1) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (keyOf(v[mid]) <= key) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// The same, for lists mostly read in order: the element found last (`hint`)
// or the one after it is tried before a search, and hint is set to the
// element found. The hint is checked, so a stale one does no harm.
template <typename T, std::size_t N, typename KeyOf>
std::size_t LastAtOrBefore(const ChunkedVector<T, N>& v, std::uint64_t key, KeyOf keyOf, std::size_t& hint) {
  const auto holds = [&](std::size_t i) {
    return i < v.size() && keyOf(v[i]) <= key && (i + 1 == v.size() || keyOf(v[i + 1]) > key);
  };
  if (!holds(hint)) hint = holds(hint + 1) ? hint + 1 : LastAtOrBefore(v, key, keyOf);
  return hint;
}

}  // namespace norvala
