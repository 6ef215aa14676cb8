#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "foundation/geometry.h"

namespace tilomat {

// What a picture file's header tells before anything is decoded: its size, the bytes per pixel
// its decoding holds for a while beside the 24-bit rows it ends in (the decoder's frame and the
// converter's rows; none where the rows are decoded in place), and the bytes it is stored in,
// which are mapped while it is read and which a decoder with frames of its own copies once more.
// A picture decoded whole lets its file go before the tile is made; a source whose file is kept
// (a BMP read in place, a metafile picture, an AVI frame) holds the stored bytes throughout.
struct PictureHead {
    Size size;
    int32_t decoding_bytes = 0;
    int64_t stored_bytes = 0;
    bool file_kept = false;
    // Bytes a pixel at the picture's own depth where the header tells 16-bit channels or alpha,
    // or leaves them possible (a TIFF palette or depth out of its directory, a WebP or TGA
    // picture that may be transparent): a tile may be made at that depth. 0 otherwise.
    int32_t own_pixel_bytes = 0;
};

// The head of one of the files StillImage reads (PNG, JPEG, WebP, TIFF, GIF, TGA, PNM, BMP),
// from its bytes; none when they end too soon or make no sense.
std::optional<PictureHead> read_picture_head(const uint8_t* bytes, size_t size);

// Refuses a picture of more than most_pixels pixels as too large rather than as damaged: beyond
// the 2 GB that 24-bit rows in memory can address it is the tile's own "Слишком большая плитка:
// изображение больше 2 ГБ", below that "Недостаточно памяти для плитки такого размера"; both
// with tag "TILE", as the tile's limits give them.
void require_pixels_within(int64_t pixels, int64_t most_pixels);

}  // namespace tilomat
