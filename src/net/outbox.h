#pragma once
// The outbox: for each destination, every item's identity and its state
// (queued, acknowledged, rejected), in an append-only journal that is synced
// before an answer counts. One process at a time holds an outbox (flock).
//
// A journal line is "type id day payload answer check": the type Q (queued,
// with the payload to send), A (acknowledged) or R (rejected, with the
// server's answer), the 128-bit identity in hex, the day it was written
// (days since 1970), payload and answer in hex ("-" for none), and a check
// over the rest so that a torn or garbled line is skipped. The first line,
// type D, holds the destination's URL.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/unique_fd.h"

namespace norvala {

struct FrameId {
  std::uint64_t hi = 0;
  std::uint64_t lo = 0;
  bool operator==(const FrameId&) const = default;
};

struct FrameIdHash {
  std::size_t operator()(const FrameId& id) const { return static_cast<std::size_t>(id.lo ^ (id.hi * 31)); }
};

// A 128-bit FNV-1a hash, extended piece by piece.
class IdHasher {
 public:
  IdHasher();
  IdHasher& Add(std::string_view bytes);
  IdHasher& AddNumber(std::uint64_t v);
  FrameId Id() const;

 private:
  std::uint64_t hi_;
  std::uint64_t lo_;
};

std::string IdText(const FrameId& id);

enum class OutboxState : std::uint8_t { Queued, Acknowledged, Rejected };

// Journaled entries are kept this long after their last change, then
// compacted away (queued ones never are).
inline constexpr std::int64_t kOutboxKeepDays = 30;

std::int64_t TodayDays();

// The default size limit of a destination's journal on disk.
inline constexpr std::uint64_t kOutboxDefaultMaxBytes = 256ull << 20;

class OutboxJournal {
 public:
  // What memory holds of an item: a payload stays in the journal file, where
  // these say it lies (as hex), and is read back by Payload when it is sent.
  // Memory thus grows with the number of items, never with their bytes.
  struct Entry {
    FrameId id;
    std::uint64_t seq = 0;        // order of arrival
    std::uint64_t payloadAt = 0;  // offset of the payload's hex in the journal
    std::uint64_t answerAt = 0;   // offset of the answer's hex, when rejected
    std::uint32_t payloadHex = 0;  // length of that hex; 0 when none
    std::int32_t day = 0;
    std::uint16_t answerHex = 0;
    OutboxState state = OutboxState::Queued;
    bool moved = false;  // queued again later: superseded by a later entry, dropped by Compact
  };

  ~OutboxJournal();
  OutboxJournal(const OutboxJournal&) = delete;
  OutboxJournal& operator=(const OutboxJournal&) = delete;

  // Reads (or creates) the journal at path for url; compacts it when it
  // holds many superseded lines or entries past kOutboxKeepDays.
  static Result<std::unique_ptr<OutboxJournal>> Open(const std::string& path, const std::string& url,
                                                     std::int64_t today);

  const std::string& Url() const { return url_; }

  // The most bytes the journal may take on disk: Add queues nothing past it.
  // Answers and rejected items queued again are journaled whatever the size.
  void SetMaxBytes(std::uint64_t bytes) { maxBytes_ = bytes; }
  std::uint64_t MaxBytes() const { return maxBytes_; }
  // The journal's bytes, those still buffered included.
  std::uint64_t Size() const { return written_ + pending_.size(); }
  // Whether an item of payload's size can be queued within the limit; when
  // it cannot, and enough superseded lines are there, compacts first.
  bool Fits(std::size_t payloadSize);

  // Queues a new item (the Q line is buffered, written and synced by Sync);
  // fails when the identity is already known in any state, the item would
  // pass the size limit (errnum EFBIG), or a write failed. After a failed
  // write every later one fails the same way.
  Status Add(const FrameId& id, std::string_view payload);
  // The answers, buffered as Add's lines are; Sync makes them count.
  Status Acknowledge(const FrameId& id);
  Status Reject(const FrameId& id, std::string_view answer);
  // Every journal line so far written and on disk.
  Status Sync();
  // Queues every rejected item again; how many.
  std::size_t RetryRejected();

  // The entry of an identity, without its payload; nullptr when unknown.
  // Valid until the next change of the journal.
  const Entry* Find(const FrameId& id) const;
  // The payload of a queued or rejected item, read back from the journal.
  Result<std::string> Payload(const FrameId& id) const;
  // Queued identities in order of arrival.
  std::vector<FrameId> QueuedInOrder() const;
  // Each queued item with its payload in order of arrival, read in large
  // blocks; the first failure to read ends it.
  Status ForEachQueued(const std::function<void(const FrameId&, std::string_view payload)>& each) const;
  std::size_t Count(OutboxState state) const { return counts_[static_cast<std::size_t>(state)]; }
  // The answer of the last rejected item, "" when none.
  std::string LastRejection() const;
  // Journal lines read but not applied: a queueing line for an answered
  // identity, or one that gives a known identity other bytes.
  std::size_t SetAside() const { return setAside_; }

