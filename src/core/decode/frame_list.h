#pragma once
// The listed data frames: for each, its number in its log, its tag and
// where its payload lies. A frame read from a log file keeps no copy of its
// bytes: its payload is read again from the log when a row is shown,
// filtered or written, and checked against what was decoded. Frames that
// come from no file (bytes in memory, a live link) keep their payloads here.
// A SatNOGS export's frames are read again from their lines' hex digits.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/byte_arena.h"
#include "base/chunked_vector.h"
#include "base/unique_fd.h"
#include "core/decode/packet_tests.h"

namespace norvala {

// A log file as it was when its frames were listed.
struct LogIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// How a log file holds its frames' bytes.
enum class LogForm : std::uint8_t {
  Kiss,           // escaped between FENDs; a frame's offset is its first byte
  SatnogsExport,  // hex digits, one frame a line; a frame's offset is its first digit
};

struct ListedFrame {
  std::uint64_t number;         // FramesInFile when listed
  std::uint16_t payloadLength;  // bytes at positions 18 .. min(L - 1, 512)
  PacketTag tag;
};

class FrameList {
 public:
  FrameList();
  ~FrameList();
  FrameList(const FrameList&) = delete;
  FrameList& operator=(const FrameList&) = delete;

  // The frames added from now on lie in this log file (fromFile) or are
  // kept here (fromMemory).
  // A log decoded again is said again when it changes; a recording that
  // goes on growing is not (anew false). `backFrom` nonzero: the frames
  // come from the file's end towards its start (an export read newest
  // line first), every offset below backFrom.
  void FromFile(const std::string& path, LogIdentity identity, bool anew = true, LogForm form = LogForm::Kiss,
                std::uint64_t backFrom = 0);
  void FromMemory();

  // A data frame; `offset` is where its first escaped byte lies in the
  // file (ignored for frames kept here).
  void Add(std::uint64_t number, std::uint64_t offset, std::span<const std::uint8_t> payload, PacketTag tag);

  std::size_t size() const { return size_; }
  ListedFrame At(std::size_t i) const;

  // Frame i's payload, or nothing when its log can no longer give the bytes
  // that were decoded (changed, truncated, replaced or gone). The span stays
  // valid until the next call.
  std::optional<std::span<const std::uint8_t>> Payload(std::size_t i) const;
  // The first log found changed since the last call (empty: none). Each
  // log is handed on once, until it is decoded again.
  std::string TakeChanged();

  // Drops the n oldest frames.
  void PopFront(std::size_t n);
  void Clear();

  std::uint64_t BytesHeld() const;

 private:
  // Frames in runs of up to kBlockFrames from one source, with consecutive
  // numbers and offsets within reach of the run's base.
  struct Block {
    std::uint64_t first;   // index of its first frame since the list began
    std::uint64_t base;    // file offset, or arena offset, of its first frame
    std::uint64_t number;  // of its first frame
    std::uint64_t check;   // of its frames' payloads, in order
    std::uint32_t source;  // index into sources_
    std::uint32_t count;
  };
  struct Source {
    std::string path;  // empty: the frames are kept in the arena
    LogIdentity identity;
    LogForm form = LogForm::Kiss;
    // Nonzero: a block's offsets are counted back from here, so that they
    // still grow from frame to frame.
    std::uint64_t backFrom = 0;
    mutable bool said = false;  // its change was handed on by TakeChanged
  };
  static constexpr std::uint32_t kBlockFrames = 64;
  static constexpr unsigned kDeltaBits = 19;
  static constexpr unsigned kLengthBits = 9;
  static constexpr std::uint32_t kTagBits = 4;

  std::size_t BlockOf(std::uint64_t index) const;
  // Lets go of the file held open for reading again.
  void CloseFiles() const;
  std::uint32_t Packed(std::uint64_t index) const { return packed_[static_cast<std::size_t>(index - packedFirst_)]; }
  // Reads, de-escapes and checks a block's payloads into cache_; false
  // when its log no longer gives the decoded bytes.
  bool LoadBlock(std::size_t b) const;
  // The same for an export's hex digits.
  bool LoadHexBlock(const Block& b, const Source& source) const;

  std::vector<Source> sources_;
  std::uint32_t current_ = 0;
  ChunkedVector<Block, 4096> blocks_;
  // Per frame: delta from its block's base, payload length and tag.
  ChunkedVector<std::uint32_t> packed_;
  ByteArena kept_;
  std::uint64_t dropped_ = 0;      // frames dropped from the front
  std::uint64_t packedFirst_ = 0;  // the index of packed_[0]
  std::size_t size_ = 0;

  // The last block read from its log, its payloads one after another.
  mutable std::optional<std::uint64_t> cachedBlock_;  // by its first frame
  mutable bool cachedGood_ = false;
  mutable std::vector<std::uint8_t> cache_;
  mutable std::vector<std::uint32_t> cacheAt_;  // where each frame's payload starts in cache_
  mutable std::vector<std::uint8_t> raw_;
  mutable std::uint32_t openSource_ = UINT32_MAX;
  mutable UniqueFd open_;
  mutable std::string changedPath_;
  mutable std::size_t blockHint_ = 0;  // the block BlockOf found last
};

}  // namespace norvala
