#pragma once

#include <cstdint>
#include <optional>

#include "raster/deep_picture.h"
#include "raster/memory_surface.h"

namespace tilomat {

// Decodes a PNG file through libpng into the target's 24-bit rows: an 8-bit colour, grey or
// palette picture without transparency straight into them, red and blue swapped by libpng as
// each row is made; deep or transparent pictures through a row of their own, rounded to 8 bits
// and laid over white. Every chunk's checksum and the compressed stream are checked to the end
// of the file: a damaged or cut short file, or one of more than most_pixels pixels, raises
// "Неверный формат", tag "IMG".
// Returns the file's own channels and depth (grey, grey and alpha, colour, colour and alpha; 8 or
// 16 bits).
DeepFormat decode_png(const uint8_t* bytes, int32_t size, int64_t most_pixels,
                      MemorySurface& target);

// Decodes a PNG file with 16-bit samples or transparency at its own depth and channels (grey
// stays grey; a palette becomes colour; transparent entries become alpha); nothing for an 8-bit
// opaque picture, which decode_png shows exactly. Errors as for decode_png.
std::optional<DeepPicture> decode_png_samples(const uint8_t* bytes, int32_t size,
                                              int64_t most_pixels);

}  // namespace tilomat
