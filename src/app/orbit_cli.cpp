/*
 * Registers the orbit options as plain strings, then validates and uses them in OrbitRun. Load
 * must run first and succeed: it checks the numeric options, reads the station file and the
 * element sets, chooses the satellite, and builds the tracker into orbit_. WriteTable reads orbit_
 * to print the --track or --passes CSV on standard output. SayAfterDecoding reports the epoch's
 * age and propagation failures after a decoding. Input and usage errors return status 2; write or
 * propagation failures return 1.
 */
#include "orbit_cli.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>

#include "base/buffered_writer.h"
#include "base/path_text.h"
#include "base/read_file.h"
#include "core/decode/export_names.h"
#include "net_cli.h"
#include "orbit/element_set.h"
#include "orbit/station.h"
#include "orbit/utc_time.h"

namespace norvala {

namespace {

// A double so it compares directly with the row count, which is computed in floating point.
constexpr double kMaxTrackRows = 10'000'000;

void Say(const std::string& text) { std::cerr << "norvala-decode: " << text << "\n"; }

// A decimal number, all of the text.
std::optional<double> Decimal(const std::string& text) {
  // The character filter refuses what strtod would otherwise accept: leading blanks, hex, "inf"
  // and "nan".
  if (text.empty() || text.find_first_not_of("+-.0123456789eE") != std::string::npos) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // errno catches a range error reported by strtod; the end check refuses trailing text such as
  // "1.2.3" left after a valid prefix.
  if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // Wall-clock seconds since the Unix epoch, with the nanoseconds as the fraction.
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// FROM: an ISO 8601 UTC time or "now".
std::optional<double> ReadFrom(const std::string& text) {
  if (text == "now") return Now();
  return orbit::ParseIsoUtc(text);
}

// TO: an ISO 8601 UTC time, or "+24h", "+90m", "+30s" counted from FROM.
std::optional<double> ReadTo(const std::string& text, double from) {
  // The size of at least 3 means a number must sit between "+" and the unit. "+24h" gives 24 times
  // 3600, so FROM plus 86400 seconds.
  if (text.size() >= 3 && text.front() == '+') {
    const char unit = text.back();
    // Any other final character gives a scale of 0, and the text is refused below.
    const double scale = unit == 'h' ? 3600 : unit == 'm' ? 60 : unit == 's' ? 1 : 0;
    const std::optional<double> n = Decimal(text.substr(1, text.size() - 2));
    // A second sign is refused because Decimal itself accepts one, as in "+-5m".
    if (scale == 0 || !n || *n < 0 || text[1] == '+' || text[1] == '-') return std::nullopt;
    return from + *n * scale;
  }
  return orbit::ParseIsoUtc(text);
}

const char kTimeForms[] = "an ISO 8601 UTC time such as 2026-12-14T05:30:00Z";

std::string OneDecimal(double v) {
  char text[32];
  // Used for pass durations, for example 612.34 seconds prints as "612.3".
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

}  // namespace

void AddOrbitOptions(CLI::App& app, OrbitArgs& a) {
  // Every option here is stored as text and checked in Load or WriteTable, so the error messages
  // and ranges are this file's own.
  app.add_option("--tle", a.tle,
                 "two-line element sets (one satellite or a catalogue): each record's place joins the CSV, JSON "
                 "Lines and InfluxDB outputs and the report lists the passes")
      ->type_name("FILE");
  app.add_option("--norad", a.norad,
                 "the satellite in the element sets, by catalogue number, Alpha-5 ones too (default: the station "
                 "file's norad_id)")
      ->type_name("NORAD");
  app.add_option("--min-elevation", a.minElevation,
                 "the lowest elevation of a pass, degrees from -90 to 90 (default: the station file's "
                 "min_elevation, else 0)")
      ->type_name("DEG");
  app.add_option("--pass-margin", a.passMargin,
                 "seconds before AOS and after LOS whose frames still count to the pass, 0 to 3600 (default 120)")
      ->type_name("S");
  app.add_option("--on-aos", a.onAos,
                 "run CMD through /bin/sh at each AOS of a live session (--connect, --follow), with NORVALA_AOS, "
                 "NORVALA_LOS, NORVALA_MAX_ELEVATION and NORVALA_NORAD in its environment")
      ->type_name("CMD");
  app.add_option("--on-los", a.onLos,
                 "run CMD the same way at each LOS, with NORVALA_FRAMES (the data frames heard in the pass) and "
                 "NORVALA_FILE (the recording, or empty) as well")
      ->type_name("CMD");
  app.add_option("--track", a.track,
                 "print the satellite's ground track as CSV, one row per STEP seconds from FROM to TO "
                 "(ISO 8601 UTC; FROM may be 'now', TO '+24h' or '+90m')")
      ->expected(3)
      ->type_name("FROM TO STEP");
  app.add_option("--passes", a.passes,
                 "print the passes over the station whose AOS lies from FROM to TO as CSV (needs the station's "
                 "latitude and longitude)")
      ->expected(2)
      ->type_name("FROM TO");
}

int OrbitRun::Load() {
  // A URL is refused before anything else is read.
  if (args_.tle.find("://") != std::string::npos) {
    Say("--tle " + PrintablePath(args_.tle) + ": element sets from a URL are not read by this version; give a file");
    return 2;
  }
  std::optional<double> minElevation;
  if (!args_.minElevation.empty()) {
    minElevation = Decimal(args_.minElevation);
    if (!minElevation || *minElevation < -90 || *minElevation > 90) {
      Say("--min-elevation " + args_.minElevation + ": give degrees from -90 to 90");
      return 2;
    }
  }
  // Without --pass-margin, passMargin_ keeps its default of 120.
  if (!args_.passMargin.empty()) {
    const std::optional<double> margin = Decimal(args_.passMargin);
    if (!margin || *margin < 0 || *margin > 3600) {
      Say("--pass-margin " + args_.passMargin + ": give seconds from 0 to 3600");
      return 2;
    }
    passMargin_ = *margin;
  }
  const StationRead station = ReadStation(stationPath_);
  // A failed station read passes its status straight back; the station is optional, so
  // station.station may be empty with status 0.
  if (station.status != 0) return station.status;
  // Without a station file, silentPassElevation_ keeps its member default.
  if (station.station) silentPassElevation_ = station.station->silentPassElevation.value_or(kDefaultSilentPassElevation);
  const std::string file = PrintablePath(args_.tle);
  const Result<std::string> text = ReadSmallFile(args_.tle);
  if (!text.ok()) {
    Say("cannot read the element sets " + file + ": " + text.error());
    return 2;
  }
  std::optional<std::uint32_t> norad;
  std::string chosenBy;
  // --norad takes precedence over the station file's norad_id. With neither, OnlyElementSet is
  // used and its error suggests --norad N.
  if (!args_.norad.empty()) {
    norad = orbit::ParseNoradNumber(args_.norad);
    if (!norad) {
      Say("--norad " + args_.norad + ": not a catalogue number");
      return 2;
    }
  } else if (station.station && !station.station->noradId.empty()) {
    norad = orbit::ParseNoradNumber(station.station->noradId);
    chosenBy = " (the station file's norad_id)";
  }
  const Result<orbit::ElementSet> set =
      norad ? orbit::FindElementSet(text.value(), *norad) : orbit::OnlyElementSet(text.value());
  if (!set.ok()) {
    Say(file + ": " + set.error() + chosenBy + (norad ? "" : " (--norad N)"));
    return 2;
  }
  const std::optional<orbit::StationPlace> place =
      station.station ? StationPlaceOf(*station.station, minElevation) : std::nullopt;
  Result<orbit::Tracker> tracker = orbit::Tracker::Create(set.value(), place);
  if (!tracker.ok()) {
    Say(file + ": " + tracker.error());
    return 2;
  }
  // Checked only after the tracker is built. The message names --on-los only when --on-aos was not
  // given.
  if (args_.Commands() && !place) {
    Say(std::string(args_.onAos.empty() ? "--on-los" : "--on-aos") +
        " needs the station's latitude and longitude (the station file, or --station FILE)");
    return 2;
  }
  // orbit_ is set only on full success, so after any failure Orbit() returns null and
  // SayAfterDecoding says nothing.
  orbit_ = std::make_unique<RecordOrbit>(std::move(tracker).value());
  return 0;
}

int OrbitRun::WriteTable() {
  const bool track = !args_.track.empty();
  // --track takes precedence if both options are filled. The option table keeps the two apart,
  // since each refuses the OrbitTable kind.
  const std::vector<std::string>& given = track ? args_.track : args_.passes;
  const char* option = track ? "--track" : "--passes";
  const std::optional<double> from = ReadFrom(given[0]);
  if (!from) {
    Say(std::string(option) + ": FROM " + given[0] + " is not " + kTimeForms + " or 'now'");
    return 2;
  }
  // TO is read against FROM, so "+90m" means 5400 seconds after FROM, including after "now".
  const std::optional<double> to = ReadTo(given[1], *from);
  if (!to) {
    Say(std::string(option) + ": TO " + given[1] + " is not " + kTimeForms + ", '+24h' or '+90m'");
    return 2;
  }
  // TO equal to FROM is allowed: the track then has a single row.
  if (*to < *from) {
    Say(std::string(option) + ": TO lies before FROM");
    return 2;
  }
  const orbit::Tracker& tracker = orbit_->Tracker();
  const bool station = tracker.Station().has_value();
  orbit::EpochAgeWatch age;
  // Both ends of the span are shown to the age watch, so a warning can cover the far end of a long
  // table.
  age.See(tracker, *from);
  age.See(tracker, *to);
  BufferedWriter out(STDOUT_FILENO);
  std::uint64_t failed = 0;
  std::string firstFailure;
  if (track) {
    const std::optional<double> step = Decimal(given[2]);
    if (!step || *step <= 0) {
      Say("--track: STEP " + given[2] + " is not a number of seconds above 0");
      return 2;
    }
    // Both ends are counted: one hour at STEP 60 gives 60 + 1 = 61 rows. The 1e-9 absorbs division
    // error: 0.3 / 0.1 is 2.9999999999999996, which would floor to 2 without it.
    const double rows = std::floor((*to - *from) / *step + 1e-9) + 1;
    if (rows > kMaxTrackRows) {
      Say("--track: " + std::to_string(static_cast<std::uint64_t>(rows)) +
          " rows; at most 10,000,000: give a longer STEP or a shorter span");
      return 2;
    }
    out.Text() += "utc,latitude_deg,longitude_deg,altitude_km,sunlit,azimuth_deg,elevation_deg,range_km\n";
    const auto count = static_cast<std::uint64_t>(rows);
    for (std::uint64_t i = 0; i < count; ++i) {
      // Each time is FROM plus i steps rather than a running sum, so rounding does not build up
      // over millions of rows.
      const double t = *from + static_cast<double>(i) * *step;
      const Result<orbit::Place> p = tracker.PlaceAt(t);
      if (!p.ok()) {
        // A failed time is skipped, not written as an empty row; only the count and the first
        // failure are kept for the final message.
        if (failed++ == 0) firstFailure = orbit::IsoUtcMillis(t) + ": " + p.error();
        continue;
      }
      std::string& row = out.Text();
      row += orbit::IsoUtcMillis(t);
      row += ',';
      AppendNumber(row, p->ground.latitude_deg);
      row += ',';
      AppendNumber(row, p->ground.longitude_deg);
      row += ',';
      AppendNumber(row, p->ground.height_km);
      row += p->sunlit ? ",1," : ",0,";
      if (p->look) {
        AppendNumber(row, p->look->azimuth_deg);
        row += ',';
        AppendNumber(row, p->look->elevation_deg);
        row += ',';
        AppendNumber(row, p->look->range_km);
      } else {
        // With no look angles, azimuth, elevation and range are left as three empty fields.
        row += ",,";
      }
      row += '\n';
      out.Spill();
    }
  } else {
    // Checked only after FROM and TO are parsed, so a bad time is reported first.
    if (!station) {
      Say("--passes needs the station's latitude and longitude (the station file, or --station FILE)");
      return 2;
    }
    out.Text() += "aos_utc,aos_azimuth_deg,max_utc,max_elevation_deg,los_utc,los_azimuth_deg,duration_s\n";
    for (const orbit::Pass& p : tracker.Passes(*from, *to)) {
      std::string& row = out.Text();
      row += orbit::IsoUtcMillis(p.aos);
      row += ',';
      AppendNumber(row, p.aos_azimuth_deg);
      row += ',';
      row += orbit::IsoUtcMillis(p.max);
      row += ',';
      AppendNumber(row, p.max_elevation_deg);
      row += ',';
      row += orbit::IsoUtcMillis(p.los);
      row += ',';
      AppendNumber(row, p.los_azimuth_deg);
      row += ',';
      row += OneDecimal(p.los - p.aos);
      row += '\n';
      out.Spill();
    }
  }
  int status = 0;
  // A write failure still lets the age warning and the failure count be said below.
  if (const Status written = out.Flush(); !written.ok()) {
    Say("cannot write standard output: " + written.error());
    status = 1;
  }
  if (!age.WarningText().empty()) Say(age.WarningText());
  if (failed > 0) {
    Say(std::to_string(failed) + (failed == 1 ? " row" : " rows") +
        " left out where the propagator failed, the first at " + firstFailure);
    status = 1;
  }
  return status;
}

void OrbitRun::SayAfterDecoding() const {
  // Nothing to report when Load did not finish.
  if (!orbit_) return;
  if (const std::string warning = orbit_->EpochAge().WarningText(); !warning.empty()) Say(warning);
  if (orbit_->FailedTimes() > 0) {
    Say("no position for records at " + std::to_string(orbit_->FailedTimes()) +
        " times where the propagator failed");
  }
}

}  // namespace norvala
