#pragma once

#include <cstdint>

#include "raster/memory_surface.h"

namespace tilomat {

// Decodes a JPEG file through libjpeg-turbo, with its default (fancy) upsampling and accurate
// integer transform, into the target's 24-bit rows: straight into them for an upright picture,
// turned by the EXIF orientation otherwise. CMYK pictures become colour with the plain product
// (R = C·K / 255 ..., as Adobe's inverted CMYK is stored). A file libjpeg refuses, and one it
// only warns about because its data are damaged or cut short, raises "Неверный формат", tag
// "IMG": nothing is made up for the missing part. One of more than most_pixels pixels is refused
// as too large (require_pixels_within). With at_least set, the picture is decoded at the
// smallest of libjpeg's scales 1/2, 1/4 and 1/8 whose upright size still covers it, or at full
// size when none does.
void decode_jpeg(const uint8_t* bytes, int32_t size, int64_t most_pixels, MemorySurface& target,
                 Size at_least = {});

}  // namespace tilomat
