#pragma once

#include <cstdint>

#include "raster/pixel_format.h"

namespace tilomat {

// The picture record of a metafile image: the 28 bytes of its "IMAGE" chunk, with the sizes that
// raw frames and raw masks of such a picture need.
struct ImageRecord {
    PixelFormat format;
    int32_t width;
    int32_t height;
    int32_t frame_count;
    uint8_t compression;
    uint32_t codec;
    uint8_t mask_coding;
    uint8_t transparency;
    int32_t frame_rate;

    int32_t raw_frame_size;  // stride × height
    int32_t raw_mask_size;   // mask stride × height
};

// Reads the record from the "IMAGE" chunk's data. Data of another length or magic, a pixel
// format outside the three, no pixels or no frames, or a raster too large to address are refused
// with "Неверный формат", tag "IMG".
ImageRecord parse_image_record(const uint8_t* data, int32_t size);

}  // namespace tilomat
