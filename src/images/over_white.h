#pragma once

#include <cstdint>

namespace tilomat {

// RGBA with Channel-sized channels to 8-bit blue, green, red over white, rounded to nearest, the
// way other viewers show transparency and deep channels.
template <typename Channel>
void flatten_row(const Channel* rgba, int32_t width, uint8_t* bgr) {
    constexpr uint64_t kFull = (uint64_t{1} << (8 * sizeof(Channel))) - 1;
    constexpr uint64_t kTo8 = kFull / 255;  // 1 or 257
    for (int32_t x = 0; x < width; ++x, rgba += 4, bgr += 3) {
        const uint64_t alpha = rgba[3];
        for (int c = 0; c < 3; ++c) {
            const uint64_t over_white =
                (rgba[2 - c] * alpha + kFull * (kFull - alpha) + kFull / 2) / kFull;
            bgr[c] = static_cast<uint8_t>((over_white + kTo8 / 2) / kTo8);
        }
    }
}

}  // namespace tilomat
