/*
 * Forwards payloads to HTTP destinations as POST requests from one background thread. Each item is
 * first written to its destination's outbox journal so that it survives a restart. Destinations
 * are added before Start; after that, Offer may be called from any thread, and places items in a
 * bounded list under mutex_ before waking the thread. Run moves the offers into the journals,
 * batches queued items into libcurl multi requests, records each answer, syncs the journals and
 * publishes counts into status_, which Destinations copies out under the lock. Finish lets the
 * thread drain until a deadline; the destructor aborts it.
 */
#include "net/forwarder.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <limits>
#include <deque>
#include <unordered_set>

#include "base/path_text.h"
#include "base/stop_request.h"

namespace norvala {

namespace {
// What a stop leaves after the forwarder's wait for the rest of the run.
constexpr double kStopTeardownSeconds = 0.75;
}  // namespace

namespace {

// Only this many bytes of an answer body are kept for the status line; the rest is received and
// discarded.
constexpr std::size_t kAnswerKept = 2048;

// Returns the full byte count even for bytes not stored, because libcurl treats a shorter count as
// a write error and aborts the transfer.
std::size_t KeepAnswer(char* data, std::size_t size, std::size_t n, void* user) {
  auto* answer = static_cast<std::string*>(user);
  const std::size_t bytes = size * n;
  if (answer->size() < kAnswerKept) answer->append(data, std::min(bytes, kAnswerKept - answer->size()));
  return bytes;
}

// The answer as one short line: "HTTP 400: bad frame", its line breaks as
// spaces and any other control byte written out.
std::string AnswerText(long status, const std::string& body) {
  // Example: status 400 with body "bad frame\r\n" gives "HTTP 400: bad frame". A body that is
  // empty or all whitespace gives just "HTTP 400". Longer text is cut to 200 characters and
  // followed by "...".
  std::string text = "HTTP " + std::to_string(status);
  std::string line;
  for (char c : body) line += (c == '\r' || c == '\n' || c == '\t') ? ' ' : c;
  const auto first = line.find_first_not_of(' ');
  if (first != std::string::npos) {
    line = line.substr(first, line.find_last_not_of(' ') - first + 1);
    const bool cut = line.size() > 200;
    if (cut) line.resize(200);
    text += ": " + PrintableText(line) + (cut ? "..." : "");
  }
  return text;
}

// A failed try in the words of a status line: the server's status, or what
// kept an answer from coming.
std::string FailureInBrief(CURLcode result, long status) {
  // CURLE_OK reaches this point when a status arrived but was classed as retry, e.g. 503 gives
  // "HTTP 503".
  if (result == CURLE_OK) return "HTTP " + std::to_string(status);
  if (result == CURLE_OPERATION_TIMEDOUT) return "timeout";
  if (result == CURLE_COULDNT_CONNECT || result == CURLE_COULDNT_RESOLVE_HOST || result == CURLE_COULDNT_RESOLVE_PROXY) {
    return "no connection";
  }
  return "no answer";
}

}  // namespace

// Example: 204 is Acknowledged and 404 is Rejected. 408, 429, any 5xx, and 3xx (redirects are not
// followed) are all Retry.
AnswerKind ClassifyAnswer(long httpStatus) {
  if (httpStatus >= 200 && httpStatus < 300) return AnswerKind::Acknowledged;
  if (httpStatus >= 400 && httpStatus < 500 && httpStatus != 408 && httpStatus != 429) return AnswerKind::Rejected;
  return AnswerKind::Retry;
}

double SteadyClock::Now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Per-destination state. Once the thread runs, only the thread touches it, so it needs no lock.
struct Forwarder::Destination {
  OutboxJournal* journal = nullptr;
  RequestShape shape;
  // Queued items in order of arrival. An answered one is dropped once it is
  // first; until then it is only skipped.
  std::deque<FrameId> waiting;
  // Counts the ids still queued. waiting can hold more than this, since answered ids are removed
  // only when they reach the front.
  std::size_t unanswered = 0;  // of those in waiting
  // An id here belongs to exactly one running request and is skipped when new batches are built.
  std::unordered_set<FrameId, FrameIdHash> inFlight;
  std::size_t notQueued = 0;   // offered, but the outbox was full
  // Set when journal lines were added but not synced; StartRequests syncs before anything is sent.
  bool unsynced = false;
  bool failed = false;          // its journal cannot be written
  std::string failure;          // why, for the status
  double waitingSince = 0;      // when the oldest unsent item arrived
  double nextTry = 0;           // no new request before this
  std::uint64_t round = 0;      // failed rounds so far; a request remembers the one it started in
  // The seconds a failed round adds before the next try. It doubles up to maxRetry and returns to
  // firstRetry after an acknowledgement.
  double delay = 1;
  std::size_t requests = 0;     // in flight
  std::size_t invalid = 0;      // queued in the journal, but set aside
  // Answers journaled but not yet synced: they count after the sync.
  bool answersUnsynced = false;
  // These answer counts are held back until SyncAnswers has made the answers durable.
  std::size_t unsyncedSent = 0;
  std::size_t unsyncedRejected = 0;
  std::string unsyncedRejection;
  std::string unsyncedFirstRejection;

