#pragma once

#include <cstdint>

#include "raster/mask_layout.h"
#include "raster/pixel_format.h"

namespace tilomat {

// Decodes a palette-indexed frame: k bits per index (1 to 16), N palette entries in 5-6-5, then
// the indices as one bit stream, least significant bit first, row after row without padding.
// Writes `rows` rows of `width` pixels in the output format, output_row_step bytes apart.
void unpack_indexed(PixelFormat output_format, uint8_t* output, int32_t width,
                    int32_t output_row_step, int32_t rows, const uint8_t* data, int32_t data_size);

// Decodes a run-length mask into rows x mask_stride bytes; the first pixel of a row is bit 0 of
// its first byte. Reads past data_size give zero bits, so decoding always ends.
void decode_mask(uint8_t* output, int32_t width, int32_t mask_stride, int32_t rows,
                 const uint8_t* data, int32_t data_size);

}  // namespace tilomat
