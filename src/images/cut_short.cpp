#include "images/cut_short.h"

#include <cstdlib>

#include "images/byte_walk.h"
#include "images/gif_frames.h"
#include "streams/little_endian.h"

namespace tilomat {

namespace {

// The blocks up to the end of the first picture's coded data: the decoder shows only that one.
bool gif_cut_short(const uint8_t* b, int32_t size) {
    const GifFrames first = gif_frames(b, size, 1);
    return first.frames.empty() && first.cut_short;
}

// Run-length TGA (types 9 to 11): packets of a header byte and one pixel repeated, or of up to
// 128 pixels as they are, until the picture's pixels are all there.
bool tga_cut_short(const uint8_t* b, int32_t size) {
    if ((b[2] & 8) == 0) return false;  // uncompressed rows: the decoder checks their length
    const int64_t map_bytes = int64_t{load_le16(b + 5)} * ((b[7] + 7) / 8);
    Walk walk(b, size, 0);
    if (!walk.skip(18 + b[0] + map_bytes)) return true;
    const int pixel_bytes = (b[16] + 7) / 8;
    int64_t pixels = int64_t{load_le16(b + 12)} * load_le16(b + 14);
    while (pixels > 0) {
        const int packet = walk.next();
        if (packet < 0) return true;
        const int count = (packet & 0x7F) + 1;
        if (!walk.skip((packet & 0x80) != 0 ? pixel_bytes : count * pixel_bytes)) return true;
        pixels -= count;
    }
    return false;
}

constexpr uint32_t kBiRle8 = 1, kBiRle4 = 2;

// BMP run-length codes: pairs of a count and a value, or an escape (0) with end of line (0), end
// of picture (1), a move (2, then two bytes) or a run of pixels as they are (3 and more, padded to
// a whole word). The picture ends with its end code or with its last line.
bool rle_cut_short(Walk walk, int bits, int64_t lines) {
    while (lines > 0) {
        const int count = walk.next(), code = walk.next();
        if (code < 0) return true;
        if (count != 0) continue;
        if (code == 0) {
            --lines;
        } else if (code == 1) {
            return false;
        } else if (code == 2) {
            const int right = walk.next(), down = walk.next();
            if (right < 0 || down < 0) return true;
            lines -= down;
        } else {
            const int bytes = bits == 8 ? code : (code + 1) / 2;
            if (!walk.skip(bytes + bytes % 2)) return true;
        }
    }
    return false;
}

// The BMP kinds that go to the decoder: their rows, each padded to 4 bytes, must all be in the
// file. (The decoder would take rows without their padding when the file is too short for them,
// and show the picture out of step.)
bool bmp_cut_short(const uint8_t* b, int32_t size) {
    const uint32_t info_size = load_le32(b + 14);
    const bool os2 = info_size == 12;
    if (size < (os2 ? 26 : 34)) return true;
    const int64_t width = os2 ? load_le16(b + 18) : static_cast<int32_t>(load_le32(b + 18));
    const int64_t height =
        std::llabs(os2 ? load_le16(b + 20) : static_cast<int32_t>(load_le32(b + 22)));
    const int bits = load_le16(b + (os2 ? 24 : 28));
    const uint32_t compression = info_size >= 40 ? load_le32(b + 30) : 0;
    Walk walk(b, size, load_le32(b + 10));
    if (compression == kBiRle8 || compression == kBiRle4) return rle_cut_short(walk, bits, height);
    if (width < 1 || bits < 1) return false;  // the decoder refuses them
    const int64_t row = (width * bits + 31) / 32 * 4;
    return row > size || height > size || !walk.skip(row * height);
}

}  // namespace

bool is_cut_short(AVCodecID format, const uint8_t* bytes, int32_t size) {
    switch (format) {
        case AV_CODEC_ID_GIF:
            return gif_cut_short(bytes, size);
        case AV_CODEC_ID_TARGA:
            return tga_cut_short(bytes, size);
        case AV_CODEC_ID_BMP:
            return bmp_cut_short(bytes, size);
        default:
            return false;
    }
}

}  // namespace tilomat
