#pragma once

#include <cstdint>

#include "foundation/ffmpeg.h"

namespace tilomat {

// The number of pixels a picture file's header claims, read before any decoder sees the file;
// 0 when the header does not say (a JPEG's is read by its own decoder).
int64_t declared_pixels(AVCodecID format, const uint8_t* bytes, int32_t size);

// Refuses a picture of more than most_pixels pixels as too large rather than as damaged: beyond
// the 2 GB that 24-bit rows in memory can address it is the tile's own "Слишком большая плитка:
// изображение больше 2 ГБ", below that "Недостаточно памяти для плитки такого размера"; both
// with tag "TILE", as the tile's limits give them.
void require_pixels_within(int64_t pixels, int64_t most_pixels);

}  // namespace tilomat