  void Fail(const Result<void>& why) {
    failed = true;
    failure = why.error();
  }
  // An id missing from the journal counts as answered, as does any state other than Queued.
  bool Answered(const FrameId& id) const {
    const OutboxJournal::Entry* e = journal->Find(id);
    return e == nullptr || e->state != OutboxState::Queued;
  }
  void DropAnsweredFront() {
    while (!waiting.empty() && Answered(waiting.front())) waiting.pop_front();
  }
  // Waiting and not in flight.
  std::size_t Unsent() const { return unanswered - inFlight.size(); }
};

// A single POST in flight. It owns its header list and easy handle, which Run frees when the
// transfer ends and the destructor frees if the transfer never ends.
struct Forwarder::Request {
  int destination = 0;
  std::vector<FrameId> ids;
  std::string body;
  std::string answer;
  curl_slist* headers = nullptr;
  CURL* easy = nullptr;
  // Lets Answered tell whether a failure belongs to the destination's current round or to an older
  // one.
  std::uint64_t round = 0;
  char error[CURL_ERROR_SIZE] = {};
};

Forwarder::Forwarder(const CurlLibrary& curl, ForwardClock* clock, ForwarderTimes times)
    : curl_(curl), clock_(clock != nullptr ? clock : &steady_), times_(times) {
  // If multi_ is null, Start does nothing and no wakeups are sent.
  multi_ = curl_.multi_init();
}

Forwarder::~Forwarder() {
  // abort_ makes Run return at its next check without waiting for requests in flight. The wakeup
  // interrupts multi_poll.
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      ended_ = true;
      abort_ = true;
    }
    curl_.multi_wakeup(multi_);
    thread_.join();
  }
  // Requests left by an abort are freed here; their items stay queued in the journals.
  for (auto& r : requests_) {
    if (r->easy != nullptr) {
      curl_.multi_remove_handle(multi_, r->easy);
      curl_.easy_cleanup(r->easy);
    }
    if (r->headers != nullptr) curl_.slist_free_all(r->headers);
  }
  if (multi_ != nullptr) curl_.multi_cleanup(multi_);
}

// destinations_ is changed here outside the lock and read by the thread without it, so
// destinations must be added before Start.
int Forwarder::AddDestination(OutboxJournal& journal, RequestShape shape) {
  auto d = std::make_unique<Destination>();
  d->journal = &journal;
  d->shape = std::move(shape);
  d->delay = times_.firstRetry;
  // Reloads items still queued from an earlier run. Items the shape's valid check refuses are
  // counted in invalid, left out of waiting, and reported as set aside.
  const Status read = journal.ForEachQueued([&d](const FrameId& id, std::string_view payload) {
    if (d->shape.valid && !d->shape.valid(payload)) {
      ++d->invalid;
      return;
    }
    d->waiting.push_back(id);
    ++d->unanswered;
  });
  if (!read.ok()) d->Fail(read);
  // The batch wait for reloaded items starts from the moment they were loaded.
  d->waitingSince = clock_->Now();
  DestinationStatus s;
  s.url = d->shape.url;
  s.setAside = journal.SetAside() + d->invalid;
  // Example: 10 queued in the journal, 2 of them invalid, gives queued 8 and setAside equal to the
  // journal's own count plus 2.
  s.queued = journal.Count(OutboxState::Queued) - d->invalid;
  s.rejected = journal.Count(OutboxState::Rejected);
  s.lastRejection = journal.LastRejection();
  destinations_.push_back(std::move(d));
  std::lock_guard lock(mutex_);
  status_.push_back(std::move(s));
  enabled_.push_back(true);
  return static_cast<int>(destinations_.size()) - 1;
}

