#pragma once
// The payload files of the Telemetry menu: every listed frame's payload dump,
// plain or behind its time, written next to the log it is named after.

#include <string>
#include <string_view>

#include "base/result.h"

namespace norvala {

class DecoderCore;

enum class PayloadForm {
  Plain,     // "Write Payload File (hex)": the dump alone
  WithTime,  // "Write Payload File (hex) with timestamp": time, ": ", dump
};

// The payload file's name: every "kss" (this case only) in the log's path
// becomes "hex", folders included. A path without "kss" would name the log
// itself, so ".hex" is appended instead. Empty when there is no log path.
std::string PayloadFilePath(std::string_view logPath);

struct PayloadFileResult {
  std::string path;  // the file written or attempted; empty when no log was decoded
  Status written;    // when not, its reason is the status line's text
};

// Writes every item of the payload list (with the frame time list's time in
// the second form), each line ending in CR LF, one byte per character, to
// PayloadFilePath of the current log (with ".hex" appended when that path
// reaches the log itself, through a symlinked folder). The file is written whole beside its target and renamed into
// place, so a failure leaves an earlier file as it was.
PayloadFileResult WritePayloadFile(const DecoderCore& core, PayloadForm form);

}  // namespace norvala
