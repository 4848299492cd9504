/*
 * Handles norvala-decode's network side: the station file, the option table for SiDS, InfluxDB and
 * the outbox, the checks on their values, and the NetRun life cycle. A run calls AddNetOptions,
 * then CheckNetUsage, then NetRun::Begin, which reads the station and either sets up a SiDS
 * dry-run sink or starts forwarding through StartForwarding, adding its sink to the DataOutRun.
 * After decoding, WriteDryRun flushes the dry-run lines and reports frames not sent, and Finish
 * waits for the forwarding, reports each destination and runs --outbox-list. NetRun keeps the
 * station, the forwarding and the dry-run output in a private State reached through state_.
 */
#include "net_cli.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>

#include "base/read_file.h"
#include "base/buffered_writer.h"
#include "net/forwarding.h"
#include "net/sids.h"
#include "orbit/station.h"
#include "net/web_url.h"
#include "option_checks.h"
#include "norvala_version.h"  // made by CMake from the project's version

namespace norvala {

namespace {

}  // namespace

// An empty path means the default file. Reads are capped at 1 << 20 bytes (1 MiB). Only the
// default file may be absent: ENOENT on it returns status 0 and no station, while a missing given
// file or any other read failure gives 1. Invalid values are said but leave the status at 0; a
// refused callsign gives 2.
StationRead ReadStation(const std::string& given) {
  StationRead read;
  read.path = given.empty() ? DefaultStationPath() : given;
  const Result<std::string> file = ReadSmallFile(read.path, 1 << 20);
  if (!file.ok()) {
    if (given.empty() && file.errnum() == ENOENT) return read;
    std::cerr << "norvala-decode: cannot read the station file " << read.path << ": " << file.error() << "\n";
    read.status = 1;
    return read;
  }
  ParsedStation parsed = ParseStation(file.value());
  read.station = std::move(parsed.station);
  for (const auto& p : parsed.problems) std::cerr << "norvala-decode: " << read.path << ": not a valid value: " << p << "\n";
  if (parsed.callsignRefused) {
    std::cerr << "norvala-decode: " << read.path << ": " << kCallsignRule << "\n";
    read.status = 2;
  }
  return read;
}

namespace {

// Joins with a comma and a space: {"callsign", "norad_id"} gives "callsign, norad_id"; an empty
// list gives an empty string.
std::string Join(const std::vector<std::string>& parts) {
  std::string text;
  for (const auto& p : parts) text += (text.empty() ? "" : ", ") + p;
  return text;
}

// Standard output a line at a time, through the buffered writer.
class StdoutLines {
 public:
  // The text and a newline are appended to the writer's buffer before Spill; Line returns nothing,
  // so a failure is reported only by Flush.
  void Line(const std::string& text) {
    out_.Text() += text;
    out_.Text() += '\n';
    out_.Spill();
  }
  Status Flush() { return out_.Flush(); }

