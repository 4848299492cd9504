#pragma once
// The framing faults of a log's bytes, which the framer passes over without a
// word: a FESC followed by neither TFEND nor TFESC, the bytes of a frame still
// open at the end, and bytes before the first FEND. Fed in blocks of any size.

#include <cstddef>
#include <cstdint>

#include "kiss/kiss_framer.h"

namespace norvala {

struct KissFaults {
  std::uint64_t badEscapes = 0;
  std::uint64_t unterminated = 0;  // bytes of the frame open at the end
  std::uint64_t beforeFirst = 0;
};

class KissFaultScan {
 public:
  void Feed(const std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t b = p[i];
      if (!inFrame_) {
        if (b == FEND) {
          inFrame_ = true;
        } else {
          ++faults_.beforeFirst;
        }
        continue;
      }
      if (pendingEscape_) {
        pendingEscape_ = false;
        if (b != TFEND && b != TFESC) ++faults_.badEscapes;
      }
      if (b == FEND) {
        open_ = 0;
        continue;
      }
      ++open_;
      if (b == FESC) pendingEscape_ = true;
    }
  }
  // The faults of everything fed, the end of the bytes included.
  KissFaults Finish() const {
    KissFaults f = faults_;
    if (pendingEscape_) ++f.badEscapes;  // a FESC as the last byte
    f.unterminated = open_;
    return f;
  }

 private:
  KissFaults faults_;
  bool inFrame_ = false;
  bool pendingEscape_ = false;
  std::uint64_t open_ = 0;
};

}  // namespace norvala
