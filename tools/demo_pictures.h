#pragma once
// The three pictures of the demo pass, computed from fixed seeds: 1 an Earth
// limb, 2 a camera test chart, 3 a star field.

#include <cstdint>
#include <vector>

namespace norvala::demo {

inline constexpr int kPictureWidth = 640;
inline constexpr int kPictureHeight = 480;
// The camera's black level: no pixel of a picture reads below it, so a pixel
// that stays 0 after decoding is one that no chunk delivered.
inline constexpr int kBlackLevel = 8;

// The 10-bit pixels (row-major, 640 x 480) of the picture sent to a slot.
std::vector<std::uint16_t> DemoPicture(int slot);

}  // namespace norvala::demo