 private:
  BufferedWriter out_{STDOUT_FILENO};
};

}  // namespace

void AddNetOptions(CLI::App& app, NetArgs& a) {
  app.add_option("--station", a.station,
                 "the station file (default $XDG_CONFIG_HOME/norvala-decoder/station.ini): callsign, latitude, "
                 "longitude, norad_id")
      ->type_name("FILE");
  app.add_option("--sids", a.sids,
                 "send every data frame with a readable time to a SiDS telemetry server (repeatable); without a "
                 "log, send what the outbox holds")
      ->type_name("URL")
      ->allow_extra_args(false);  // one URL each time: "--sids URL LOG" leaves the log a log
  app.add_option("--sids-wait", a.sidsWait,
                 "give up retrying when the next try would come more than S seconds after the input ended (60; 0 "
                 "to 86400)")
      ->type_name("S")
      ->check(DecimalIn(0, 86400));
  app.add_flag("--sids-dry-run", a.sidsDryRun, "print each form that would be sent, one per line; send nothing");
  app.add_option("--influx", a.influx,
                 "write every record to InfluxDB: the write URL (http://host:8086/write?db=NAME or "
                 ".../api/v2/write?org=O&bucket=B); a token in INFLUX_TOKEN")
      ->type_name("URL");
  app.add_option("--outbox", a.outbox,
                 "the outbox folder (default $XDG_STATE_HOME/norvala-decoder/outbox)")
      ->type_name("DIR");
  app.add_option("--outbox-max-bytes", a.outboxMaxBytes,
                 "the most bytes each destination's outbox may take on disk; frames past it are counted, not "
                 "queued, and the run exits 1 (268435456, 256 MiB; 1048576 to 1099511627776)")
      ->type_name("N")
      ->transform(WholeIn(1ull << 20, 1ull << 40));
  app.add_flag("--outbox-list", a.outboxList, "print the queued and rejected counts of each destination");
  app.add_flag("--outbox-retry-rejected", a.outboxRetryRejected, "queue the rejected frames again");
}

// Returns 2 at the first bad value found, in this order: each --sids URL, the --influx URL, the
// INFLUX_TOKEN value, then the dry run's standard-output rule; 0 when all pass.
int CheckNetUsage(const NetArgs& a, const DataOutOptions& dataOut, const std::string& jsonPath) {
  // Nothing is queued, sent or printed for a run with a URL that is no web one.
  for (const auto& url : a.sids) {
    if (const Result<WebUrl> web = ParseWebUrl(url); !web.ok()) {
      std::cerr << "norvala-decode: --sids " << web.error() << "\n";
      return 2;
    }
  }
  if (!a.influx.empty()) {
    if (const Result<WebUrl> web = ParseWebUrl(a.influx); !web.ok()) {
      std::cerr << "norvala-decode: --influx " << web.error() << "\n";
      return 2;
    }
    // Named, never shown: the value is a secret.
    if (const char* token = std::getenv("INFLUX_TOKEN"); token != nullptr && !FitsInHeader(token)) {
      std::cerr << "norvala-decode: INFLUX_TOKEN holds a control character, which no HTTP header can carry\n";
      return 2;
    }
  }
  // Which options the dry run joins is the option table's; this rule is the values'.
  if (a.sidsDryRun && (jsonPath == "-" || dataOut.jsonlPath == "-")) {
    std::cerr << "norvala-decode: --sids-dry-run prints to standard output: give --json or --jsonl a FILE\n";
    return 2;
  }
  return 0;
}

// NetRun owns this through state_, so its members live as long as the NetRun; the dry-run sink and
// the forwarding's sink are handed to DataOutRun as raw pointers.
struct NetRun::State {
  std::optional<Station> station;
  std::unique_ptr<Forwarding> forwarding;
  std::unique_ptr<SidsFrameSink> dryRunSids;
  StdoutLines dryRun;
  // The sinks whose counts are said: the dry run's or the forwarding's.
  const SidsFrameSink* Sids() const { return dryRunSids ? dryRunSids.get() : forwarding ? forwarding->Sids() : nullptr; }
  const InfluxLineSink* Influx() const { return forwarding ? forwarding->Influx() : nullptr; }
};

NetRun::NetRun(const NetArgs& args) : args_(args), state_(std::make_unique<State>()) {}
NetRun::~NetRun() = default;

int NetRun::Begin(DataOutRun* dataRun, bool live) {
  State& s = *state_;
  // Nothing of this unless asked: no station read, no outbox opened.
  if (!args_.Forwarding() && !args_.OutboxCommand() && args_.station.empty()) return 0;
  // --influx takes the station tag from the default file too, when there is one.
  if (args_.Forwarding() || !args_.station.empty()) {
    // A missing default file leaves s.station empty without error; only --sids refuses a run
    // without one.
    StationRead read = ReadStation(args_.station);
    if (read.status != 0) return read.status;
    s.station = read.station;
    if (!args_.sids.empty()) {
      if (!s.station) {
        std::cerr << "norvala-decode: --sids needs a station: no station file at " << read.path
                  << " (callsign, latitude, longitude, norad_id)\n";
        return 2;
      }
      // For example, a file with a callsign, latitude and longitude but no norad_id is said to
      // lack norad_id.
      if (const auto missing = MissingStationFields(*s.station); !missing.empty()) {
        std::cerr << "norvala-decode: --sids needs a station: " << read.path << " lacks " << Join(missing) << "\n";
        return 2;
      }
    }
  }

  if (args_.sidsDryRun) {
    // Every frame as it would go, to no server and no outbox.
    const Station station = *s.station;
    // The station is captured by value, so every form uses the values read here; the output lines
    // reach dryRun through state_.
    s.dryRunSids = std::make_unique<SidsFrameSink>([this, station](const FrameId&, const SidsFrame& frame) {
      state_->dryRun.Line(SidsForm(station, frame, kVersion));
    });
    if (dataRun != nullptr) dataRun->AddSink(s.dryRunSids.get());
    // The dry run returns before any forwarding starts, so no outbox is opened and nothing is
    // sent.
    return 0;
  }

  // Reached with only --station given: the station was read and checked, and nothing more starts.
  if (!args_.Forwarding() && !args_.OutboxCommand()) return 0;
  ForwardingPlan plan;
  plan.station = s.station;
  plan.sids = args_.sids;
  plan.influx = args_.influx;
  if (!args_.influx.empty()) {
    const char* token = std::getenv("INFLUX_TOKEN");
    // An unset INFLUX_TOKEN gives an empty token.
    plan.influxToken = token != nullptr ? token : "";
  }
  plan.live = live;
  plan.outbox = args_.outbox;
  plan.outboxMaxBytes = args_.outboxMaxBytes;
  plan.retryRejected = args_.outboxRetryRejected;
  plan.orbit = orbit_;
  ForwardingHooks hooks;
  // The forwarding's messages go to stderr with the program's prefix.
  hooks.tell = [](const std::string& text) { std::cerr << "norvala-decode: " << text << "\n"; };
  Result<std::unique_ptr<Forwarding>> started = StartForwarding(plan, std::move(hooks));
  if (!started.ok()) {
    std::cerr << "norvala-decode: " << started.error() << "\n";
    return 1;
  }
  s.forwarding = std::move(started).value();
  // Sink may be null, and dataRun is null on the no-input path; in either case nothing joins the
  // data run.
  if (dataRun != nullptr && s.forwarding->Sink() != nullptr) dataRun->AddSink(s.forwarding->Sink());
  return 0;
}

// Returns 1 only when flushing the dry-run lines fails; the counts of frames not sent are said but
// never change the status.
int NetRun::WriteDryRun() {
  State& s = *state_;
  int status = 0;
  if (args_.sidsDryRun) {
    if (const Status flushed = s.dryRun.Flush(); !flushed.ok()) {
      std::cerr << "norvala-decode: cannot write standard output: " << flushed.error() << "\n";
      status = 1;
    }
  }
  // Takes the dry run's sink when there is one, else the forwarding's, so the same counts are said
  // in both modes.
  const SidsFrameSink* sids = s.Sids();
  if (sids != nullptr && sids->WithoutTime() > 0) {
    std::cerr << "norvala-decode: " << sids->WithoutTime() << " data frames without a readable time not sent\n";
  }
  if (sids != nullptr && sids->TooLong() > 0) {
    std::cerr << "norvala-decode: " << sids->TooLong() << " data frames over 512 bytes not sent\n";
  }
  if (sids != nullptr && sids->Empty() > 0) {
    std::cerr << "norvala-decode: " << sids->Empty() << " data frames without bytes after the command byte not sent\n";
  }
  if (const InfluxLineSink* influx = s.Influx(); influx != nullptr && influx->WithoutTime() > 0) {
    std::cerr << "norvala-decode: " << influx->WithoutTime() << " records without a readable time not written\n";
  }
  return status;
}

int NetRun::Finish() {
  State& s = *state_;
  int status = 0;
  if (s.forwarding) {
    // The wait ends before Destinations is read, so the counts said below are the final ones.
    s.forwarding->Finish(args_.sidsWait);
    const std::vector<DestinationStatus> destinations = s.forwarding->Destinations();
    for (std::size_t i = 0; i < destinations.size(); ++i) {
      const DestinationStatus& d = destinations[i];
      // Every URL is passed through MaskedUrl before it is said, on stderr and in the listing
      // alike.
      const std::string url = MaskedUrl(d.url);
      std::cerr << "norvala-decode: " << url << ": " << d.sent << " sent, " << d.queued << " queued, "
                << d.rejectedNow << " rejected\n";
      // A rejection is an answer, and never sent again unless asked; still,
      // what a server turned down did not arrive, and the run says so.
      if (d.rejectedNow > 0) {
        std::cerr << "norvala-decode: " << url << ": " << d.rejectedNow << " rejected by the server; first rejection: "
                  << d.firstRejection << "\n";
        if (d.rejectedNow > 1) std::cerr << "norvala-decode: " << url << ": last rejection: " << d.lastRejection << "\n";
        status = 1;
      }
      if (d.notQueued > 0) {
        // Items takes the destination's index, so i must follow the order Destinations returned.
        std::cerr << "norvala-decode: " << d.notQueued << " " << s.forwarding->Items(i)
                  << " not queued: the outbox for " << url
                  << " is full\n";
        status = 1;
      }
      if (d.setAside > 0) {
        std::cerr << "norvala-decode: " << url << ": " << d.setAside
                  << " outbox journal entries set aside, never sent: not a frame or record this program queued\n";
      }
      // Frames still queued make the run fail, even though they stay in the outbox.
      if (d.queued > 0) {
        std::cerr << "norvala-decode: " << url << ": " << d.queued << " still queued"
                  << (d.lastError.empty() ? std::string() : "; last error: " + d.lastError) << "\n";
        status = 1;
      }
    }
  }
  // The listing needs a started forwarding; Begin starts one for --outbox-list, since that option
  // makes OutboxCommand true.
  if (args_.outboxList && s.forwarding) {
    StdoutLines out;
    const OutboxListing listing = s.forwarding->ListOutbox();
    for (const OutboxCount& d : listing.destinations) {
      // One tab-separated line per destination, such as the masked URL, then "queued 3", then
      // "rejected 0".
      out.Line(MaskedUrl(d.url) + "\tqueued " + std::to_string(d.queued) + "\trejected " + std::to_string(d.rejected));
    }
    if (!listing.status.ok()) {
      std::cerr << "norvala-decode: " << listing.status.error() << "\n";
      status = 1;
    }
    if (const Status flushed = out.Flush(); !flushed.ok()) {
      std::cerr << "norvala-decode: cannot write standard output: " << flushed.error() << "\n";
      status = 1;
    }
  }
  return status;
}

}  // namespace norvala
