// The merge of several stations' logs: each log is read in blocks as the
// merge needs its frames, sorted in a buffer that reaches 10 minutes back,
// and the logs' frames are taken in time order; the earliest unwritten frame
// gathers, from every other log, the nearest frame with the same bytes within
// the window, and the group is written once, stamped with the earliest time.

#include "core/merge/log_merge.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <list>
#include <map>
#include <ostream>
#include <string_view>
#include <unordered_map>

#include "base/path_text.h"
#include "base/read_file.h"
#include "base/replacing_file.h"
#include "core/decode/time_text.h"
#include "decoders/packet_ids.h"
#include "images/cam_coverage.h"
#include "images/cam_decoder.h"
#include "images/coverage_view.h"
#include "kiss/frame_buffer.h"
#include "kiss/kiss_framer.h"
#include "kiss/kiss_writer.h"
#include "kiss/time_stamp.h"

namespace norvala {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Frames before a log's first readable stamp sort before everything else.
constexpr std::int64_t kFirstKey = INT64_MIN;
// Frames with no readable time ride with the frame before them; past this
// many bytes they start a group of their own at the same place, so that a
// log whose stamps stop reading cannot gather itself in memory.
constexpr std::size_t kFollowerBytesLimit = std::size_t{1} << 20;
// Merged output is gathered in memory and handed to the writer once it reaches 1 MiB.
constexpr std::size_t kOutputBlock = std::size_t{1} << 20;

// Serves a byte vector in order; Read returns 0 once every byte has been given.
class MemoryMergeSource : public MergeSource {
 public:
  explicit MemoryMergeSource(Bytes bytes) : bytes_(std::move(bytes)) {}
  Result<std::size_t> Read(std::uint8_t* data, std::size_t n) override {
    // at_ never passes the size, so the subtraction cannot wrap.
    const std::size_t take = std::min(n, bytes_.size() - at_);
    if (take > 0) std::memcpy(data, bytes_.data() + at_, take);  // an empty log has no bytes to point at
    at_ += take;
    return take;
  }
  std::uint64_t Size() const override { return bytes_.size(); }
  std::uint64_t Passed() const override { return at_; }

 private:
  Bytes bytes_;
  std::size_t at_ = 0;
};

// Reads a log from an open descriptor, counting the bytes that have passed. Size is the size given
// at open and is not checked again.
class FileMergeSource : public MergeSource {
 public:
  FileMergeSource(UniqueFd fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}
  Result<std::size_t> Read(std::uint8_t* data, std::size_t n) override {
    for (;;) {
      // A read interrupted by a signal is tried again; any other error becomes the returned
      // failure.
      const ssize_t got = ::read(fd_.Get(), data, n);
      if (got >= 0) {
        passed_ += static_cast<std::uint64_t>(got);
        return static_cast<std::size_t>(got);
      }
      if (errno == EINTR) continue;
      return ErrnoFailure();
    }
  }
  std::uint64_t Size() const override { return size_; }
  std::uint64_t Passed() const override { return passed_; }

 private:
  UniqueFd fd_;
  std::uint64_t size_;
  std::uint64_t passed_ = 0;
};

// A SatNOGS export, handed over as the KISS log its lines read as.
class ExportMergeSource : public MergeSource {
 public:
  // Members are built in declaration order: fd_ takes the descriptor, bytes_ reads through it, and
  // kiss_ is built over bytes_. Reordering the declarations would break this.
  ExportMergeSource(UniqueFd fd, std::uint64_t size) : fd_(std::move(fd)), bytes_(fd_.Get()), size_(size), kiss_(bytes_, size) {}
  // Must succeed before reading; OpenMergeLogs keeps only the failure otherwise.
  Status Begin() { return kiss_.Begin(); }
  Result<std::size_t> Read(std::uint8_t* data, std::size_t n) override { return kiss_.Read(data, n); }
  std::uint64_t Size() const override { return size_; }
  std::uint64_t Passed() const override { return kiss_.Passed(); }
  // Called once, at the log's end, to mark it as an export and hand over the count of lines it
  // could not read.
  void Account(MergeLogStats& stats) override {
    stats.satnogsExport = true;
    stats.badLines = kiss_.BadLines();
  }