  // Rewrites the journal with one line per identity, dropping answered
  // entries older than kOutboxKeepDays.
  Status Compact(std::int64_t today);
  std::size_t Lines() const { return lines_; }

 private:
  class Reader;
  OutboxJournal(std::string path, std::string url) : path_(std::move(path)), url_(std::move(url)) {}
  Status Load(std::int64_t today);
  // A line's effect; the offsets are those of its payload's and answer's hex.
  void Apply(char type, const FrameId& id, std::int64_t day, std::uint64_t payloadAt, std::size_t payloadHex,
             std::uint64_t answerAt, std::size_t answerHex);
  Status Append(char type, const FrameId& id, std::string_view payload, std::string_view answer,
                std::uint64_t* payloadAt, std::uint64_t* answerAt);
  Status OpenForAppend();
  Status OpenForRead();
  Status Flush();
  Status Broken() const;
  void SetState(Entry& e, OutboxState state);
  // hexLength hex digits at offset at, from the file or the buffered lines.
  Result<std::string> ReadHex(std::uint64_t at, std::size_t hexLength) const;
  Status ReadAt(std::uint64_t at, char* out, std::size_t n) const;
  Failure Missing() const;
  Entry* FindEntry(const FrameId& id);
  // The index of identities over entries_ (open addressing, positions + 1).
  std::size_t Slot(const FrameId& id) const;
  void Index(std::size_t position);
  void Reindex();
  std::size_t Superseded() const {
    const std::size_t needed = 1 + entries_.size() - moved_;
    return lines_ > needed ? lines_ - needed : 0;
  }

  std::string path_;
  std::string url_;
  UniqueFd fd_;
  UniqueFd readFd_;
  Status broken_;        // the failure that closed fd_; nothing is written after it
  std::string pending_;  // lines not yet written; they follow the written_ bytes
  std::uint64_t written_ = 0;
  std::uint64_t maxBytes_ = kOutboxDefaultMaxBytes;
  std::int64_t today_ = 0;
  std::deque<Entry> entries_;          // in queue order: an item queued again moves to the end
  std::vector<std::uint32_t> slots_;   // 0: empty
  std::size_t moved_ = 0;
  std::uint64_t nextSeq_ = 0;
  std::size_t counts_[3] = {0, 0, 0};
  std::size_t lines_ = 0;
  std::size_t setAside_ = 0;
  FrameId lastRejected_;
  bool anyRejected_ = false;
};

// A folder of journals, one per destination, held by one process. The
// journals hold the URLs with their passwords and the station's position:
// the folder is the user's alone (0700), and so is every file of it (0600).
class Outbox {
 public:
  ~Outbox();
  Outbox(const Outbox&) = delete;
  Outbox& operator=(const Outbox&) = delete;

  // $XDG_STATE_HOME/norvala-decoder/outbox (~/.local/state when unset).
  static std::string DefaultFolder();
  // Creates the folder when missing and takes its lock; a failure with
  // errnum EWOULDBLOCK tells that another process holds it. A folder or
  // file of the outbox that others may read or write is narrowed to 0700
  // or 0600 first (see Narrowed); one that cannot be is a failure.
  static Result<std::unique_ptr<Outbox>> Open(const std::string& folder);

  // What Open narrowed, to be said once ("the outbox DIR was open to other
  // users: ..."), or "" when nothing was.
  const std::string& Narrowed() const { return narrowed_; }

  // The journal of one destination, opened on first use; a URL that is no
  // http or https one (net/web_url.h) is refused.
  Result<OutboxJournal*> Destination(const std::string& url);
  struct Destinations {
    std::vector<OutboxJournal*> journals;  // those that could be opened
    Status status;                         // why the last one that could not was left out
    // A journal whose destination is now refused is not opened, let alone
    // sent: why, for each one ("PATH: URL: only http and https ...").
    std::vector<std::string> refused;
  };
  // Every destination that has a journal in the folder, opened.
  Destinations AllDestinations();

  void SetToday(std::int64_t today) { today_ = today; }
  // The size limit of each destination's journal (OutboxJournal::SetMaxBytes).
  void SetMaxBytes(std::uint64_t bytes);

 private:
  Outbox() = default;
  std::string folder_;
  std::string narrowed_;
  UniqueFd lockFd_;
  std::int64_t today_ = 0;
  std::uint64_t maxBytes_ = kOutboxDefaultMaxBytes;
  std::map<std::string, std::unique_ptr<OutboxJournal>> journals_;
};

}  // namespace norvala
