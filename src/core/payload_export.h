#pragma once
// The payload files of the Telemetry menu: every listed frame's payload dump,
// plain or behind its time, written next to the log it is named after.

#include <string>
#include <string_view>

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
  bool written = false;
  std::string path;    // the file written or attempted; empty when no log was decoded
  std::string status;  // for the status line when nothing was written; empty on success
};

// Writes every item of List5 (with List4's time in the second form), each
// line ending in CR LF, one byte per character, to PayloadFilePath of the
// current log. The file is written whole beside its target and renamed into
// place, so a failure leaves an earlier file as it was.
PayloadFileResult WritePayloadFile(const DecoderCore& core, PayloadForm form);

}  // namespace norvala
