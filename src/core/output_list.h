#pragma once
// The Outputs list: a line for every camera chunk and telemetry request.
// A line is kept as the few values it shows and written only when it is
// read (shown, exported, handed to a sink): most lines of a long log are
// never looked at, and their text would cost more than the log's own bytes.

#include <cstdint>
#include <span>
#include <string>

#include "base/chunked_vector.h"
#include "base/text_list.h"

namespace norvala {

class OutputList {
 public:
  // `times` must outlive the list; a request line begins with one of its texts.
  explicit OutputList(const TextList& times) : times_(&times) {}

  // "cam #…" with the chunk counter after the chunk and its header as decoded.
  void AddCamChunk(std::int64_t camCount, unsigned slotId, std::uint32_t address, std::uint32_t length);
  // "<time> | tlm on request | frame: … | cmd: …" from the first 8 payload bytes.
  void AddRequest(std::uint32_t timeIndex, std::span<const std::uint8_t> payload);

  std::size_t size() const { return lines_.size(); }
  bool empty() const { return lines_.empty(); }
  std::string operator[](std::size_t i) const;
  void AppendTo(std::size_t i, std::string& out) const;
  // Drops the n oldest lines (n <= size()); line n becomes line 0.
  void DropFront(std::size_t n) { lines_.pop_front(n); }
  void Clear() { lines_.clear(); }
  // The lowest time index a kept line begins with, or `none`.
  std::size_t LowestTime(std::size_t none) const;
  std::uint64_t BytesHeld() const { return lines_.BytesHeld(); }

 private:
  // A chunk: head = kind bit clear, slot << 55, count; words = address, length.
  // A request: head = kind bit, bytes kept << 32, time index; words = payload bytes 0-3 and 4-7.
  struct Line {
    std::uint64_t head;
    std::uint32_t words[2];
  };
  static constexpr std::uint64_t kRequest = std::uint64_t{1} << 63;
  static constexpr std::uint64_t kCountMask = (std::uint64_t{1} << 55) - 1;

  const TextList* times_;
  ChunkedVector<Line> lines_;
};

}  // namespace norvala
