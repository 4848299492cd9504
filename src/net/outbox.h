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
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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

class OutboxJournal {
 public:
  struct Entry {
    OutboxState state = OutboxState::Queued;
    std::int64_t day = 0;
    std::uint64_t seq = 0;  // order of arrival
    std::string payload;    // kept while queued or rejected
    std::string answer;     // the server's answer, when rejected
  };

  ~OutboxJournal();
  OutboxJournal(const OutboxJournal&) = delete;
  OutboxJournal& operator=(const OutboxJournal&) = delete;

  // Reads (or creates) the journal at path for url; compacts it when it
  // holds many superseded lines or entries past kOutboxKeepDays.
  static Result<std::unique_ptr<OutboxJournal>> Open(const std::string& path, const std::string& url,
                                                     std::int64_t today);

  const std::string& Url() const { return url_; }

  // Queues a new item (the Q line is buffered, written and synced by Sync);
  // fails when the identity is already known in any state, or a write failed.
  // After a failed write every later one fails the same way.
  Status Add(const FrameId& id, std::string_view payload);
  // The answers, buffered as Add's lines are; Sync makes them count.
  Status Acknowledge(const FrameId& id);
  Status Reject(const FrameId& id, std::string_view answer);
  // Every journal line so far written and on disk.
  Status Sync();
  // Queues every rejected item again; how many.
  std::size_t RetryRejected();

  const Entry* Find(const FrameId& id) const;
  // Queued identities in order of arrival.
  std::vector<FrameId> QueuedInOrder() const;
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
  OutboxJournal(std::string path, std::string url) : path_(std::move(path)), url_(std::move(url)) {}
  Status Load(std::int64_t today);
  void Apply(char type, const FrameId& id, std::int64_t day, std::string payload, std::string answer);
  Status Append(char type, const FrameId& id, std::string_view payload, std::string_view answer);
  Status OpenForAppend();
  Status Flush();
  Status Broken() const;
  void SetState(Entry& e, OutboxState state);

  std::string path_;
  std::string url_;
  UniqueFd fd_;
  Status broken_;        // the failure that closed fd_; nothing is written after it
  std::string pending_;  // lines not yet written
  std::int64_t today_ = 0;
  std::unordered_map<FrameId, Entry, FrameIdHash> entries_;
  std::map<std::uint64_t, FrameId> queued_;  // seq -> id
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

 private:
  Outbox() = default;
  std::string folder_;
  std::string narrowed_;
  UniqueFd lockFd_;
  std::int64_t today_ = 0;
  std::map<std::string, std::unique_ptr<OutboxJournal>> journals_;
};

}  // namespace norvala