 private:
  UniqueFd fd_;
  FileBytes bytes_;
  std::uint64_t size_;
  ExportAsKiss kiss_;
};

// A camera chunk as the log reader tests it, noted in a coverage.
void NoteFrame(FrameBuffer& fb, CamCoverage& coverage, const std::uint8_t* head, std::uint64_t length) {
  fb.Store(head, static_cast<std::size_t>(std::min<std::uint64_t>(length, FrameBuffer::kLast)));
  if (head[0] == kStampCommand) return;
  const auto last = std::min<std::uint64_t>(length - 1, FrameBuffer::kLast);
  // A last position below 19 means the frame has at most one payload byte.
  if (last < 19) return;  // the chunk test needs two payload bytes
  const auto ids = *fb.Run(18, kCamIds.size());
  for (std::size_t i = 0; i < kCamIds.size(); ++i) {
    if ((ids[i] & kCamMask[i]) != kCamIds[i]) return;
  }
  coverage.AddChunk(*ReadU8(fb, kCamSlotIdPosition), *ReadU32LE(fb, kCamAddressPosition));
}

// A data frame and the frames with no readable time that follow it.
struct Unit {
  // The whole KISS frame, stored so that copies in other logs can be compared byte for byte.
  Bytes frame;
  std::int64_t key = 0;                // its place in the merge
  std::optional<std::int64_t> millis;  // its own readable time
  bool matchable = false;              // in time order with a readable time
  // Opening order within the log; it breaks ties between equal keys.
  std::uint64_t seq = 0;
  // Hash of the frame bytes, used to find possible copies through a log's index.
  std::size_t hash = 0;
  std::vector<Bytes> followers;
  // Sum of the followers' lengths, capped by kFollowerBytesLimit.
  std::size_t followerBytes = 0;
  std::size_t Held() const { return frame.size() + followerBytes; }
};

// Hashes the bytes as a string view; equal hashes are only candidates and the bytes are compared
// later.
std::size_t HashOf(const Bytes& b) {
  return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

// One log, read as far as the merge needs it. Groups leave the sorting
// buffer for `pending` once the log's stamps have gone 10 minutes past them,
// or earlier when the log holds more than its share of memory (a stuck
// clock, stamps that jump back): they are then taken as they come.
class LogStream {
 public:
  // A null source is a log that could not be opened: it starts at its end and never reads.
  LogStream(MergeSource* source, MergeLogStats& stats, std::size_t heldLimit)
      : source_(source), stats_(stats), heldLimit_(heldLimit) {
    if (source_ == nullptr) eof_ = true;
  }

  bool AtEnd() const { return eof_; }
  // Every group still to come sorts at or after this.
  std::int64_t Watermark() const { return watermark_; }

  // Reads the next block; false when there was nothing more.
  bool ReadBlock(std::uint64_t& bytesRead) {
    if (eof_) return false;
    const std::uint64_t passed = source_->Passed();
    const Result<std::size_t> got = source_->Read(block_.data(), block_.size());
    // The bytes counted are those the source reports as passed, which for an export are the file's
    // bytes and not the KISS bytes it returns.
    bytesRead += source_->Passed() - passed;
    if (!got.ok() || got.value() == 0) {
      if (!got.ok()) stats_.read = got.failure();
      source_->Account(stats_);
      eof_ = true;
      // At the end the open group is closed, and the watermark at its maximum lets Release move
      // every buffered group to pending.
      CloseOpen();
      watermark_ = INT64_MAX;
      Release();
      return false;
    }
    framer_.Feed(block_.data(), got.value(), [this](const std::uint8_t* head, std::uint64_t length) { OnFrame(head, length); });
    return true;
  }

  const CamCoverage& Coverage() const { return coverage_; }
  // Whether the log holds as much as it may: the merge then reads no further
  // ahead in it for a window.
  bool Full() const { return pendingBytes_ >= heldLimit_; }

  // Groups that have left the sorting buffer, in the order they left. List iterators stay valid
  // while other groups are erased, which lets the index hold them.
  std::list<Unit> pending;
  std::unordered_map<std::size_t, std::vector<std::list<Unit>::iterator>> index;  // matchable pending groups by hash

  // Removes a pending group and returns it. A matchable group is also removed from the index,
  // where Release always put it, and its bytes no longer count toward the log's share.
  Unit Take(std::list<Unit>::iterator it) {
    if (it->matchable) {
      auto found = index.find(it->hash);
      auto& v = found->second;
      v.erase(std::find(v.begin(), v.end(), it));
      if (v.empty()) index.erase(found);
    }
    pendingBytes_ -= it->Held();
    Unit u = std::move(*it);
    pending.erase(it);
    return u;
  }

 private:
  void OnFrame(const std::uint8_t* head, std::uint64_t length) {
    NoteFrame(fb_, coverage_, head, length);
    if (head[0] == kStampCommand) {
      const auto stored = static_cast<std::size_t>(std::min<std::uint64_t>(length, FrameBuffer::kLast));
      const std::span<const std::uint8_t> frame(head, stored);
      // A stamp that cannot be read leaves no time, so the data frames after it are untimed until
      // a readable stamp arrives.
      millis_.reset();
      if (const auto binary = BinaryStampMillis(frame)) {
        // Binary times above INT64_MAX / 2 are left unread, which keeps sums such as a time plus
        // the window inside int64.
        if (*binary <= static_cast<std::uint64_t>(INT64_MAX / 2)) millis_ = static_cast<std::int64_t>(*binary);
      } else {
        AssignStampFrameText(text_, frame, length);
        // Text stamps are parsed to seconds; negative times are left unread and the rest are
        // rounded to milliseconds.
        if (const auto t = ParseTimeText(text_); t && t->seconds >= 0) millis_ = std::llround(t->seconds * 1000);
      }
      return;
    }
    ++stats_.dataFrames;
    // Frames over the limit are counted and left out of the merge.
    if (length > kMergeFrameLimit) {
      ++stats_.tooLong;
      return;
    }
    Bytes bytes(head, head + length);
    if (millis_) {
      const std::int64_t m = *millis_;
      if (!stats_.firstMillis || m < *stats_.firstMillis) stats_.firstMillis = m;
      if (!stats_.lastMillis || m > *stats_.lastMillis) stats_.lastMillis = m;
      Unit u;
      u.millis = m;
      if (watermark_ != kFirstKey && m < watermark_) {
        // Too far back to sort into place: it goes where it comes, after
        // the latest frame of its log so far.
        ++stats_.outOfOrder;
        u.key = latest_;
      } else {
        u.key = m;
        u.matchable = true;
      }
      u.frame = std::move(bytes);
      u.hash = HashOf(u.frame);
      const bool inOrder = u.matchable;
      Open(std::move(u));
      if (inOrder) {
        latest_ = std::max(latest_, m);
        // With a 10-minute reach, a frame at 12:00:00 raises the watermark to 11:50:00, so a later
        // frame stamped 11:49 goes out of order.
        watermark_ = std::max(watermark_, m - kMergeSortMillis);
      } else {
        watermark_ = std::max(watermark_, latest_);  // what is before it is let go with it
      }
      Release();
      return;
    }
    ++stats_.untimed;
    // Untimed frames join the open group until its followers reach 1 MiB.
    if (open_ && open_->followerBytes + length <= kFollowerBytesLimit) {
      open_->followerBytes += length;
      open_->followers.push_back(std::move(bytes));
      return;
    }
    Unit u;
    // An untimed frame with no group before it sorts before everything else.
    u.key = open_ ? open_->key : kFirstKey;
    // The rest of a long run goes where it comes, and what is before it with it.
    watermark_ = std::max(watermark_, u.key);
    u.frame = std::move(bytes);
    Open(std::move(u));
    Release();
  }

  // The previous group is closed first, so at most one group is open at a time.
  void Open(Unit u) {
    CloseOpen();
    u.seq = nextSeq_++;
    open_ = std::move(u);
  }

  // Moves the open group into the sorting buffer under (key, seq), so groups with equal keys keep
  // their arrival order.
  void CloseOpen() {
    if (!open_) return;
    if (open_->key < watermark_) {
      // Overtaken while open by frames let go for memory: it goes where it comes.
      open_->key = watermark_;
      if (open_->matchable) ++stats_.outOfOrder;
      open_->matchable = false;
    }
    const auto key = std::make_pair(open_->key, open_->seq);
    bufferBytes_ += open_->Held();
    buffer_.emplace(key, std::move(*open_));
    open_.reset();
  }

  // Moves groups whose key is at or below the watermark to pending, in key order. When the log
  // holds more than heldLimit_, the watermark is raised to the smallest buffered key and release
  // goes on, which bounds memory even when the times stop moving. The open group is not in the
  // buffer and stays where it is.
  void Release() {
    while (!buffer_.empty()) {
      const std::int64_t key = buffer_.begin()->first.first;
      if (key > watermark_) {
        if (bufferBytes_ + pendingBytes_ <= heldLimit_) break;
        watermark_ = key;  // over its share: the buffer reaches back less far
      }
      Unit& u = buffer_.begin()->second;
      bufferBytes_ -= u.Held();
      pendingBytes_ += u.Held();
      pending.push_back(std::move(u));
      buffer_.erase(buffer_.begin());
      auto it = std::prev(pending.end());
      if (it->matchable) index[it->hash].push_back(it);
    }
    stats_.peakHeldBytes = std::max<std::uint64_t>(stats_.peakHeldBytes, bufferBytes_ + pendingBytes_);
  }

  MergeSource* source_;
  MergeLogStats& stats_;
  std::size_t heldLimit_;
  std::size_t bufferBytes_ = 0;   // in the sorting buffer
  std::size_t pendingBytes_ = 0;  // let go, not yet written
  bool eof_ = false;
  std::int64_t watermark_ = kFirstKey;  // the latest time less the sorting buffer's reach
  std::int64_t latest_ = kFirstKey;
  std::optional<std::int64_t> millis_;
  std::string text_;
  BasicKissFramer<kMergeFrameLimit + 1> framer_;
  std::vector<std::uint8_t> block_ = std::vector<std::uint8_t>(kMergeReadBlock);
  FrameBuffer fb_;
  CamCoverage coverage_;
  std::optional<Unit> open_;
  std::uint64_t nextSeq_ = 0;
  // Ordered by key and then seq, so its first element is always the next group to release.
  std::map<std::pair<std::int64_t, std::uint64_t>, Unit> buffer_;
};

// Time differences of two logs' shared transmissions, counted per 10 ms (the
// text stamps' step), so that a day of jittery pairs takes little room.
using DiffCounts = std::map<std::int64_t, std::uint64_t>;
constexpr std::int64_t kDiffStepMillis = 10;

// Rounds to 10 ms steps: 1234 ms counts as 123, and -5 ms as -1, since llround rounds halves away
// from zero.
void CountDiff(DiffCounts& counts, std::int64_t millis) {
  ++counts[static_cast<std::int64_t>(std::llround(static_cast<double>(millis) / kDiffStepMillis))];
}

// Interpolates linearly between the sorted values at positions floor(h) and floor(h) + 1, with h =
// (n - 1) * p, by walking the counts. For counts {0: 2, 3: 2}, n = 4 and p = 0.5, h is 1.5, below
// is 0 and above is 3, which gives 1.5. n must be the sum of the counts.
double Quantile(const DiffCounts& counts, std::uint64_t n, double p) {
  const double h = static_cast<double>(n - 1) * p;
  const auto lo = static_cast<std::uint64_t>(std::floor(h));
  std::optional<double> below, above;
  std::uint64_t seen = 0;
  for (const auto& [value, count] : counts) {
    if (!below && lo < seen + count) below = static_cast<double>(value);
    if (below && lo + 1 < seen + count) {
      above = static_cast<double>(value);
      break;
    }
    seen += count;
  }
  if (!above) above = below;
  return *below + (h - static_cast<double>(lo)) * (*above - *below);
}

class Merger {
 public:
  Merger(std::vector<MergeLog>& logs, double windowSeconds, const MergeWriter& write, MergeObserver* observer,
         std::size_t heldLimit)
      : write_(write), observer_(observer), windowMillis_(std::llround(windowSeconds * 1000)) {
    result_.logs.resize(logs.size());
    streams_.reserve(logs.size());
    for (std::size_t i = 0; i < logs.size(); ++i) {
      auto& stats = result_.logs[i];
      stats.name = logs[i].name;
      // A log that failed to open keeps its failure in its stats and gets a stream that is already
      // at its end.
      MergeSource* source = logs[i].source.ok() ? logs[i].source.value().get() : nullptr;
      if (source == nullptr) {
        stats.read = logs[i].source.failure();
      } else {
        // Only opened logs add to the total used for progress.
        total_ += source->Size();
      }
      streams_.push_back(std::make_unique<LogStream>(source, stats, heldLimit));
    }
  }

  // Each round refills every stream's pending list until it has a group or the log ends. The
  // earliest front key across logs becomes the anchor, with ties going to the lower log index
  // because the comparison is strict. The anchor is then taken and gathered with its copies. The
  // loop ends when no log has anything pending.
  MergeResult Run() {
    while (!stopped_) {
      for (auto& s : streams_) {
        while (s->pending.empty() && Pull(*s)) {
        }
      }
      if (stopped_) break;
      LogStream* anchorLog = nullptr;
      std::size_t anchorIndex = 0;
      for (std::size_t i = 0; i < streams_.size(); ++i) {
        auto& s = *streams_[i];
        if (s.pending.empty()) continue;
        const Unit& u = s.pending.front();
        if (anchorLog == nullptr || u.key < anchorLog->pending.front().key) {
          anchorLog = &s;
          anchorIndex = i;
        }
      }
      if (anchorLog == nullptr) break;
      Gather(anchorIndex, anchorLog->Take(anchorLog->pending.begin()));
    }
    // After a cancel or a failed write, what is still buffered is not written.
    if (!stopped_) Flush();
    Finish();
    return std::move(result_);
  }

 private:
  // Reads one block from one log and reports progress; cancellation is checked after each block.
  bool Pull(LogStream& s) {
    if (stopped_) return false;
    if (!s.ReadBlock(read_)) return false;
    if (observer_ != nullptr) {
      observer_->MergeProgress(read_, total_);
      if (observer_->MergeCancelled()) {
        result_.cancelled = true;
        stopped_ = true;
      }
    }
    return true;
  }

  // Only a matchable anchor looks for copies. Each other log is read ahead until its watermark
  // passes the window's end, or it is full, or it ends, so that any copy within the window has had
  // the chance to be released to pending. Among that log's pending groups with the same hash, the
  // one with the smallest key and seq that is at or before the window's end and has equal bytes is
  // taken.
  void Gather(std::size_t anchorIndex, Unit anchor) {
    std::vector<std::pair<std::size_t, Unit>> members;
    if (anchor.matchable) {
      const std::int64_t limit = *anchor.millis + windowMillis_;
      for (std::size_t j = 0; j < streams_.size(); ++j) {
        if (j == anchorIndex) continue;
        auto& s = *streams_[j];
        while (!s.AtEnd() && s.Watermark() <= limit && !s.Full() && Pull(s)) {
        }
        if (stopped_) return;
        const auto found = s.index.find(anchor.hash);
        if (found == s.index.end()) continue;
        std::optional<std::list<Unit>::iterator> best;
        for (const auto it : found->second) {
          // Equal hashes are not enough: the bytes must match exactly.
          if (it->key > limit || it->frame != anchor.frame) continue;
          if (!best || std::make_pair(it->key, it->seq) < std::make_pair((*best)->key, (*best)->seq)) best = it;
        }
        if (!best) continue;
        members.emplace_back(j, s.Take(*best));
      }
    }
    Write(anchorIndex, anchor, members);
  }

  // Writes a stamp frame carrying the anchor's time when it has one, then the anchor frame. An
  // untimed anchor has no stamp, so it sits under the last stamp written. Time differences are
  // counted for every pair of logs in the group, and then all followers are written.
  void Write(std::size_t anchorIndex, const Unit& anchor, const std::vector<std::pair<std::size_t, Unit>>& members) {
    if (anchor.millis) {
      Bytes stamp;
      stamp.push_back(9);
      const std::string text = UtcStampText(static_cast<std::uint64_t>(*anchor.millis));
      stamp.insert(stamp.end(), text.begin(), text.end());
      stamp.push_back(0x0A);
      Emit(stamp);
    }
    Emit(anchor.frame);
    ++result_.transmissions;
    // A transmission with no copies counts as heard only by the anchor's log.
    if (members.empty()) ++result_.logs[anchorIndex].onlyHere;
    result_.duplicatesRemoved += members.size();
    for (const auto& [j, u] : members) {
      const std::size_t a = std::min(anchorIndex, j), b = std::max(anchorIndex, j);
      // The difference is always the higher-indexed log's time minus the lower one's. With the
      // anchor in log 2 at 1000 ms and a copy in log 0 at 1300 ms, the pair (0, 2) counts -300.
      const std::int64_t diff = anchorIndex < j ? *u.millis - *anchor.millis : *anchor.millis - *u.millis;
      CountDiff(diffs_[{a, b}], diff);
      // Pairs of members are counted too, each once, since every member comes from a different
      // log.
      for (const auto& [k, other] : members) {
        if (k <= j) continue;
        const std::size_t lo = std::min(j, k), hi = std::max(j, k);
        const std::int64_t d = j < k ? *other.millis - *u.millis : *u.millis - *other.millis;
        CountDiff(diffs_[{lo, hi}], d);
      }
    }
    // The anchor's followers come first, then each member's; every follower counts as heard only
    // by its own log.
    WriteFollowers(anchorIndex, anchor);
    for (const auto& [j, u] : members) WriteFollowers(j, u);
  }

  void WriteFollowers(std::size_t log, const Unit& u) {
    for (const Bytes& f : u.followers) {
      Emit(f);
      ++result_.transmissions;
      ++result_.logs[log].onlyHere;
    }
  }

  // The merged coverage is noted from every frame written; NoteFrame skips the stamp frames.
  void Emit(const Bytes& frame) {
    NoteFrame(mergedFb_, mergedCoverage_, frame.data(), frame.size());
    AppendKissFrame(out_, frame);
    if (out_.size() >= kOutputBlock) Flush();
  }

  // A failed write stops the merge and is kept in the result. The buffer is cleared either way.
  void Flush() {
    if (stopped_ || out_.empty()) return;
    if (Status written = write_(out_.data(), out_.size()); !written.ok()) {
      result_.written = std::move(written);
      stopped_ = true;
    }
    out_.clear();
  }

  // For slots 1 to 3 it counts each log's and the merged output's written cells. A pixel written
  // by exactly one log counts as only that log's; counting stops at the second writer. A slot no
  // log wrote is skipped pixel by pixel.
  void Finish() {
    for (int slot = 1; slot <= 3; ++slot) {
      result_.mergedCells[static_cast<std::size_t>(slot)] = mergedCoverage_.CellsWritten(slot);
      for (std::size_t i = 0; i < streams_.size(); ++i) {
        result_.logs[i].cellsWritten[static_cast<std::size_t>(slot)] = streams_[i]->Coverage().CellsWritten(slot);
      }
      const bool anyChunk = std::any_of(streams_.begin(), streams_.end(),
                                        [slot](const auto& s) { return s->Coverage().CellsWritten(slot) > 0; });
      for (std::int64_t pixel = 0; anyChunk && pixel < ImageStore::kPixels; ++pixel) {
        std::size_t writers = 0, writer = 0;
        for (std::size_t i = 0; i < streams_.size() && writers < 2; ++i) {
          if (streams_[i]->Coverage().Written(slot, pixel)) {
            ++writers;
            writer = i;
          }
        }
        if (writers == 1) ++result_.logs[writer].cellsOnlyHere[static_cast<std::size_t>(slot)];
      }
    }
    // A log pair is given a clock offset only with at least kOffsetMinPairs shared transmissions
    // and an interquartile spread below kOffsetMaxSpreadSeconds. The median, turned into seconds,
    // gives the size, and its sign picks which log is named as ahead.
    for (const auto& [pair, counts] : diffs_) {
      std::uint64_t n = 0;
      for (const auto& [value, count] : counts) n += count;
      if (n < kOffsetMinPairs) continue;
      const double spread = (Quantile(counts, n, 0.75) - Quantile(counts, n, 0.25)) * kDiffStepMillis;
      if (spread >= kOffsetMaxSpreadSeconds * 1000) continue;
      const double median = Quantile(counts, n, 0.5) * kDiffStepMillis / 1000;
      ClockOffset o;
      o.pairs = n;
      o.ahead = median >= 0 ? pair.first : pair.second;
      o.behind = median >= 0 ? pair.second : pair.first;
      o.seconds = std::fabs(median);
      result_.offsets.push_back(o);
    }
  }

  const MergeWriter& write_;
  MergeObserver* observer_;
  std::int64_t windowMillis_;
  MergeResult result_;
  std::vector<std::unique_ptr<LogStream>> streams_;
  std::uint64_t read_ = 0, total_ = 0;
  bool stopped_ = false;
  Bytes out_;
  FrameBuffer mergedFb_;
  CamCoverage mergedCoverage_;
  std::map<std::pair<std::size_t, std::size_t>, DiffCounts> diffs_;
};

// As the CAM tab and the log report give it: a figure is the same everywhere.
std::string Percent(std::int64_t cells) { return CoveragePercent(cells) + " %"; }

// Formats a time, or "-" for a log with no readable time.
std::string TimeOrDash(const std::optional<std::int64_t>& millis) {
  return millis ? UtcStampText(static_cast<std::uint64_t>(*millis)) : std::string("-");
}

// A log's row when the merge did not start.
MergeLogStats UnreadStats(const MergeLog& log) {
  MergeLogStats stats;
  stats.name = log.name;
  if (!log.source.ok()) stats.read = log.source.failure();
  return stats;
}

}  // namespace

// Lets a merge read a log already held in memory.
std::unique_ptr<MergeSource> MemorySource(std::vector<std::uint8_t> bytes) {
  return std::make_unique<MemoryMergeSource>(std::move(bytes));
}

// Runs one merge over the given logs, with heldLimit as each log's limit on the bytes held in
// memory.
MergeResult MergeLogs(std::vector<MergeLog> logs, double windowSeconds, const MergeWriter& write,
                      MergeObserver* observer, std::size_t heldLimit) {
  return Merger(logs, windowSeconds, write, observer, heldLimit).Run();
}

// Opens each path and gives one entry per path, in order. The name is the file's stem, and a
// failure is kept in the entry instead of a source. A SatNOGS export is recognised by its content
// and read as KISS; any other file is read as it is.
std::vector<MergeLog> OpenMergeLogs(const std::vector<std::string>& paths) {
  std::vector<MergeLog> logs;
  for (const auto& path : paths) {
    std::string name = std::filesystem::path(path).stem().string();
    Result<OpenedFile> f = OpenRegularFile(path);
    if (!f.ok()) {
      logs.push_back({std::move(name), std::move(f).failure()});
      continue;
    }
    FileBytes bytes(f->fd.Get());
    const Result<bool> isExport = IsSatnogsExport(bytes, f->size);
    if (!isExport.ok()) {
      logs.push_back({std::move(name), isExport.failure()});
    } else if (isExport.value()) {
      auto source = std::make_unique<ExportMergeSource>(std::move(f->fd), f->size);
      if (Status begun = source->Begin(); !begun.ok()) {
        logs.push_back({std::move(name), std::move(begun).failure()});
      } else {
        logs.push_back({std::move(name), std::unique_ptr<MergeSource>(std::move(source))});
      }
    } else {
      logs.push_back({std::move(name), std::unique_ptr<MergeSource>(new FileMergeSource(std::move(f->fd), f->size))});
    }
  }
  return logs;
}

// Catches the output named by the same text, naming the same file, or having the same normalised
// absolute path as an input. The path comparison is skipped when either path cannot be made
// absolute.
bool MergeOutputIsInput(const std::string& out, const std::vector<std::string>& inputs) {
  std::error_code ec;
  const auto outAbsolute = std::filesystem::absolute(out, ec).lexically_normal();
  for (const auto& in : inputs) {
    if (in == out || SameFile(in, out)) return true;
    std::error_code inEc;
    if (!ec && std::filesystem::absolute(in, inEc).lexically_normal() == outAbsolute && !inEc) return true;
  }
  return false;
}

// Writes the merge through a ReplacingFile. It commits with a sync to disk only when the merge ran
// to the end and every write succeeded; a cancel or a failure leaves the file uncommitted.
MergeResult MergeLogFiles(const std::vector<std::string>& paths, const std::string& outPath, double windowSeconds,
                          MergeObserver* observer) {
  auto logs = OpenMergeLogs(paths);
  const bool anyOpened = std::any_of(logs.begin(), logs.end(), [](const MergeLog& l) { return l.source.ok(); });
  // When no log could be opened, the output is never opened.
  if (!anyOpened) {
    MergeResult result;
    for (const auto& l : logs) result.logs.push_back(UnreadStats(l));
    result.written = Failure{"no log could be read", 0};
    return result;
  }
  ReplacingFile file(outPath);
  if (Status opened = file.Open(); !opened.ok()) {
    MergeResult result;
    for (const auto& l : logs) result.logs.push_back(UnreadStats(l));
    result.written = std::move(opened);
    return result;
  }
  MergeResult result =
      MergeLogs(std::move(logs), windowSeconds, [&file](const std::uint8_t* d, std::size_t n) { return file.Write(d, n); },
                observer);
  if (result.cancelled) return result;  // the temporary file goes with `file`
  if (result.written.ok()) result.written = file.Commit(/*syncToDisk=*/true);
  return result;
}

void WriteMergeTable(const MergeResult& result, std::ostream& out) {
  std::vector<std::string> names;
  // At least as wide as the "log" header.
  std::size_t nameWidth = 3;
  for (const auto& l : result.logs) {
    names.push_back(PrintablePath(l.name));
    nameWidth = std::max(nameWidth, names.back().size());
  }
  const auto padded = [nameWidth](const std::string& name) { return name + std::string(nameWidth - name.size(), ' '); };
  char numbers[256];
  std::snprintf(numbers, sizeof numbers, " %12s %14s %13s  %-27s  %-27s  %s\n", "data frames", "only it heard",
                "out of order", "first time", "last time", "picture cells only its chunks wrote (slots 1, 2, 3)");
  out << padded("log") << numbers;
  for (std::size_t i = 0; i < result.logs.size(); ++i) {
    const auto& l = result.logs[i];
    // Logs that failed before reading any data frame get no row but are named in the notes below.
    if (!l.read.ok() && l.dataFrames == 0) continue;
    std::snprintf(numbers, sizeof numbers, " %12llu %14llu %13llu  %-27s  %-27s  %lld, %lld, %lld\n",
                  static_cast<unsigned long long>(l.dataFrames), static_cast<unsigned long long>(l.onlyHere),
                  static_cast<unsigned long long>(l.outOfOrder), TimeOrDash(l.firstMillis).c_str(),
                  TimeOrDash(l.lastMillis).c_str(), static_cast<long long>(l.cellsOnlyHere[1]),
                  static_cast<long long>(l.cellsOnlyHere[2]), static_cast<long long>(l.cellsOnlyHere[3]));
    out << padded(names[i]) << numbers;
  }
  out << "total: " << result.transmissions << " transmissions, " << result.duplicatesRemoved
      << " duplicates removed\n";
  for (int slot = 1; slot <= 3; ++slot) {
    const auto s = static_cast<std::size_t>(slot);
    // The best log for a slot is the first one with the most cells; a slot no log wrote shows 0 %
    // and no log name.
    std::int64_t best = 0;
    std::size_t bestLog = 0;
    for (std::size_t i = 0; i < result.logs.size(); ++i) {
      if (result.logs[i].cellsWritten[s] > best) {
        best = result.logs[i].cellsWritten[s];
        bestLog = i;
      }
    }
    out << "slot " << slot << " picture: " << Percent(best) << " before merging"
        << (best > 0 ? " (best log " + names[bestLog] + ")" : std::string()) << ", " << Percent(result.mergedCells[s])
        << " after\n";
  }
  for (const auto& o : result.offsets) {
    char seconds[64];
    std::snprintf(seconds, sizeof seconds, " is %.2f s behind ", o.seconds);
    out << names[o.behind] << seconds << names[o.ahead] << " (median of " << o.pairs << " shared transmissions)\n";
  }
  for (std::size_t i = 0; i < result.logs.size(); ++i) {
    const auto& l = result.logs[i];
    if (l.untimed > 0) {
      out << names[i] << ": " << l.untimed
          << " data frames with no readable time, each written after the frame before it\n";
    }
    if (l.tooLong > 0) {
      // The limit is shown in KiB.
      out << names[i] << ": " << l.tooLong << " data frames over " << (kMergeFrameLimit >> 10) << " KiB left out\n";
    }
    if (l.satnogsExport) {
      out << names[i] << ": SatNOGS export"
          << (l.badLines.count > 0 ? ", " + ExportBadLinesText(l.badLines) : std::string()) << "\n";
    }
    // A failure with no data frames means the log was never read; otherwise the read stopped
    // partway.
    if (!l.read.ok()) out << names[i] << ": " << (l.dataFrames == 0 ? "not read" : "read stopped") << " (" << l.read.error() << ")\n";
  }
}

}  // namespace norvala
