#pragma once
// A headless batch: decode logs as File > Open does, then report the state.

#include <iosfwd>
#include <string>
#include <vector>

#include "core/decode/batch_run.h"
#include "core/decode/decoder_core.h"

namespace norvala {

// The batch state as JSON, the long lists streamed item by item.
void WriteBatchJson(const DecoderCore& core, const std::vector<BatchFile>& files, std::ostream& out);

// A short human summary: files, frames, records per kind, time range.
void WriteBatchSummary(const DecoderCore& core, const std::vector<BatchFile>& files, std::ostream& out);

}  // namespace norvala