void Forwarder::Start() {
  if (multi_ == nullptr) return;
  // The connection cache allows 8 per destination plus 8.
  curl_.multi_setopt(multi_, CURLMOPT_MAXCONNECTS, static_cast<long>(8 * destinations_.size() + 8));
  {
    std::lock_guard lock(mutex_);
    running_ = true;
  }
  // running_ is cleared and room_ notified after Run returns, so an Offer blocked on a full list
  // stops waiting.
  thread_ = std::thread([this] {
    Run();
    std::lock_guard lock(mutex_);
    running_ = false;
    room_.notify_all();
  });
}

// Blocks while the list is full and the thread runs. Once the thread has stopped, input has ended
// or a stop is requested, it appends even beyond the limits.
void Forwarder::Offer(int destination, const FrameId& id, std::string payload) {
  {
    std::unique_lock lock(mutex_);
    // Woken by the thread as it takes the offers; every 100 ms at least, to
    // see a stop request, after which the input ends within moments anyway.
    while (running_ && !ended_ && (offers_.size() >= kMaxOffers || offerBytes_ >= kMaxOfferBytes) &&
           !StopRequested()) {
      room_.wait_for(lock, std::chrono::milliseconds(100));
    }
    offerBytes_ += payload.size();
    offers_.push_back({destination, id, std::move(payload)});
    mostOffers_ = std::max(mostOffers_, offers_.size());
  }
  // Wakes multi_poll in Run so the offer is taken without waiting out the poll.
  if (multi_ != nullptr) curl_.multi_wakeup(multi_);
}

// The most offers ever waiting at once; it never decreases.
std::size_t Forwarder::MostOffersWaiting() const {
  std::lock_guard lock(mutex_);
  return mostOffers_;
}

// After this, Run keeps going until nothing is in flight and nothing pending could be tried before
// the deadline. Requests already in flight are waited for even past it.
void Forwarder::Finish(double waitSeconds) {
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    deadline_ = clock_->Now() + waitSeconds;
  }
  // Without a started thread there is nothing to drain.
  if (!thread_.joinable()) return;
  curl_.multi_wakeup(multi_);
  thread_.join();
}

void Forwarder::SetEnabled(int destination, bool enabled) {
  {
    std::lock_guard lock(mutex_);
    // Takes effect on the thread's next pass, which works from its own copy of enabled_.
    enabled_[static_cast<std::size_t>(destination)] = enabled;
    status_[static_cast<std::size_t>(destination)].enabled = enabled;
  }
  if (multi_ != nullptr) curl_.multi_wakeup(multi_);
}

std::vector<DestinationStatus> Forwarder::Destinations() const {
  std::lock_guard lock(mutex_);
  return status_;
}

void Forwarder::SetOnChange(std::function<void()> onChange) {
  std::lock_guard lock(mutex_);
  onChange_ = std::move(onChange);
}

// Reads the journal counts under mutex_ but calls onChange_ after releasing it, so the callback
// can call Destinations, which takes the same non-recursive mutex.
void Forwarder::Changed() {
  std::function<void()> call;
  {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < destinations_.size(); ++i) {
      const OutboxJournal& j = *destinations_[i]->journal;
      status_[i].queued = j.Count(OutboxState::Queued) - destinations_[i]->invalid;
      status_[i].rejected = j.Count(OutboxState::Rejected);
      status_[i].notQueued = destinations_[i]->notQueued;
      if (destinations_[i]->failed) {
        status_[i].lastError = destinations_[i]->failure;
        status_[i].lastFailure = "outbox not written";
      }
    }
    call = onChange_;
  }
  if (call) call();
}

// Swapping the list out keeps callers of Offer blocked only for the swap; the notify releases any
// that are waiting for room.
void Forwarder::TakeOffers(double now) {
  std::vector<Offered> offers;
  {
    std::lock_guard lock(mutex_);
    offers.swap(offers_);
    offerBytes_ = 0;
  }
  room_.notify_all();
  bool any = false;
  for (auto& o : offers) {
    Destination& d = *destinations_[static_cast<std::size_t>(o.destination)];
    if (d.failed) continue;
    // A repeated id is ignored whatever its state.
    if (d.journal->Find(o.id) != nullptr) continue;  // sent, rejected or queued before
    // Past the outbox's limit an item is counted, never dropped unsaid.
    if (!d.journal->Fits(o.payload.size())) {
      ++d.notQueued;
      any = true;
      continue;
    }
    if (const Result<void> added = d.journal->Add(o.id, o.payload); !added.ok()) {
      // EFBIG from Add is counted like an item that does not fit. Any other error fails the
      // destination, and later offers to it are skipped.
      if (added.errnum() == EFBIG) {
        ++d.notQueued;
      } else {
        d.Fail(added);
      }
      any = true;
      continue;
    }
    // If nothing was unsent, the batch wait starts with this item.
    if (d.Unsent() == 0) d.waitingSince = now;
    d.waiting.push_back(o.id);
    ++d.unanswered;
    d.unsynced = true;
    any = true;
  }
  if (any) Changed();
}

