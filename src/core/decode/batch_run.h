#pragma once
// One way to decode a batch of logs, for the window's File > Open, its CSV
// export and log report, and the command line: each file's bytes as given
// (never re-encoded), an optional start offset per file, and a cancel hook.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/decode/decoder_core.h"

namespace norvala {

// A log to decode: its path's bytes, where to begin (a recording that a
// live session appended to is read from the session's start) and where to
// end (a cancelled batch is read again only as far as it was decoded).
struct BatchSource {
  std::string path;
  std::uint64_t from = 0;
  std::uint64_t to = UINT64_MAX;
};

struct BatchFile {
  std::string path;
  FileResult result;
  std::int64_t frames = 0;  // FramesInFile after the file
};

struct BatchHooks {
  // Before each file is decoded (its index among the sources).
  std::function<void(std::size_t index, const BatchSource& source)> beforeFile;
  // Asked before each file and before each block of a file is read: true
  // stops the batch there. The files read so far stay decoded.
  std::function<bool()> cancelled;
};

struct BatchOutcome {
  std::vector<BatchFile> files;
  bool cancelled = false;
  std::uint64_t dataFrames = 0;  // data frames decoded in all files
};

// Decodes the sources in order into core without starting a batch first
// (the caller decides what BeginBatch clears and when).
BatchOutcome DecodeSources(DecoderCore& core, const std::vector<BatchSource>& sources, const BatchHooks& hooks = {});

// The part of the sources that a batch decoded: all of them when it ran to
// its end; when it was cancelled, the files before that point and the
// cancelled file up to where its reading stopped.
std::vector<BatchSource> SourcesRead(const std::vector<BatchSource>& sources, const BatchOutcome& outcome);

// Starts a batch (records, image store and hex dump list cleared) and decodes each
// path in order.
std::vector<BatchFile> RunBatch(DecoderCore& core, const std::vector<std::string>& paths);

}  // namespace norvala
