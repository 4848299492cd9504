/*
 * Keeps the Outputs lines as packed records, each a 64-bit head and two 32-bit words, and rebuilds
 * a line's text only when it is read. Add stores equal consecutive records once and maps lines to
 * records through stretches: a plain stretch gives each line its own record in turn, and a repeat
 * stretch gives all its lines one record. Lines and records are numbered from the list's start.
 * linesDropped_ and recordsDropped_ turn those numbers into indices into the chunked vectors after
 * DropFront or Clear. RecordOf, found through LastAtOrBefore with a hint, serves both AppendTo and
 * LineLength.
 */
#include "core/decode/output_list.h"

#include <algorithm>
#include <string_view>

#include "core/decode/packet_tests.h"
#include "images/cam_decoder.h"

namespace norvala {

void OutputList::AddCamChunk(std::int64_t camCount, unsigned slotId, std::uint32_t address, std::uint32_t length) {
  // The counter goes up by one per chunk from 0: 2^55 chunks lie far beyond
  // any log or session.
  const auto count = static_cast<std::uint64_t>(camCount) & kCountMask;
  // Bit 63 stays clear to mark a chunk, and the slot's low 8 bits sit above the 55-bit count: slot
  // 2 with count 7 gives 2 << 55 | 7.
  Add({std::uint64_t{slotId & 0xFFu} << 55 | count, {address, length}});
}

void OutputList::AddRequest(std::uint32_t timeIndex, std::span<const std::uint8_t> payload) {
  // Up to 8 bytes are packed little-endian, four to a word: bytes 01 02 03 give words[0] =
  // 0x030201, words[1] = 0 and kept 3, and the time index fills the head's low 32 bits.
  const std::size_t kept = std::min<std::size_t>(payload.size(), 8);
  std::uint32_t words[2] = {0, 0};
  for (std::size_t i = 0; i < kept; ++i) words[i / 4] |= std::uint32_t{payload[i]} << (8 * (i % 4));
  Add({kRequest | std::uint64_t{kept} << 32 | timeIndex, {words[0], words[1]}});
}

void OutputList::Add(const Record& record) {
  // These are the numbers, counted since the list began, that the new line and a new record would
  // get.
  const std::uint64_t line = linesDropped_ + size_;
  const std::uint64_t next = recordsDropped_ + records_.size();
  // A line equal to the one before adds no record: for lines A, A, A, B, the first A opens stretch
  // {0, 0, plain}, the second turns it into a repeat, the third changes nothing, and B opens {3,
  // 1, plain} with record 1.
  if (size_ > 0 && records_[records_.size() - 1] == record) {
    Stretch& last = stretches_[stretches_.size() - 1];
    if (!last.repeat) {
      // The line before starts a run: on its own, its stretch becomes the run.
      if (last.firstLine == line - 1) {
        last.repeat = true;
      } else {
        // The repeat starts at the previous line and its record; the earlier lines of the plain
        // stretch keep their own records.
        stretches_.push_back({line - 1, next - 1, true});
      }
    }
  } else {
    // A plain stretch that is already last goes on covering the new record.
    if (stretches_.empty() || stretches_[stretches_.size() - 1].repeat) stretches_.push_back({line, next, false});
    records_.push_back(record);
  }
  ++size_;
}

const OutputList::Record& OutputList::RecordOf(std::uint64_t line) const {
  const Stretch& s =
      stretches_[LastAtOrBefore(stretches_, line, [](const Stretch& st) { return st.firstLine; }, stretchHint_)];
  // In a plain stretch the record advances with the line.
  const std::uint64_t record = s.repeat ? s.firstRecord : s.firstRecord + (line - s.firstLine);
  return records_[static_cast<std::size_t>(record - recordsDropped_)];
}

void OutputList::DropFront(std::size_t n) {
  if (n == 0) return;
  if (n >= size_) {
    Clear();
    return;
  }
  const std::uint64_t first = linesDropped_ + n;
  std::size_t gone = 0;
  while (gone + 1 < stretches_.size() && stretches_[gone + 1].firstLine <= first) ++gone;
  stretches_.pop_front(gone);
  // The first stretch now starts at the first line kept, with its record.
  Stretch& s = stretches_[0];
  // A plain stretch skips the records of its dropped lines; a repeat stretch keeps its single
  // record.
  if (!s.repeat) s.firstRecord += first - s.firstLine;
  s.firstLine = first;
  const std::uint64_t recordsGone = s.firstRecord - recordsDropped_;
  // No kept line names a record before this one.
  records_.pop_front(static_cast<std::size_t>(recordsGone));
  recordsDropped_ = s.firstRecord;
  linesDropped_ = first;
  size_ -= n;
  // The hint was an index into the stretches that just shifted.
  stretchHint_ = 0;
}

void OutputList::Clear() {
  // The dropped counts advance rather than reset, so lines added later keep counting on from the
  // list's start.
  linesDropped_ += size_;
  recordsDropped_ += records_.size();
  records_.clear();
  stretches_.clear();
  size_ = 0;
  stretchHint_ = 0;
}

void OutputList::AppendTo(std::size_t i, std::string& out) const {
  const Record& line = RecordOf(linesDropped_ + i);
  if ((line.head & kRequest) == 0) {
    AppendCamOutputLine(out, static_cast<std::int64_t>(line.head & kCountMask), static_cast<unsigned>(line.head >> 55 & 0xFF),
                        line.words[0], line.words[1]);
    return;
  }
  std::uint8_t bytes[8];
  // A count of at most 8 fits in these four bits.
  const std::size_t kept = line.head >> 32 & 0xF;
  for (std::size_t k = 0; k < kept; ++k) bytes[k] = static_cast<std::uint8_t>(line.words[k / 4] >> (8 * (k % 4)));
  const RequestIdentifiers ids = RequestIdentifierTexts({bytes, kept});
  // The head's low 32 bits index the shared time texts.
  out += (*times_)[static_cast<std::uint32_t>(line.head)];
  out += " | tlm on request | frame: ";
  out += ids.frame;
  out += " | cmd: ";
  out += ids.command;
}

namespace {

// Characters AppendCamOutputLine gives a whole number in `base`, padded to `width`.
std::size_t PaddedLength(std::uint64_t value, std::size_t width, unsigned base = 10) {
  // Value 12345 with width 4 has five digits; value 0 counts one digit, so its width wins.
  std::size_t digits = 1;
  while (value >= base) {
    value /= base;
    ++digits;
  }
  return std::max(digits, width);
}

constexpr std::size_t Chars(std::string_view text) { return text.size(); }

}  // namespace

std::size_t OutputList::LineLength(std::size_t i) const {
  const Record& line = RecordOf(linesDropped_ + i);
  if ((line.head & kRequest) == 0) {
    // "cam #" count " | id: " slot " | addr: " address " | " hex address " | len: " length " | "
    return Chars("cam # | id:  | addr:  |  | len:  | ") + PaddedLength(line.head & kCountMask, 4) +
           PaddedLength(line.head >> 55 & 0xFF, 3) + PaddedLength(line.words[0], 6) + PaddedLength(line.words[0], 0, 16) +
           PaddedLength(line.words[1], 4);
  }
  // The identifiers are pieces of the kept bytes' dump, three characters a byte.
  const std::size_t dump = 3 * (line.head >> 32 & 0xF);
  const std::size_t frame = std::min<std::size_t>(dump, 11);
  // With 8 bytes kept the dump is 24 characters, giving frame 11 and command min(12, 11) = 11.
  // With 4 kept it is 12, below the 13 that RequestIdentifierTexts needs for a command.
  const std::size_t command = dump >= 13 ? std::min<std::size_t>(dump - 12, 11) : 0;
  return (*times_)[static_cast<std::uint32_t>(line.head)].size() + Chars(" | tlm on request | frame:  | cmd: ") + frame +
         command;
}

std::string OutputList::operator[](std::size_t i) const {
  std::string out;
  AppendTo(i, out);
  return out;
}

std::size_t OutputList::LowestTime(std::size_t none) const {
  // Times are appended in order, so the first request line has the lowest.
  for (std::size_t r = 0; r < records_.size(); ++r) {
    // Chunk lines carry no time index and are passed over.
    if ((records_[r].head & kRequest) != 0) return static_cast<std::uint32_t>(records_[r].head);
  }
  return none;
}

}  // namespace norvala
