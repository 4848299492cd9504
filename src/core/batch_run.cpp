/*
 * Decodes log sources one after another into one DecoderCore, keeping each file's result and frame
 * count. RunBatch clears the core with BeginBatch first; DecodeSources leaves that clearing to its
 * caller.
 */
#include "core/batch_run.h"

namespace norvala {

BatchOutcome DecodeSources(DecoderCore& core, const std::vector<BatchSource>& sources, const BatchHooks& hooks) {
  BatchOutcome outcome;
  outcome.files.reserve(sources.size());
  // The hook is set on the core for this run only and cleared after the loop, so a later decode on
  // the same core is not stopped by it.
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
    f.result = core.DecodeLogFile(source.path, source.from);
    f.frames = core.FramesInFile();
    outcome.dataFrames += static_cast<std::uint64_t>(f.frames);
    const bool stopped = f.result.cancelled;
    // A file stopped partway is still kept with its partial result before the loop ends.
    outcome.files.push_back(std::move(f));
    if (stopped) {
      outcome.cancelled = true;
      break;
    }
  }
  core.SetCancelHook(nullptr);
  return outcome;
}

std::vector<BatchFile> RunBatch(DecoderCore& core, const std::vector<std::string>& paths) {
  core.BeginBatch();
  std::vector<BatchSource> sources;
  sources.reserve(paths.size());
  for (const auto& path : paths) sources.push_back({path, 0});
  return DecodeSources(core, sources).files;
}

}  // namespace norvala
