#pragma once
// norvala-decode's orbit options: --tle and the satellite it chooses, the
// station's minimum elevation, and the --track and --passes tables.

#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/decode/record_orbit.h"

namespace norvala {

struct OrbitArgs {
  std::string tle;    // --tle FILE
  std::string norad;  // --norad N
  std::string minElevation;
  std::string passMargin;  // --pass-margin S
  std::string onAos;       // --on-aos CMD
  std::string onLos;       // --on-los CMD
  std::vector<std::string> track;   // FROM TO STEP
  std::vector<std::string> passes;  // FROM TO
  bool Wanted() const { return !tle.empty(); }
  bool Table() const { return !track.empty() || !passes.empty(); }
  bool Commands() const { return !onAos.empty() || !onLos.empty(); }
};

void AddOrbitOptions(CLI::App& app, OrbitArgs& args);

class OrbitRun {
 public:
  // stationPath: --station's file, or "" for the default one.
  OrbitRun(const OrbitArgs& args, std::string stationPath) : args_(args), stationPath_(std::move(stationPath)) {}
  // Reads the element set and the station; the exit status of a failure
  // (said on stderr), else 0.
  int Load();
  // The records' places, once loaded.
  RecordOrbit* Orbit() { return orbit_.get(); }
  double PassMargin() const { return passMargin_; }
  double SilentPassElevation() const { return silentPassElevation_; }
  // --track or --passes on standard output: the exit status.
  int WriteTable();
  // After a decoding: what the run should know of its places (the epoch's
  // age, times the propagator failed at), on stderr.
  void SayAfterDecoding() const;

 private:
  const OrbitArgs& args_;
  std::string stationPath_;
  std::unique_ptr<RecordOrbit> orbit_;
  double passMargin_ = 120;
  double silentPassElevation_ = 10;
};

}  // namespace norvala
