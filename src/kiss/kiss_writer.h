#pragma once
// The one KISS writer: a frame's bytes escaped and wrapped in FENDs.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace norvala {

// Appends FEND, the escaped bytes (C0 -> DB DC, DB -> DB DD), FEND.
void AppendKissFrame(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> frame);

// A text timestamp frame as recorders write it: 9, the text, and a closing
// line feed that the time text leaves out.
void AppendTextStampFrame(std::vector<std::uint8_t>& out, std::string_view text);

}  // namespace norvala
