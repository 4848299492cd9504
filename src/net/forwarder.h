#pragma once
// Sends the items of each destination's outbox over HTTP: up to a number of
// requests in flight per destination over kept-alive connections (curl's
// multi interface), in order of arrival. Each answer is journaled and synced
// before it counts. A 2xx acknowledges; a 4xx other than 408 and 429
// rejects (never sent again); anything else, a connection error or a
// timeout is tried again after a wait that doubles from 1 s up to 5 minutes.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "net/curl_library.h"
#include "net/outbox.h"

namespace norvala {

enum class AnswerKind : std::uint8_t { Acknowledged, Rejected, Retry };
// An HTTP status, or 0 when no answer came (connection error, timeout).
AnswerKind ClassifyAnswer(long httpStatus);

// Where the forwarder reads the time for its waits; tests give one that
// skips ahead instead of waiting.
class ForwardClock {
 public:
  virtual ~ForwardClock() = default;
  virtual double Now() const = 0;  // seconds
  // Whether an idle wait may be skipped by Skip rather than slept.
  virtual bool Skips() const { return false; }
  virtual void Skip(double /*seconds*/) {}
};

class SteadyClock : public ForwardClock {
 public:
  double Now() const override;
};

// How a destination's items become HTTP POST requests.
struct RequestShape {
  std::string url;
  std::vector<std::string> headers;  // "Content-Type: ..."
  std::size_t maxItems = 1;          // items in one request
  std::size_t maxInFlight = 8;
  // A request of fewer than maxItems items waits this long for more while
  // input goes on; negative: until the input ends.
  double batchWaitSeconds = 0;
  // The body of one request from its items' payloads.
  std::function<std::string(const std::vector<std::string_view>& payloads)> body;
  // Whether a payload read back from the journal is one this destination
  // can send; one that is not is set aside, never sent. None: every one is.
  std::function<bool(std::string_view payload)> valid;
};

struct DestinationStatus {
  std::string url;
  std::size_t sent = 0;      // acknowledged in this run
  std::size_t queued = 0;    // in the outbox, waiting
  std::size_t rejected = 0;  // in the outbox, rejected
  std::size_t rejectedNow = 0;  // rejected in this run
  std::string lastAnswer;    // the last server answer ("HTTP 201 Created", "timeout")
  std::string lastError;     // the last failure, "" when none since the last success
  // lastError in a few words for a status line: "HTTP 500", "no connection",
  // "no answer", "timeout", "outbox not written"; "" with lastError.
  std::string lastFailure;
  std::string lastRejection;
  std::string firstRejection;  // the first rejected in this run
  // Queued journal entries that are no item of this destination (bytes it
  // cannot send, a line that contradicts an earlier one): never sent, and
  // not counted in `queued`.
  std::size_t setAside = 0;
  // Offered in this run but not queued: the outbox was at its size limit.
  std::size_t notQueued = 0;
  bool enabled = true;
};

struct ForwarderTimes {
  double requestTimeout = 10;
  double firstRetry = 1;
  double maxRetry = 300;
};

class Forwarder {
 public:
  // clock may be nullptr for the steady clock.
  Forwarder(const CurlLibrary& curl, ForwardClock* clock, ForwarderTimes times = {});
  ~Forwarder();
  Forwarder(const Forwarder&) = delete;
  Forwarder& operator=(const Forwarder&) = delete;

  // Before Start: a destination and its outbox journal (which must outlive
  // the forwarder); its index.
  int AddDestination(OutboxJournal& journal, RequestShape shape);
  // Starts sending, on a thread of its own, what is queued.
  void Start();
  // A new item for a destination (any thread); ignored when the outbox
  // knows its identity already, counted in notQueued when its outbox is
  // full. While kMaxOffers items or kMaxOfferBytes bytes wait to be taken
  // by the forwarder's thread, it waits for room: a flood of items backs up
  // into the input instead of into memory. A stop request ends the wait.
  void Offer(int destination, const FrameId& id, std::string payload);
  static constexpr std::size_t kMaxOffers = 4096;
  static constexpr std::size_t kMaxOfferBytes = 4u << 20;
  // The most items that waited to be taken at one time so far.
  std::size_t MostOffersWaiting() const;
  // The input has ended: waits until every item is answered, or until no
  // request is in flight and the next try would come more than waitSeconds
  // after this call. Then the thread stops. After a stop request (SIGINT,
  // SIGTERM) it waits only until the stop's write deadline, whatever is in
  // flight: the program ends within seconds, and what is unanswered stays
  // queued for the next run.
  void Finish(double waitSeconds);

  // Stops or resumes sending to a destination (the window's switches).
  void SetEnabled(int destination, bool enabled);
  std::vector<DestinationStatus> Destinations() const;
  // Called on the forwarder's thread after each change of Destinations().
  void SetOnChange(std::function<void()> onChange);

 private:
  struct Destination;
  struct Request;
  void Run();
  void TakeOffers(double now);
  bool StartRequests(double now, bool ended);
  // False when a payload could not be read back (the destination fails).
  bool StartRequest(Destination& d, std::vector<FrameId> ids);
  // Journals an answer; SyncAnswers then syncs the journals and counts them.
  void Answered(Request& request, CURLcode result, double now);
  void SyncAnswers();
  void Changed();

  const CurlLibrary& curl_;
  SteadyClock steady_;
  ForwardClock* clock_;
  ForwarderTimes times_;
  CURLM* multi_ = nullptr;

  std::vector<std::unique_ptr<Destination>> destinations_;
  std::vector<std::unique_ptr<Request>> requests_;

  mutable std::mutex mutex_;
  struct Offered {
    int destination;
    FrameId id;
    std::string payload;
  };
  std::vector<Offered> offers_;
  std::size_t offerBytes_ = 0;
  std::size_t mostOffers_ = 0;
  std::condition_variable room_;  // offers_ has room again, or no one takes them
  bool running_ = false;          // the thread takes offers
  bool ended_ = false;
  bool abort_ = false;
  double stopDeadline_ = -1;  // on clock_, once a stop is requested after the input ended
  double deadline_ = 0;
  std::vector<DestinationStatus> status_;
  std::vector<bool> enabled_;
  std::function<void()> onChange_;
  std::thread thread_;
};

}  // namespace norvala
