#pragma once

#include <cstdint>

#include "raster/memory_surface.h"

namespace tilomat {

// Whether the bytes are a BMP file of 32-bit pixels laid out by bit-field masks (compression 3,
// or 6 with an alpha mask), the kind whose masks may come in any order and any width.
bool is_bit_field_bmp32(const uint8_t* bytes, int32_t size);

// Decodes such a file into the target's 24-bit rows: each channel's field scaled to 8 bits,
// rounded to nearest; with an alpha mask, laid over white. A file whose rows do not lie within
// it, or of more than most_pixels pixels, raises "Неверный формат", tag "IMG".
void decode_bit_field_bmp32(const uint8_t* bytes, int32_t size, int64_t most_pixels,
                            MemorySurface& target);

}  // namespace tilomat
