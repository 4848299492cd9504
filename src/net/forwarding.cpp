/*
 * Turns a ForwardingPlan into a running Forwarding. StartForwarding checks the addresses, and for
 * SiDS the station, before anything is opened; it then opens the outbox, requeues rejected items
 * when asked, and stops there when the plan sends nothing. Otherwise it loads libcurl, adds
 * destinations to a forwarder and builds the sinks whose callbacks offer payloads to it. The
 * Forwarding's queries defer to the forwarder, or give empty results without one.
 */
#include "net/forwarding.h"

#include "net/curl_library.h"
#include "net/web_url.h"
#include "norvala_version.h"  // made by CMake from the project's version

namespace norvala {

namespace {

std::string Join(const std::vector<std::string>& parts) {
  std::string text;
  // A separator goes only between parts: {"callsign", "latitude"} gives "callsign, latitude", and
  // no parts give "".
  for (const auto& p : parts) text += (text.empty() ? "" : ", ") + p;
  return text;
}

}  // namespace

std::vector<std::string> StationLacks(const std::optional<Station>& station) {
  // With no station, a default Station is checked, so every field a SiDS destination needs is
  // reported.
  return station ? MissingStationFields(*station) : MissingStationFields(Station{});
}

Status CheckAddresses(const ForwardingPlan& plan) {
  for (const auto& url : plan.sids) {
    if (const Result<WebUrl> web = ParseWebUrl(url); !web.ok()) return Failure{"SiDS server " + web.error()};
  }
  if (!plan.influx.empty()) {
    if (const Result<WebUrl> web = ParseWebUrl(plan.influx); !web.ok()) return Failure{"InfluxDB URL " + web.error()};
  }
  // Named, never shown: the value is a secret.
  if (!FitsInHeader(plan.influxToken)) {
    return Failure{"The InfluxDB token holds a control character, which no HTTP header can carry"};
  }
  return {};
}

Forwarding::~Forwarding() = default;

void Forwarding::Tell(const std::string& text) const {
  if (hooks_.tell) hooks_.tell(text);
}

Outbox::Destinations Forwarding::AllDestinations() {
  Outbox::Destinations all = outbox_->AllDestinations();
  // Refused journals are told once per Forwarding, though StartForwarding and every ListOutbox
  // call come here.
  if (!refusedTold_) {
    for (const auto& why : all.refused) Tell("left alone, not sent: " + why);
    refusedTold_ = true;
  }
  return all;
}

void Forwarding::Finish(double waitSeconds) {
  if (forwarder_) forwarder_->Finish(waitSeconds);
}

std::vector<DestinationStatus> Forwarding::Destinations() const {
  return forwarder_ ? forwarder_->Destinations() : std::vector<DestinationStatus>{};
}

std::string_view Forwarding::Items(std::size_t destination) const {
  // influxDestination_ stays -1 without InfluxDB, and then every destination's items are frames.
  return static_cast<int>(destination) == influxDestination_ ? "records" : "frames";
}

OutboxListing Forwarding::ListOutbox() {
  OutboxListing listing;
  const Outbox::Destinations all = AllDestinations();
  for (OutboxJournal* j : all.journals) {
    listing.destinations.push_back({j->Url(), j->Count(OutboxState::Queued), j->Count(OutboxState::Rejected)});
  }
  // Journals that could not be opened are missing from the list; status keeps only the last such
  // failure.
  listing.status = all.status;
  return listing;
}

Result<std::unique_ptr<Forwarding>> StartForwarding(const ForwardingPlan& plan, ForwardingHooks hooks) {
  // Nothing is opened, queued or sent for a plan that cannot be carried out whole.
  if (Status addresses = CheckAddresses(plan); !addresses.ok()) return std::move(addresses).failure();
  if (!plan.sids.empty()) {
    // The station is needed only when SiDS servers are planned; InfluxDB alone runs without one.
    if (const auto lacks = StationLacks(plan.station); !lacks.empty()) {
      return Failure{"SiDS forms need a station: it lacks " + Join(lacks)};
    }
  }

  std::unique_ptr<Forwarding> f(new Forwarding(std::move(hooks)));
  Result<std::unique_ptr<Outbox>> outbox = Outbox::Open(plan.outbox.empty() ? Outbox::DefaultFolder() : plan.outbox);
  if (!outbox.ok()) return std::move(outbox).failure();
  f->outbox_ = std::move(outbox).value();
  f->outbox_->SetMaxBytes(plan.outboxMaxBytes);
  if (!f->outbox_->Narrowed().empty()) f->Tell(f->outbox_->Narrowed());
  if (plan.retryRejected) {
    // Each journal is synced right after its requeue, before anything is sent, and a failed sync
    // refuses the whole start. Destination later returns these same journal objects by URL.
    for (OutboxJournal* j : f->AllDestinations().journals) {
      const std::size_t n = j->RetryRejected();
      if (Status synced = j->Sync(); !synced.ok()) return std::move(synced).failure();
      f->Tell(MaskedUrl(j->Url()) + ": " + std::to_string(n) + " rejected frames queued again");
    }
  }
  // Without destinations only the outbox stays open: no forwarder and no sinks, so Sink() gives
  // nullptr.
  if (!plan.Sends()) return f;

  const Result<const CurlLibrary*> curl = CurlLibrary::Load();
  if (!curl.ok()) return curl.failure();
  f->forwarder_ = std::make_unique<Forwarder>(*curl.value(), nullptr);
  std::vector<int> sidsDestinations;
  for (const auto& url : plan.sids) {
    const Result<OutboxJournal*> journal = f->outbox_->Destination(url);
    if (!journal.ok()) return journal.failure();
    // Indices come in the order destinations are added, SiDS first, then InfluxDB, which is the
    // order Destinations() reports.
    sidsDestinations.push_back(f->forwarder_->AddDestination(*journal.value(), SidsRequestShape(url, *plan.station, kVersion)));
  }
  if (!plan.influx.empty()) {
    const Result<OutboxJournal*> journal = f->outbox_->Destination(InfluxWriteUrl(plan.influx));
    if (!journal.ok()) return journal.failure();
    f->influxDestination_ = f->forwarder_->AddDestination(
        *journal.value(), InfluxRequestShape(plan.influx, plan.influxToken, plan.live ? 1.0 : -1.0));
  }

  // The sinks keep this raw pointer: members are destroyed in reverse order, so sinks_, influx_
  // and sids_ go before forwarder_, and forwarder_ before outbox_.
  Forwarder* forwarder = f->forwarder_.get();
  if (!sidsDestinations.empty()) {
    f->sids_ = std::make_unique<SidsFrameSink>([forwarder, sidsDestinations](const FrameId& id, const SidsFrame& frame) {
      // One payload per frame goes to every SiDS destination under the same identity; Offer may
      // block while too many offers wait.
      const std::string payload = SidsPayload(frame);
      for (const int d : sidsDestinations) forwarder->Offer(d, id, payload);
    });
    f->sinks_.Add(f->sids_.get());
  }
  if (f->influxDestination_ >= 0) {
    const int destination = f->influxDestination_;
    f->influx_ = std::make_unique<InfluxLineSink>(plan.station ? plan.station->callsign : std::string(),
                                                  [forwarder, destination](std::string line) {
                                                    // The identity is the line's bytes, so a record
                                                    // decoded again is ignored by the outbox.
                                                    const FrameId id = InfluxLineId(line);
                                                    forwarder->Offer(destination, id, std::move(line));
                                                  });
    f->influx_->SetOrbit(plan.orbit);
    f->sinks_.Add(f->influx_.get());
  }
  if (f->hooks_.onChange) f->forwarder_->SetOnChange(f->hooks_.onChange);
  f->forwarder_->Start();
  return f;
}

}  // namespace norvala
