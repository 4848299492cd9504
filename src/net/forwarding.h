#pragma once
// Forwarding as every front end sets it up: the outbox opened (and its
// rejected items queued again when asked), libcurl loaded, a destination for
// each SiDS server and for InfluxDB, and the record sinks that offer them
// frames and records. A front end makes a plan of its options or settings,
// starts it, hands the sink to its decoding and says what it is told in its
// own words. No front end opens an outbox itself.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/decode/decoder_core.h"
#include "net/forwarder.h"
#include "net/influx.h"
#include "net/outbox.h"
#include "net/sids.h"
#include "orbit/station.h"

namespace norvala {

struct ForwardingPlan {
  // SiDS forms need it whole; InfluxDB points carry its callsign when there is one.
  std::optional<Station> station;
  std::vector<std::string> sids;  // SiDS server URLs
  std::string influx;             // the InfluxDB write URL; "" for none
  std::string influxToken;        // "" for none
  // The input goes on with no end in sight (a live stream, the window): an
  // InfluxDB batch waits at most a second for more lines, else until the
  // input ends.
  bool live = false;
  std::string outbox;  // the outbox folder; "" for Outbox::DefaultFolder()
  std::uint64_t outboxMaxBytes = kOutboxDefaultMaxBytes;
  // Every destination's rejected items are queued again before anything is sent.
  bool retryRejected = false;
  // With element sets, InfluxDB points carry their record's place; it
  // outlives the Forwarding.
  RecordOrbit* orbit = nullptr;
  // A destination of another kind (MQTT) joins as a field here, with its
  // sink in the Forwarding's fan-out and its name for Items.

  // Whether anything is sent; without, only the outbox is opened.
  bool Sends() const { return !sids.empty() || !influx.empty(); }
};

// What a SiDS destination needs of the station and it lacks ("callsign",
// "latitude", ...): every field when there is no station.
std::vector<std::string> StationLacks(const std::optional<Station>& station);

// Why the plan's addresses cannot be used: a SiDS server or an InfluxDB URL
// that is no http or https one ("SiDS server URL: only http and https ...",
// "InfluxDB URL ..."), or a token no HTTP header can carry.
Status CheckAddresses(const ForwardingPlan& plan);

struct ForwardingHooks {
  // What the user should be told on the way, in order, without a speaker
  // ("the outbox DIR was open to other users: ...", "URL: 3 rejected frames
  // queued again", "left alone, not sent: ...").
  std::function<void(const std::string& text)> tell;
  // Called on the forwarder's thread after each change of Destinations().
  std::function<void()> onChange;
};

// A destination of the outbox and what its journal holds.
struct OutboxCount {
  std::string url;  // as queued, password and all: mask it to show it
  std::size_t queued = 0;
  std::size_t rejected = 0;
};
struct OutboxListing {
  std::vector<OutboxCount> destinations;  // those whose journal could be opened
  Status status;                          // why the last one that could not was left out
};

// A started forwarding: it owns the outbox, the forwarder and the sinks.
class Forwarding {
 public:
  ~Forwarding();
  Forwarding(const Forwarding&) = delete;
  Forwarding& operator=(const Forwarding&) = delete;

  // Every frame and record decoded, for the destinations; nullptr when the
  // plan sends nothing.
  RecordSink* Sink() { return sinks_.Empty() ? nullptr : &sinks_; }
  // The sinks' counts of what they could not offer; nullptr when none.
  const SidsFrameSink* Sids() const { return sids_.get(); }
  const InfluxLineSink* Influx() const { return influx_.get(); }

  // The input has ended: Forwarder::Finish. Nothing without destinations.
  void Finish(double waitSeconds);
  // Each destination's counts: the SiDS servers in the plan's order, then InfluxDB.
  std::vector<DestinationStatus> Destinations() const;
  // What a destination's items are: "frames" or "records".
  std::string_view Items(std::size_t destination) const;

  // Every destination that has a journal in the outbox, with its counts; a
  // journal whose destination is refused now is told (once a forwarding)
  // and left alone.
  OutboxListing ListOutbox();

 private:
  friend Result<std::unique_ptr<Forwarding>> StartForwarding(const ForwardingPlan& plan, ForwardingHooks hooks);
  explicit Forwarding(ForwardingHooks hooks) : hooks_(std::move(hooks)) {}
  void Tell(const std::string& text) const;
  Outbox::Destinations AllDestinations();

  ForwardingHooks hooks_;
  bool refusedTold_ = false;
  // In this order: the sinks offer to the forwarder, which sends from the
  // outbox's journals.
  std::unique_ptr<Outbox> outbox_;
  std::unique_ptr<Forwarder> forwarder_;
  int influxDestination_ = -1;
  std::unique_ptr<SidsFrameSink> sids_;
  std::unique_ptr<InfluxLineSink> influx_;
  RecordSinks sinks_;
};

// Checks the plan, then opens the outbox and, when the plan sends, loads
// libcurl, adds the destinations and starts sending what is queued. Why it
// cannot start: the plan's addresses, SiDS without a whole station, or the
// outbox, a journal or libcurl that failed (nothing is opened for a plan
// refused).
Result<std::unique_ptr<Forwarding>> StartForwarding(const ForwardingPlan& plan, ForwardingHooks hooks = {});

}  // namespace norvala
