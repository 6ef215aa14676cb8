/*
 * Copies rectangles between surfaces in two layers. blit and stretch widen their arguments to 64
 * bits, clip each axis by itself and return before a pixel is touched when either axis has nothing
 * left. The raw operations clip nothing: they take the rectangles as given, lock both surfaces
 * through with_locked_pixels and walk the rows by signed steps. raw_copy converts between formats,
 * while the keyed and the scaling copies move whole pixels as bytes and so demand the same format
 * on both sides.
 */
#include "raster/surface.h"

#include <cstring>

#include "foundation/errors.h"
#include "raster/locked_pixels.h"

namespace tilomat {

namespace {

const char* const kTag = "SURF";

void require_same_format(const Surface& dst, const Surface& src) {
    if (dst.get_format() != src.get_format()) {
        throw_error(Text::ru("COPY: приёмник и получатель имеют разный тип"), kTag);
    }
}

// The block copies take the pixels of the three formats only.
int32_t copy_pixel_size(PixelFormat format) {
    // Callers ask for the size before they lock, so a refused format throws with no pixel locked.
    if (!is_valid_format(format))
        throw_error(Text::ru("COPY: неподдерживаемый тип изображения"), kTag);
    return bytes_per_pixel(format);
}

// Clips one axis of a same-size copy: the source span against the source, then the destination
// span against the destination. Works in 64 bits so that loose arguments cannot overflow.
bool clip_copy_axis(int64_t& d, int64_t& s, int64_t& n, int64_t src_extent, int64_t dst_extent) {
    if (s >= src_extent) return false;
    if (s < 0) {
        n += s;
        s = 0;
    }
    if (s + n > src_extent) n = src_extent - s;
    if (n <= 0) return false;
    // A d equal to dst_extent passes here, but the last cut then leaves n at 0 and the result is
    // false.
    if (d > dst_extent) return false;
    if (d < 0) {
        // d is negative, so the source start moves forward by what the destination loses and s + n
        // stays the same, still inside the source: d = -4, s = 0, n = 10 becomes d = 0, s = 4, n =
        // 6.
        s -= d;
        n += d;
        d = 0;
    }
    if (d + n > dst_extent) n = dst_extent - d;
    return n > 0;
}

// Clips one axis of a scaling copy: the source span is clipped, the destination span shrunk in
// proportion, clipped in turn, and the source shrunk back by the same scale. Quotients truncate.
bool clip_stretch_axis(int64_t& d, int64_t& dn, int64_t& s, int64_t& sn, int64_t src_extent,
                       int64_t dst_extent) {
    // The clipped span is kept apart because the quotients below still need the original s and sn
    // as the scale.
    int64_t cs = s;
    int64_t csn = sn;
    if (cs >= src_extent) return false;
    if (cs < 0) {
        csn += cs;
        cs = 0;
    }
    if (cs + csn > src_extent) csn = src_extent - cs;
    if (csn <= 0) return false;

    // sn is at least csn and so positive here, which keeps the division defined. d must move
    // before dn shrinks, as both quotients use the full dn: s = -5, sn = 10, d = 0, dn = 20 gives
    // csn = 5, then d = 10 and dn = 10.
    if (cs - s > 0) d += (cs - s) * dn / sn;
    if (sn - csn > 0) dn -= (sn - csn) * dn / sn;

    int64_t cd = d;
    int64_t cdn = dn;
    if (d > dst_extent) return false;
    if (d < 0) {
        cdn = dn + d;
        cd = 0;
    }
    if (cd + cdn > dst_extent) cdn = dst_extent - cd;
    if (cdn <= 0) return false;

    // Shrink the clipped source by the scale of what is left of both spans (csn over dn), so
    // that a rectangle cut on both sides keeps source and destination in step.
    const int64_t scale_source = csn;
    // For d = -10, dn = 40 and a source of 20 pixels from 0, cdn is 30, so cs becomes 5 and csn
    // 15. As cdn is at least 1, the amount taken off csn stays below scale_source and at least one
    // source pixel is left.
    if (cd - d > 0) cs += (cd - d) * scale_source / dn;
    if (dn - cdn > 0) csn -= (dn - cdn) * scale_source / dn;

    d = cd;
    dn = cdn;
    s = cs;
    sn = csn;
    return true;
}

}  // namespace

void Surface::blit(int32_t dx, int32_t dy, Surface& src, int32_t sx, int32_t sy, int32_t w,
                   int32_t h, bool keyed) {
    const Size source = src.get_size();
    const Size target = get_size();
    int64_t x = dx, y = dy, cx = sx, cy = sy;
    // -1 gives the full extent even when the start is not 0; clipping trims the rest: width 100
    // with sx = 30 leaves 70.
    int64_t cw = w == -1 ? source.width : w;
    int64_t ch = h == -1 ? source.height : h;
    if (!clip_copy_axis(x, cx, cw, source.width, target.width)) return;
    if (!clip_copy_axis(y, cy, ch, source.height, target.height)) return;
    // Narrowing waits until after clipping, when each value lies between 0 and a surface's extent.
    const auto n = [](int64_t v) { return static_cast<int32_t>(v); };
    if (keyed) {
        raw_copy_keyed(n(x), n(y), src, n(cx), n(cy), n(cw), n(ch));
    } else {
        raw_copy(n(x), n(y), src, n(cx), n(cy), n(cw), n(ch));
    }
}

void Surface::stretch(int32_t dx, int32_t dy, int32_t dw, int32_t dh, Surface& src, int32_t sx,
                      int32_t sy, int32_t sw, int32_t sh, bool smooth) {
    const Size source = src.get_size();
    const Size target = get_size();
    int64_t x = dx, y = dy, cx = sx, cy = sy;
    int64_t cw = sw == -1 ? source.width : sw;
    int64_t ch = sh == -1 ? source.height : sh;
    int64_t tw = dw == -1 ? target.width : dw;
    int64_t th = dh == -1 ? target.height : dh;
    if (!clip_stretch_axis(x, tw, cx, cw, source.width, target.width)) return;
    if (!clip_stretch_axis(y, th, cy, ch, source.height, target.height)) return;
    const auto n = [](int64_t v) { return static_cast<int32_t>(v); };
    // Compares the extents left after clipping. An unscaled copy may cross formats, since raw_copy
    // converts; both scaling copies throw when the formats differ.
    if (tw == cw && th == ch) {
        raw_copy(n(x), n(y), src, n(cx), n(cy), n(cw), n(ch));
    } else if (smooth) {
        raw_stretch_smooth(n(x), n(y), n(tw), n(th), src, n(cx), n(cy), n(cw), n(ch));
    } else {
        raw_stretch(n(x), n(y), n(tw), n(th), src, n(cx), n(cy), n(cw), n(ch));
    }
}

void Surface::raw_copy(int32_t dx, int32_t dy, Surface& src, int32_t sx, int32_t sy, int32_t w,
                       int32_t h) {
    const PixelFormat dst_format = get_format();
    const PixelFormat src_format = src.get_format();
    with_locked_pixels(*this, {dx, dy, w, h}, src, {sx, sy, w, h},
                       [&](uint8_t* d, int32_t d_step, const uint8_t* s, int32_t s_step) {
                           convert_rows(dst_format, d, d_step, src_format, s, s_step, w, h);
                       });
}

void Surface::raw_copy_keyed(int32_t dx, int32_t dy, Surface& src, int32_t sx, int32_t sy,
                             int32_t w, int32_t h) {
    // Without a key every pixel is copied, and the formats may then differ.
    if (!src.has_key_color()) {
        raw_copy(dx, dy, src, sx, sy, w, h);
        return;
    }
    require_same_format(*this, src);
    // Asking for the key may select frames, so it is done before the pixels are locked.
    const uint32_t key = src.get_key_color();
    const int32_t bpp = copy_pixel_size(get_format());
    with_locked_pixels(*this, {dx, dy, w, h}, src, {sx, sy, w, h},
                       [&](uint8_t* d, int32_t d_step, const uint8_t* s, int32_t s_step) {
                           // The key's low byte comes first, as in a stored pixel. A 16-bit format
                           // compares the first two bytes only: key 0x123456 is matched as 56 34.
                           // Pixels equal to the key leave the destination as it was.
                           const uint8_t key_bytes[3] = {static_cast<uint8_t>(key),
                                                         static_cast<uint8_t>(key >> 8),
                                                         static_cast<uint8_t>(key >> 16)};
                           const auto pixel_bytes = static_cast<size_t>(bpp);
                           for (int32_t row = 0; row < h; ++row, d += d_step, s += s_step) {
                               for (int32_t i = 0; i < w; ++i) {
                                   const uint8_t* from = s + i * bpp;
                                   if (std::memcmp(from, key_bytes, pixel_bytes) != 0) {
                                       std::memcpy(d + i * bpp, from, pixel_bytes);
                                   }
                               }
                           }
                       });
}

void Surface::raw_stretch(int32_t dx, int32_t dy, int32_t dw, int32_t dh, Surface& src, int32_t sx,
                          int32_t sy, int32_t sw, int32_t sh) {
    require_same_format(*this, src);
    const int32_t bpp = copy_pixel_size(get_format());
    with_locked_pixels(
        *this, {dx, dy, dw, dh}, src, {sx, sy, sw, sh},
        [&](uint8_t* d, int32_t d_step, const uint8_t* s, int32_t s_step) {
            // Whole and 0.32 fixed-point fractional steps; an overflow of the fraction
            // accumulator advances one more pixel or row.
            const auto usw = static_cast<uint32_t>(sw), udw = static_cast<uint32_t>(dw);
            const auto ush = static_cast<uint32_t>(sh), udh = static_cast<uint32_t>(dh);
            // Needs positive extents, as it divides by them. The remainder is below udw, so the
            // fraction fits 32 bits; it is rounded down, so the walk never reads past the last
            // source pixel. 5 columns into 3 give xi = 1 and xf = 0xAAAAAAAA, which picks columns
            // 0, 1 and 3.
            const uint32_t xi = usw / udw;
            const auto xf = static_cast<uint32_t>((uint64_t{usw % udw} << 32) / udw);
            const uint32_t yi = ush / udh;
            const auto yf = static_cast<uint32_t>((uint64_t{ush % udh} << 32) / udh);
            const auto pixel_bytes = static_cast<size_t>(bpp);
            uint32_t y_acc = 0;
            const uint8_t* src_row = s;
            for (int32_t row = 0; row < dh; ++row, d += d_step) {
                // Restarting the fraction makes every row pick the same columns.
                uint32_t x_acc = 0;
                const uint8_t* from = src_row;
                uint8_t* to = d;
                for (int32_t i = 0; i < dw; ++i, to += bpp) {
                    std::memcpy(to, from, pixel_bytes);
                    from += static_cast<ptrdiff_t>(xi) * bpp;
                    const uint32_t before = x_acc;
                    x_acc += xf;
                    if (x_acc < before) from += bpp;
                }
                // When growing, yi is 0 and the same source row is read again until the fraction
                // wraps: 2 rows into 4 are read as 0, 0, 1, 1.
                src_row += static_cast<ptrdiff_t>(yi) * s_step;
                const uint32_t before = y_acc;
                y_acc += yf;
                if (y_acc < before) src_row += s_step;
            }
        });
}

}  // namespace tilomat
