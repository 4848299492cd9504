#include "core/payload_export.h"

#include "core/decoder_core.h"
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
    result.status = "No payload file written: no log has been decoded yet";
    return result;
  }
  // The same file by another name (a folder reached through a symlink):
  // never the log.
  if (SameFile(result.path, core.CurrentLogPath())) result.path += ".hex";
  ReplacingFile file(result.path);
  bool ok = file.Open();
  std::string buffer;
  buffer.reserve(kFlushAt + 4096);
  for (std::size_t i = 0; ok && i < core.FrameCount(); ++i) {
    if (form == PayloadForm::WithTime) {
      buffer += core.TimeOf(i);
      buffer += ": ";
    }
    // Never a wrong byte: a log that changed under its frames ends the file unwritten.
    if (!core.AppendPayloadDump(i, buffer)) {
      result.status = "Cannot write the payload file " + result.path + ": the log changed since it was decoded";
      return result;
    }
    buffer += "\r\n";
    if (buffer.size() >= kFlushAt) {
      ok = file.Write(buffer.data(), buffer.size());
      buffer.clear();
    }
  }
  // Written on request and kept: worth the wait for the disk.
  ok = ok && file.Write(buffer.data(), buffer.size()) && file.Commit(/*syncToDisk=*/true);
  if (!ok) {
    result.status = "Cannot write the payload file " + result.path + ": " + file.Error();
    return result;
  }
  result.written = true;
  return result;
}

}  // namespace norvala
