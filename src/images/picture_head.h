#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "foundation/geometry.h"

namespace tilomat {

// What a picture file's header tells before anything is decoded: its size, and the bytes per
// pixel its decoding holds for a while beside the 24-bit rows it ends in (the decoder's frame
// and the converter's rows; none where the rows are decoded in place).
struct PictureHead {
    Size size;
    int32_t decoding_bytes = 0;
};

// The head of one of the files StillImage reads (PNG, JPEG, WebP, TIFF, GIF, TGA, PNM, BMP),
// from its first bytes; none when they end too soon or make no sense.
std::optional<PictureHead> read_picture_head(const uint8_t* bytes, size_t size);

}  // namespace tilomat
