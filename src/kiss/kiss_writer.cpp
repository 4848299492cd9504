#include "kiss/kiss_writer.h"

#include "kiss/kiss_framer.h"

namespace norvala {

void AppendKissFrame(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> frame) {
  out.reserve(out.size() + frame.size() + 8);
  out.push_back(FEND);
  for (const std::uint8_t b : frame) {
    if (b == FEND) {
      out.push_back(FESC);
      out.push_back(TFEND);
    } else if (b == FESC) {
      out.push_back(FESC);
      out.push_back(TFESC);
    } else {
      out.push_back(b);
    }
  }
  out.push_back(FEND);
}

void AppendTextStampFrame(std::vector<std::uint8_t>& out, std::string_view text) {
  std::vector<std::uint8_t> frame;
  frame.reserve(text.size() + 2);
  frame.push_back(9);
  frame.insert(frame.end(), text.begin(), text.end());
  frame.push_back(0x0A);
  AppendKissFrame(out, frame);
}

}  // namespace norvala
