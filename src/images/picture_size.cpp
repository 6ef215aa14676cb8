#include "images/picture_size.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <string_view>

#include "foundation/errors.h"
#include "streams/little_endian.h"

namespace tilomat {

namespace {

uint32_t load_be32(const uint8_t* at) {
    return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | uint32_t{at[3]};
}

uint32_t load_le24(const uint8_t* at) {
    return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16;
}

// Each side is held to what a signed 32-bit field can say, so that the product cannot overflow.
int64_t product(int64_t width, int64_t height) {
    constexpr int64_t kMostSide = std::numeric_limits<int32_t>::max();
    return std::min(width, kMostSide) * std::min(height < 0 ? -height : height, kMostSide);
}

int64_t png_pixels(const uint8_t* b, int32_t size) {
    if (size < 24 || load_be32(b + 12) != 0x49484452) return 0;  // "IHDR" comes first
    return product(load_be32(b + 16), load_be32(b + 20));
}

// BMP headers of OS/2's first kind hold 16-bit sizes, the others 32-bit ones; a negative height
// means rows stored top-down.
int64_t bmp_pixels(const uint8_t* b, int32_t size) {
    if (size < 26) return 0;
    if (load_le32(b + 14) == 12) return product(load_le16(b + 18), load_le16(b + 20));
    return product(static_cast<int32_t>(load_le32(b + 18)),
                   static_cast<int32_t>(load_le32(b + 22)));
}

// The three kinds of WebP bit stream each keep the size their own way.
int64_t webp_pixels(const uint8_t* b, int32_t size) {
    if (size < 30) return 0;
    const std::string_view chunk(reinterpret_cast<const char*>(b + 12), 4);
    if (chunk == "VP8X") return product(load_le24(b + 24) + 1, load_le24(b + 27) + 1);
    if (chunk == "VP8L") {
        const uint32_t bits = load_le32(b + 21);
        return product((bits & 0x3FFF) + 1, (bits >> 14 & 0x3FFF) + 1);
    }
    if (chunk == "VP8 ") return product(load_le16(b + 26) & 0x3FFF, load_le16(b + 28) & 0x3FFF);
    return 0;
}

// A TIFF's first directory: 12-byte entries of tag, type, count and a value, in the file's byte
// order; the width (256) and height (257) are SHORT (3) or LONG values held in the entry itself.
int64_t tiff_pixels(const uint8_t* b, int32_t size) {
    const bool big_endian = b[0] == 'M';
    const auto load16 = [&](int64_t at) {
        return big_endian ? static_cast<uint32_t>(b[at] << 8 | b[at + 1]) : load_le16(b + at);
    };
    const auto load32 = [&](int64_t at) {
        return big_endian ? load_be32(b + at) : load_le32(b + at);
    };
    const int64_t directory = load32(4);
    if (directory + 2 > size) return 0;
    uint32_t sides[2] = {0, 0};
    const int64_t end = std::min<int64_t>(directory + 2 + 12 * int64_t{load16(directory)}, size);
    for (int64_t entry = directory + 2; entry + 12 <= end; entry += 12) {
        const uint32_t tag = load16(entry), type = load16(entry + 2);
        if ((tag == 256 || tag == 257) && (type == 3 || type == 4)) {
            sides[tag - 256] = type == 3 ? load16(entry + 8) : load32(entry + 8);
        }
    }
    return product(sides[0], sides[1]);
}

// The plain and raw PNM headers: the magic, then width and height as decimal text among blanks
// and comments.
int64_t pnm_pixels(const uint8_t* b, int32_t size) {
    int64_t numbers[2] = {0, 0};
    int32_t at = 2;
    for (int64_t& number : numbers) {
        while (at < size && (std::isspace(b[at]) || b[at] == '#')) {
            if (b[at] == '#') {
                while (at < size && b[at] != '\n')
                    ++at;
            } else {
                ++at;
            }
        }
        if (at == size || !std::isdigit(b[at])) return 0;
        for (; at < size && std::isdigit(b[at]); ++at)
            number =
                std::min<int64_t>(number * 10 + (b[at] - '0'), std::numeric_limits<int32_t>::max());
    }
    return product(numbers[0], numbers[1]);
}

}  // namespace

int64_t declared_pixels(AVCodecID format, const uint8_t* b, int32_t size) {
    switch (format) {
        case AV_CODEC_ID_PNG:
            return png_pixels(b, size);
        case AV_CODEC_ID_BMP:
            return bmp_pixels(b, size);
        case AV_CODEC_ID_WEBP:
            return webp_pixels(b, size);
        case AV_CODEC_ID_TIFF:
            return size < 8 ? 0 : tiff_pixels(b, size);
        case AV_CODEC_ID_GIF:  // the logical screen, which the decoder gives as the frame
            return size < 10 ? 0 : product(load_le16(b + 6), load_le16(b + 8));
        case AV_CODEC_ID_TARGA:
            return size < 16 ? 0 : product(load_le16(b + 12), load_le16(b + 14));
        case AV_CODEC_ID_PBM:
        case AV_CODEC_ID_PGM:
        case AV_CODEC_ID_PPM:
            return pnm_pixels(b, size);
        default:
            return 0;
    }
}

void require_pixels_within(int64_t pixels, int64_t most_pixels) {
    if (pixels <= most_pixels) return;
    // Both texts and the tag are the tile's: a source that large can make no tile either.
    if (pixels > std::numeric_limits<int32_t>::max() / 3) {
        throw_error(Text::ru("Слишком большая плитка: изображение больше 2 ГБ"), "TILE");
    }
    throw_error(Text::ru("Недостаточно памяти для плитки такого размера"), "TILE");
}

}  // namespace tilomat
