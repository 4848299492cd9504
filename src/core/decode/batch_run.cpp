/*
 * Decodes batch sources in order into a DecoderCore, each between its from and to offsets, keeping
 * each file's result. SourcesRead turns a cancelled outcome into sources that cover only what was
 * decoded. RunBatch clears the core first; DecodeSources does not.
 */
#include "core/decode/batch_run.h"

#include <algorithm>

namespace norvala {

BatchOutcome DecodeSources(DecoderCore& core, const std::vector<BatchSource>& sources, const BatchHooks& hooks) {
  BatchOutcome outcome;
  outcome.files.reserve(sources.size());
  core.SetCancelHook(hooks.cancelled);
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (hooks.cancelled && hooks.cancelled()) {
      outcome.cancelled = true;
      break;
    }
    const BatchSource& source = sources[i];
    if (hooks.beforeFile) hooks.beforeFile(i, source);
    core.SetCurrentLogPath(source.path);
    BatchFile f;
    f.path = source.path;
    f.result = core.DecodeLogFile(source.path, source.from, source.to);
    f.frames = core.FramesInFile();
    outcome.dataFrames += static_cast<std::uint64_t>(f.frames);
    const bool stopped = f.result.cancelled;
    outcome.files.push_back(std::move(f));
    if (stopped) {
      outcome.cancelled = true;
      break;
    }
  }
  core.SetCancelHook(nullptr);
  return outcome;
}

std::vector<BatchSource> SourcesRead(const std::vector<BatchSource>& sources, const BatchOutcome& outcome) {
  if (!outcome.cancelled) return sources;
  std::vector<BatchSource> read(sources.begin(),
                                sources.begin() + static_cast<std::ptrdiff_t>(std::min(sources.size(), outcome.files.size())));
  if (!read.empty() && outcome.files.back().result.cancelled) {
    // Example: from 1000 and 4096 bytes in the result give to = 5096.
    read.back().to = read.back().from + outcome.files.back().result.bytes;
  }
  return read;
}

std::vector<BatchFile> RunBatch(DecoderCore& core, const std::vector<std::string>& paths) {
  core.BeginBatch();
  std::vector<BatchSource> sources;
  sources.reserve(paths.size());
  // to keeps its default UINT64_MAX, so each whole file is read.
  for (const auto& path : paths) sources.push_back({path, 0});
  return DecodeSources(core, sources).files;
}

}  // namespace norvala
