#pragma once
// norvala-decode's network options: the station file, SiDS forwarding,
// InfluxDB, and the outbox that keeps what is still to be sent.

#include <CLI/CLI.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data_out_options.h"
#include "orbit/station.h"

namespace norvala {

struct NetArgs {
  std::string station;  // --station FILE
  std::vector<std::string> sids;
  double sidsWait = 60;
  bool sidsDryRun = false;
  std::string influx;
  std::string outbox;  // --outbox DIR
  std::uint64_t outboxMaxBytes = 256ull << 20;  // --outbox-max-bytes N
  bool outboxList = false;
  bool outboxRetryRejected = false;
  bool Forwarding() const { return !sids.empty() || !influx.empty(); }
  bool OutboxCommand() const { return outboxList || outboxRetryRejected; }
};

void AddNetOptions(CLI::App& app, NetArgs& args);

// The usage errors of these options' values (which options may share a run
// is the option table's), said on stderr: 2, or 0 when none.
int CheckNetUsage(const NetArgs& args, const DataOutOptions& dataOut, const std::string& jsonPath);

// What a station file gave: the station, or the exit status of a failure
// (said on stderr). The default file may be missing; a file given may not.
struct StationRead {
  std::optional<Station> station;  // none: no file (the default one missing)
  int status = 0;
  std::string path;
};
StationRead ReadStation(const std::string& given);

class NetRun {
 public:
  explicit NetRun(const NetArgs& args);
  ~NetRun();
  // Before Begin: InfluxDB points carry their record's place.
  void SetOrbit(RecordOrbit* orbit) { orbit_ = orbit; }
  // Reads the station and starts the forwarding these options plan
  // (net/forwarding.h); its sink joins dataRun. The exit status when it
  // cannot (said on stderr), else 0.
  int Begin(DataOutRun* dataRun, bool live);
  // After the input, before the other outputs: the dry run's lines and
  // what was not sent. 0, or 1 when standard output failed.
  int WriteDryRun();
  // After every output is written: waits for the answers (at most --sids-wait past the
  // last try), says what is left, runs --outbox-list. 0, or 1 when frames
  // are still queued or something failed.
  int Finish();

 private:
  struct State;
  const NetArgs& args_;
  std::unique_ptr<State> state_;
  RecordOrbit* orbit_ = nullptr;
};

}  // namespace norvala
