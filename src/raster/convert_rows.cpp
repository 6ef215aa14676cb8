/*
 * Converts rows of pixels between the 24-bit, 565 and 555 formats. Rows of equal formats are
 * copied as they are; for the rest one routine is picked per call and run on each row in turn. The
 * routines unpack and repack pixels with the small word and channel helpers, and nothing is kept
 * between calls.
 */
#include <cstring>

#include "raster/surface.h"

namespace tilomat {

namespace {

// Built from single bytes, low byte first, so neither the machine's byte order nor the alignment
// of p matters.
inline uint16_t load_word(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline void store_word(uint8_t* p, uint32_t w) {
    p[0] = static_cast<uint8_t>(w);
    p[1] = static_cast<uint8_t>(w >> 8);
}

// The top bits are repeated at the bottom so that both ends of the range stay exact: 31 gives 248
// | 7 = 255, 0 stays 0, and 16 gives 128 | 4 = 132.
inline uint8_t widen5(uint32_t c5) {
    return static_cast<uint8_t>((c5 << 3) | (c5 >> 2));
}
inline uint8_t widen6(uint32_t c6) {
    return static_cast<uint8_t>((c6 << 2) | (c6 >> 3));
}

// One routine per conversion; each works on a row of count pixels.
void row_555_to_24(uint8_t* d, const uint8_t* s, int32_t count) {
    for (int32_t i = 0; i < count; ++i, d += 3, s += 2) {
        const uint32_t w = load_word(s);
        d[0] = widen5(w & 31);
        d[1] = widen5((w >> 5) & 31);
        d[2] = widen5((w >> 10) & 31);
    }
}

void row_565_to_24(uint8_t* d, const uint8_t* s, int32_t count) {
    for (int32_t i = 0; i < count; ++i, d += 3, s += 2) {
        const uint32_t w = load_word(s);
        d[0] = widen5(w & 31);
        d[1] = widen6((w >> 5) & 63);
        d[2] = widen5(w >> 11);
    }
}

void row_24_to_555(uint8_t* d, const uint8_t* s, int32_t count) {
    for (int32_t i = 0; i < count; ++i, d += 2, s += 3) {
        // Low bits are cut off, not rounded: green 0xFF is masked to 0xF8 and moved up by 2 into
        // bits 5 to 9.
        store_word(d, (s[0] >> 3) | ((s[1] & 0xF8u) << 2) | ((s[2] & 0xF8u) << 7));
    }
}

void row_24_to_565(uint8_t* d, const uint8_t* s, int32_t count) {
    for (int32_t i = 0; i < count; ++i, d += 2, s += 3) {
        store_word(d, (s[0] >> 3) | ((s[1] & 0xFCu) << 3) | ((s[2] & 0xF8u) << 8));
    }
}

void row_565_to_555(uint8_t* d, const uint8_t* s, int32_t count) {
    for (int32_t i = 0; i < count; ++i, d += 2, s += 2) {
        const uint32_t w = load_word(s);
        // The shift drops the lowest green bit and brings red down to bits 10 to 14; blue must not
        // move, so it comes from the unshifted word.
        store_word(d, ((w >> 1) & 0x7FE0) | (w & 31));
    }
}

void row_555_to_565(uint8_t* d, const uint8_t* s, int32_t count) {
    for (int32_t i = 0; i < count; ++i, d += 2, s += 2) {
        const uint32_t w = load_word(s);
        // The new lowest green bit repeats the highest one, so full green stays full.
        store_word(d, ((w << 1) & 0xFFC0) | (w & 31) | ((w & 0x200) >> 4));
    }
}

using RowConverter = void (*)(uint8_t*, const uint8_t*, int32_t);

// The formats must differ: for an equal pair this still returns a routine, which would misread the
// rows.
RowConverter converter_for(PixelFormat to, PixelFormat from) {
    using enum PixelFormat;
    if (to == Rgb24) return from == Rgb555 ? row_555_to_24 : row_565_to_24;
    if (to == Rgb555) return from == Rgb24 ? row_24_to_555 : row_565_to_555;
    return from == Rgb24 ? row_24_to_565 : row_555_to_565;
}

}  // namespace

void convert_rows(PixelFormat dst_format, uint8_t* dst, int32_t dst_step, PixelFormat src_format,
                  const uint8_t* src, int32_t src_step, int32_t count, int32_t rows) {
    const int32_t dst_bpp = bytes_per_pixel(dst_format);
    bytes_per_pixel(src_format);
    if (dst_format == src_format) {
        const auto row_bytes = static_cast<size_t>(count) * static_cast<size_t>(dst_bpp);
        for (int32_t r = 0; r < rows; ++r, dst += dst_step, src += src_step) {
            std::memcpy(dst, src, row_bytes);
        }
        return;
    }
    const RowConverter convert = converter_for(dst_format, src_format);
    // Steps count bytes and may be negative; padding behind count pixels is left untouched.
    for (int32_t r = 0; r < rows; ++r, dst += dst_step, src += src_step) {
        convert(dst, src, count);
    }
}

}  // namespace tilomat
