#include "core/out/payload_export.h"

#include "core/decode/decoder_core.h"
#include "base/read_file.h"
#include "base/replacing_file.h"
#include "base/text_util.h"

namespace norvala {

namespace {

constexpr std::size_t kFlushAt = std::size_t{1} << 20;

}  // namespace

std::string PayloadFilePath(std::string_view logPath) {
  if (logPath.empty()) return {};
  std::string path = ReplaceAll(logPath, "kss", "hex");
  if (path == logPath) path += ".hex";
  return path;
}

PayloadFileResult WritePayloadFile(const DecoderCore& core, PayloadForm form) {
  PayloadFileResult result;
  result.path = PayloadFilePath(core.CurrentLogPath());
  if (result.path.empty()) {
    result.written = Failure{"No payload file written: no log has been decoded yet", 0};
    return result;
  }
  // The same file by another name (a folder reached through a symlink):
  // never the log.
  if (SameFile(result.path, core.CurrentLogPath())) result.path += ".hex";
  ReplacingFile file(result.path);
  Status s = file.Open();
  std::string buffer;
  buffer.reserve(kFlushAt + 4096);
  for (std::size_t i = 0; s.ok() && i < core.FrameCount(); ++i) {
    if (form == PayloadForm::WithTime) {
      buffer += core.TimeOf(i);
      buffer += ": ";
    }
    // Never a wrong byte: a log that changed under its frames ends the file unwritten.
    if (!core.AppendPayloadDump(i, buffer)) {
      result.written = Failure{"Cannot write the payload file " + result.path + ": the log changed since it was decoded", 0};
      return result;
    }
    buffer += "\r\n";
    if (buffer.size() >= kFlushAt) {
      s = file.Write(buffer.data(), buffer.size());
      buffer.clear();
    }
  }
  // Written on request and kept: worth the wait for the disk.
  if (s.ok()) s = file.Write(buffer.data(), buffer.size());
  if (s.ok()) s = file.Commit(/*syncToDisk=*/true);
  if (!s.ok()) result.written = Failure{"Cannot write the payload file " + result.path + ": " + s.error(), s.errnum()};
  return result;
}

}  // namespace norvala
