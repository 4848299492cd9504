// Arbitrary bytes as one log through the decoding alone: framing, every
// decoder, camera chunks and the frame lists, compared with the plain reading
// of kiss_reference.h. No JSON, render or filter, so that a minute of
// fuzzing tries many more inputs than the deep fuzz_decode_log does.

#include <array>
#include <cstdint>
#include <memory>

#include "core/decode/decoder_core.h"
#include "decode_checks.h"
#include "fuzz_check.h"
#include "kiss_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace norvala;
  // One core for the whole run, put back to its start state for each input:
  // a finding depends on its input alone.
  static const auto core = std::make_unique<DecoderCore>();
  core->ResetToStart();
  core->BeginBatch();
  core->DecodeLogBytes(data, size);

  std::array<std::uint8_t, 512> buffer{};
  const auto want = reference::Decode(data, size, "", buffer);
  Totals totals;
  totals.Add(want);
  CheckFile(*core, want, 0, 0);
  CheckCounts(*core, totals);
  FUZZ_CHECK(static_cast<std::int64_t>(core->Outputs().size()) == totals.tlm + totals.cam);
  return 0;
}
