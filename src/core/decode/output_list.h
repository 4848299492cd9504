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

  std::size_t size() const { return static_cast<std::size_t>(size_); }
  bool empty() const { return size_ == 0; }
  std::string operator[](std::size_t i) const;
  void AppendTo(std::size_t i, std::string& out) const;
  // operator[](i).size(), counted without writing the line: a view measures
  // every new line for its widest.
  std::size_t LineLength(std::size_t i) const;
  // Drops the n oldest lines (n <= size()); line n becomes line 0.
  void DropFront(std::size_t n);
  void Clear();
  // The lowest time index a kept line begins with, or `none`.
  std::size_t LowestTime(std::size_t none) const;
  std::uint64_t BytesHeld() const { return records_.BytesHeld() + stretches_.BytesHeld(); }

 private:
  // A chunk: head = kind bit clear, slot << 55, count; words = address, length.
  // A request: head = kind bit, bytes kept << 32, time index; words = payload bytes 0-3 and 4-7.
  struct Record {
    std::uint64_t head;
    std::uint32_t words[2];
    bool operator==(const Record&) const = default;
  };
  // Lines from firstLine on, up to the next stretch: one record each from
  // firstRecord on, or all the one record firstRecord (a run of equal
  // lines, such as requests from one-byte frames behind one time text,
  // which would otherwise cost several times the log).
  struct Stretch {
    std::uint64_t firstLine;
    std::uint64_t firstRecord;
    bool repeat;
  };
  static constexpr std::uint64_t kRequest = std::uint64_t{1} << 63;
  static constexpr std::uint64_t kCountMask = (std::uint64_t{1} << 55) - 1;

  void Add(const Record& record);
  // The record of line `line` (counted since the list began).
  const Record& RecordOf(std::uint64_t line) const;

  const TextList* times_;
  ChunkedVector<Record> records_;
  ChunkedVector<Stretch, 4096> stretches_;
  std::uint64_t linesDropped_ = 0;
  std::uint64_t recordsDropped_ = 0;
  std::uint64_t size_ = 0;
  mutable std::size_t stretchHint_ = 0;
};

}  // namespace norvala