// For each enabled destination that has not failed and whose nextTry has passed, starts requests
// up to maxInFlight. Each request takes up to maxItems of the oldest ids that are neither in
// flight nor answered. Example: maxItems 10, batchWaitSeconds 2, and 3 items waiting 1 s sends
// nothing; at 2 s one request carries all 3. A negative wait sends partial batches only once input
// has ended.
bool Forwarder::StartRequests(double now, bool ended) {
  std::vector<bool> enabled;
  {
    std::lock_guard lock(mutex_);
    enabled = enabled_;
  }
  bool started = false;
  for (std::size_t i = 0; i < destinations_.size(); ++i) {
    Destination& d = *destinations_[i];
    if (!enabled[i] || d.failed || now < d.nextTry) continue;
    while (d.requests < d.shape.maxInFlight) {
      std::vector<FrameId> ids;
      d.DropAnsweredFront();
      for (auto it = d.waiting.begin(); it != d.waiting.end() && ids.size() < d.shape.maxItems; ++it) {
        if (d.inFlight.count(*it) == 0 && !d.Answered(*it)) ids.push_back(*it);
      }
      if (ids.empty()) break;
      if (ids.size() < d.shape.maxItems && !ended) {
        if (d.shape.batchWaitSeconds < 0 || now - d.waitingSince < d.shape.batchWaitSeconds) break;
      }
      // The queued lines reach the disk before anything of them leaves.
      if (d.unsynced) {
        if (const Result<void> synced = d.journal->Sync(); !synced.ok()) {
          d.Fail(synced);
          Changed();
          break;
        }
        d.unsynced = false;
      }
      // StartRequest returns false only when a payload cannot be read, and in that case it has
      // already failed the destination.
      if (!StartRequest(d, std::move(ids))) {
        Changed();
        break;
      }
      // Resetting waitingSince makes the next partial batch wait its own full time.
      d.waitingSince = now;
      started = true;
    }
  }
  return started;
}

bool Forwarder::StartRequest(Destination& d, std::vector<FrameId> ids) {
  auto r = std::make_unique<Request>();
  r->destination = static_cast<int>(std::find_if(destinations_.begin(), destinations_.end(),
                                                 [&d](const auto& p) { return p.get() == &d; }) -
                                    destinations_.begin());
  // Only the requests in flight hold payloads: the rest wait in the journal.
  std::vector<std::string> read;
  read.reserve(ids.size());
  for (const FrameId& id : ids) {
    Result<std::string> payload = d.journal->Payload(id);
    if (!payload.ok()) {
      d.Fail(std::move(payload).failure());
      return false;
    }
    read.push_back(std::move(payload).value());
  }
  const std::vector<std::string_view> payloads(read.begin(), read.end());
  // Ids are marked in flight only after every payload has been read, so a read failure leaves none
  // of them stuck in flight.
  for (const FrameId& id : ids) d.inFlight.insert(id);
  r->ids = std::move(ids);
  r->body = d.shape.body(payloads);
  r->round = d.round;
  for (const auto& h : d.shape.headers) r->headers = curl_.slist_append(r->headers, h.c_str());
  CURL* e = curl_.easy_init();
  r->easy = e;
  curl_.easy_setopt(e, CURLOPT_URL, d.shape.url.c_str());
  // Whatever a URL or an answer says, only http and https; redirects are not followed.
  curl_.easy_setopt(e, CURLOPT_PROTOCOLS_STR, kWebProtocols);
  curl_.easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, kWebProtocols);
  curl_.easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_.easy_setopt(e, CURLOPT_POST, 1L);
  // libcurl does not copy POSTFIELDS, so the body must live in the Request until the handle is
  // cleaned up.
  curl_.easy_setopt(e, CURLOPT_POSTFIELDS, r->body.data());
  curl_.easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r->body.size()));
  curl_.easy_setopt(e, CURLOPT_HTTPHEADER, r->headers);
  curl_.easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(std::lround(times_.requestTimeout * 1000)));
  curl_.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_.easy_setopt(e, CURLOPT_WRITEFUNCTION, &KeepAnswer);
  curl_.easy_setopt(e, CURLOPT_WRITEDATA, &r->answer);
  curl_.easy_setopt(e, CURLOPT_ERRORBUFFER, r->error);
  // Links the easy handle back to its Request, which Run recovers when the transfer ends.
  curl_.easy_setopt(e, CURLOPT_PRIVATE, r.get());
  curl_.easy_setopt(e, CURLOPT_USERAGENT, "norvala-decoder");
  curl_.multi_add_handle(multi_, e);
  ++d.requests;
  requests_.push_back(std::move(r));
  return true;
}

