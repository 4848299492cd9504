#pragma once
// What a packet decoder sees: the frame in the buffer, the current time text
// and the record stores it appends to.

#include <string>

#include "decoders/record_stores.h"
#include "kiss/frame_buffer.h"

namespace norvala {

struct PacketContext {
  const FrameBuffer& frame;
  const std::string& timeText;
  RecordStores& stores;
};

// Runs a reader and stores its value only when the read succeeded: a failed
// step has no effect on its target.
template <typename Target, typename Read>
void StoreIf(Target& target, const Read& read) {
  if (read) target = static_cast<Target>(*read);
}

}  // namespace norvala
