#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tilomat::testing {

// One picture of a hand-made GIF: its place on the screen, its pixels as indices into the
// file's colour table (top row first), its control block's fields.
struct GifPicture {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 1;
    int32_t height = 1;
    std::vector<uint8_t> indices;  // width × height, each below 128
    int32_t delay = 0;             // hundredths of a second
    int disposal = 0;              // 1 keep, 2 background, 3 previous
};

// A GIF89a file of a width × height screen with a colour table of 128 entries (colours given as
// 0xRRGGBB, the rest black), a loop block when asked, and the pictures, coded with literal codes
// only so that every code is one byte.
std::string gif_bytes(int32_t width, int32_t height, const std::vector<uint32_t>& colours,
                      const std::vector<GifPicture>& pictures, bool loops = false);

// A picture covering the whole screen in one colour index.
GifPicture whole_screen(int32_t width, int32_t height, uint8_t index, int32_t delay = 10);

}  // namespace tilomat::testing