// A retry leaves the ids queued and may push nextTry back. An acknowledgement or rejection is
// written to the journal id by id, stopping at the first journal error. The counts wait for
// SyncAnswers.
void Forwarder::Answered(Request& r, CURLcode result, double now) {
  Destination& d = *destinations_[static_cast<std::size_t>(r.destination)];
  --d.requests;
  long status = 0;
  std::string said;
  if (result == CURLE_OK) {
    curl_.easy_getinfo(r.easy, CURLINFO_RESPONSE_CODE, &status);
    said = AnswerText(status, r.answer);
  } else {
    said = r.error[0] != '\0' ? std::string(r.error) : std::string(curl_.easy_strerror(result));
  }
  // A transport error is always retried.
  const AnswerKind kind = result == CURLE_OK ? ClassifyAnswer(status) : AnswerKind::Retry;
  for (const auto& id : r.ids) d.inFlight.erase(id);
  if (kind == AnswerKind::Retry) {
    // One failed round puts the destination off once, not once per request in flight.
    if (r.round == d.round) {
      d.nextTry = now + d.delay;
      ++d.round;
      d.delay = std::min(d.delay * 2, times_.maxRetry);
    }
  } else {
    Result<void> journaled;
    for (const auto& id : r.ids) {
      if (!journaled.ok()) break;
      journaled = kind == AnswerKind::Acknowledged ? d.journal->Acknowledge(id) : d.journal->Reject(id, said);
    }
    if (!journaled.ok()) d.Fail(journaled);
    d.unanswered -= r.ids.size();
    d.DropAnsweredFront();
    d.answersUnsynced = true;
    if (kind == AnswerKind::Acknowledged) {
      d.unsyncedSent += r.ids.size();
      // One acknowledgement resets the backoff to its first value.
      d.delay = times_.firstRetry;
    } else {
      if (d.unsyncedRejected == 0) d.unsyncedFirstRejection = said;
      d.unsyncedRejected += r.ids.size();
      d.unsyncedRejection = said;
    }
  }
  std::lock_guard lock(mutex_);
  DestinationStatus& s = status_[static_cast<std::size_t>(r.destination)];
  s.lastAnswer = said;
  if (kind == AnswerKind::Retry) {
    s.lastError = said;
    s.lastFailure = FailureInBrief(result, status);
  }
}

// A failed destination is not synced, so its held counts are discarded when the flags are cleared
// below.
void Forwarder::SyncAnswers() {
  for (std::size_t i = 0; i < destinations_.size(); ++i) {
    Destination& d = *destinations_[i];
    if (!d.answersUnsynced) continue;
    // Only a synced answer counts; one that is not goes again next run.
    bool synced = !d.failed;
    if (synced) {
      const Result<void> s = d.journal->Sync();
      synced = s.ok();
      if (!synced) d.Fail(s);
    }
    // A successful sync also covers lines TakeOffers added, so their pending sync is cleared with
    // it.
    d.unsynced = d.unsynced && !synced;
    std::lock_guard lock(mutex_);
    DestinationStatus& s = status_[i];
    if (synced) {
      s.sent += d.unsyncedSent;
      if (d.unsyncedRejected > 0) {
        // firstRejection keeps the first rejection seen in this run; lastRejection is overwritten
        // each time.
        if (s.rejectedNow == 0) s.firstRejection = d.unsyncedFirstRejection;
        s.lastRejection = d.unsyncedRejection;
      }
      s.rejectedNow += d.unsyncedRejected;
      if (d.unsyncedSent > 0) {
        s.lastError.clear();
        s.lastFailure.clear();
      }
    }
    d.answersUnsynced = false;
    d.unsyncedSent = 0;
    d.unsyncedRejected = 0;
  }
}

