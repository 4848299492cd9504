#pragma once
// Logs of our own KISS writer decoded straight into a core, as one more file
// of its batch.

#include <memory>

#include "core/decode/decoder_core.h"
#include "images/image_store.h"
#include "support/kiss_log_builder.h"

namespace norvala::test {

inline void DecodeInto(DecoderCore& core, const KissLogBuilder& log) {
  core.DecodeLogBytes(log.bytes().data(), log.bytes().size());
}

// A new core that decoded the log as a batch of its own.
inline std::unique_ptr<DecoderCore> DecodedBatch(const KissLogBuilder& log) {
  auto core = std::make_unique<DecoderCore>();
  core->BeginBatch();
  DecodeInto(*core, log);
  return core;
}

// An image store whose every cell holds the cleared value, -32768.
inline std::unique_ptr<ImageStore> ClearedStore() {
  auto store = std::make_unique<ImageStore>();
  store->Clear(-32768);
  return store;
}

}  // namespace norvala::test