// Each pass takes offers, checks for abort and stop, starts requests, drives transfers, handles
// finished ones, then sleeps until the earliest moment something could start, never longer than 1
// s.
void Forwarder::Run() {
  for (;;) {
    double now = clock_->Now();
    TakeOffers(now);
    bool ended = false;
    double deadline = 0;
    {
      std::lock_guard lock(mutex_);
      if (abort_) return;
      // Input counts as ended only once every offer has been taken, so items offered just before
      // Finish are still journaled.
      ended = ended_ && offers_.empty();
      deadline = deadline_;
      // A stop leaves requests in flight unanswered: their items stay queued.
      if (ended && StopRequested()) {
        if (stopDeadline_ < 0) {
          // Short of the writes' deadline: what follows the forwarder (its
          // last journal sync, the summary, a large session's teardown)
          // still fits in the stop's 5 s.
          const double left = static_cast<double>(StopWriteDeadlineMs() - MonotonicMs()) / 1000 - kStopTeardownSeconds;
          // Example: 3 s left before the write deadline gives a stop deadline of now plus 2.25 s;
          // if less than 0.75 s is left, the deadline is now.
          stopDeadline_ = now + std::max(0.0, left);
        }
        if (now >= stopDeadline_) break;
      }
    }
    std::vector<bool> enabled;
    {
      std::lock_guard lock(mutex_);
      enabled = enabled_;
    }
    StartRequests(now, ended);

    int running = 0;
    curl_.multi_perform(multi_, &running);
    int left = 0;
    bool answered = false;
    while (CURLMsg* m = curl_.multi_info_read(multi_, &left)) {
      if (m->msg != CURLMSG_DONE) continue;
      answered = true;
      void* user = nullptr;
      curl_.easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &user);
      auto* r = static_cast<Request*>(user);
      const CURLcode result = m->data.result;
      Answered(*r, result, clock_->Now());
      curl_.multi_remove_handle(multi_, r->easy);
      curl_.easy_cleanup(r->easy);
      curl_.slist_free_all(r->headers);
      // Erasing destroys the Request only after its handle and headers have been freed.
      requests_.erase(std::find_if(requests_.begin(), requests_.end(), [r](const auto& p) { return p.get() == r; }));
    }
    if (answered) {
      SyncAnswers();
      Changed();
    }

    // What is there still to do, and when.
    now = clock_->Now();
    bool inFlight = !requests_.empty();
    double wake = std::numeric_limits<double>::infinity();
    bool pending = false;
    for (std::size_t i = 0; i < destinations_.size(); ++i) {
      const Destination& d = *destinations_[i];
      if (!enabled[i] || d.failed || d.Unsent() == 0) continue;
      pending = true;
      // A destination at maxInFlight sets no wake time; a finishing request ends the poll instead.
      if (d.requests >= d.shape.maxInFlight) continue;  // an answer wakes the poll
      double at = d.nextTry;
      if (!ended && d.shape.batchWaitSeconds >= 0 && d.Unsent() < d.shape.maxItems) {
        at = std::max(at, d.waitingSince + d.shape.batchWaitSeconds);
      } else if (!ended && d.shape.batchWaitSeconds < 0 && d.Unsent() < d.shape.maxItems) {
        // With a negative batch wait, a partial batch sets no wake time until input ends.
        at = std::numeric_limits<double>::infinity();
      }
      wake = std::min(wake, at);
    }
    // Example: input has ended, nothing is in flight, and the only pending destination's nextTry
    // falls after the deadline, so the loop stops and those items stay queued.
    if (ended && !inFlight && (!pending || wake > deadline)) break;
    // A clock whose Skips() is true is advanced by Skip instead of being waited on, but only when
    // input has ended and nothing is in flight. Otherwise the poll lasts at most 1 s, so offers,
    // stops and enable changes are seen within a second.
    if (inFlight || !clock_->Skips() || !ended) {
      const double wait = std::clamp(wake - now, 0.0, 1.0);
      int fds = 0;
      curl_.multi_poll(multi_, nullptr, 0, static_cast<int>(std::lround(wait * 1000)), &fds);
    } else if (std::isfinite(wake) && wake > now) {
      clock_->Skip(wake - now);
    }
  }
  // Publishes the final counts; an abort returns earlier and skips this.
  Changed();
}

}  // namespace norvala
