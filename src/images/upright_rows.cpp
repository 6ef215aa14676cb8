/*
 * Turns EXIF orientation values into upright 24-bit or deeper pictures in memory. The value read
 * from an Exif block selects a combination of axis swap and mirrors; that turn gives the target
 * its shape and then decides where each stored row's pixels land. Padding is cleared separately,
 * since placing pixels writes none of it.
 */
#include "images/upright_rows.h"

#include <cstring>

#include "raster/pixel_format.h"

namespace tilomat {

namespace {

uint32_t load32(const uint8_t* p, bool big_endian) {
    // Each byte is widened to unsigned first, because a byte of 0x80 or more shifted by 24 would
    // not fit a signed int.
    return big_endian ? uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]
                      : uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

uint16_t load16(const uint8_t* p, bool big_endian) {
    return static_cast<uint16_t>(big_endian ? p[0] << 8 | p[1] : p[1] << 8 | p[0]);
}

}  // namespace

// The flags are swap, mirror_x, mirror_y. Values outside 1 to 8, including the 0 that
// exif_orientation returns when it finds none, give the default turn.
Orientation Orientation::of_exif(long value) {
    static constexpr Orientation kByValue[8] = {
        {false, false, false}, {false, true, false}, {false, true, true}, {false, false, true},
        {true, false, false},  {true, false, true},  {true, true, true},  {true, true, false}};
    return value >= 1 && value <= 8 ? kByValue[value - 1] : Orientation{};
}

// The TIFF block: a byte-order mark, 42, the offset of the first directory; each directory is a
// count of 12-byte entries (tag, type, count, value). Orientation is tag 0x0112, one SHORT held
// in the entry itself. Every offset is checked against the block.
long exif_orientation(const uint8_t* app1, size_t size) {
    constexpr size_t kHead = 6;  // "Exif\0\0"
    if (size < kHead + 8 || std::memcmp(app1, "Exif\0\0", kHead) != 0) return 0;
    const uint8_t* tiff = app1 + kHead;
    const size_t length = size - kHead;
    const bool big_endian = tiff[0] == 'M';
    if (std::memcmp(tiff, big_endian ? "MM\0*" : "II*\0", 4) != 0) return 0;
    const uint32_t directory = load32(tiff + 4, big_endian);
    // The size check above leaves length at least 8, so the subtraction cannot wrap, and the entry
    // count's two bytes lie inside the block.
    if (directory > length - 2) return 0;
    const uint16_t entries = load16(tiff + directory, big_endian);
    for (size_t i = 0; i < entries; ++i) {
        // With the directory at 8, entry 1 starts at 8 + 2 + 12 = 22.
        const size_t at = directory + 2 + 12 * i;
        if (at + 12 > length) return 0;
        const uint8_t* entry = tiff + at;
        if (load16(entry, big_endian) != 0x0112) continue;
        const bool one_short =
            load16(entry + 2, big_endian) == 3 && load32(entry + 4, big_endian) == 1;
        return one_short ? load16(entry + 8, big_endian) : 0;
    }
    return 0;
}

// Mirrors act on stored coordinates, before the swap. For value 6 and a stored 4 by 3 picture,
// pixel u = 1 of row 0 gets shown_v = 2 and lands in row 1, column 2.
void Placement::place(const uint8_t* pixels, int32_t v) {
    const int32_t shown_v = turn_.mirror_y ? height_ - 1 - v : v;
    const auto bytes = static_cast<size_t>(pixel_bytes_);
    if (!turn_.swap && !turn_.mirror_x) {
        std::memcpy(shown_row(shown_v), pixels, bytes * static_cast<size_t>(width_));
        return;
    }
    for (int32_t u = 0; u < width_; ++u, pixels += bytes) {
        const int32_t shown_u = turn_.mirror_x ? width_ - 1 - u : u;
        const int32_t x = turn_.swap ? shown_v : shown_u;
        uint8_t* at = shown_row(turn_.swap ? shown_u : shown_v) + bytes * static_cast<size_t>(x);
        if (bytes == 3) {
            std::memcpy(at, pixels, 3);  // the common case, copied without a call
        } else {
            std::memcpy(at, pixels, bytes);
        }
    }
}

// A reused block keeps its old pixels, so the caller must write every row.
void shape_upright(MemorySurface& target, Orientation turn, int32_t width, int32_t height) {
    const Size shown{turn.swap ? height : width, turn.swap ? width : height};
    // Frames of one size in turn are written over the same block.
    if (target.valid() && target.get_format() == PixelFormat::Rgb24 && target.get_size() == shown)
        return;
    target.reshape(PixelFormat::Rgb24, shown.width, shown.height);
}

// The step is signed, so rows may run backwards in memory from top.
void clear_row_padding(MemorySurface& target, uint8_t* top, int32_t row_step) {
    const Size shown = target.get_size();
    const size_t used = 3 * static_cast<size_t>(shown.width);
    const size_t padding = static_cast<size_t>(stride(PixelFormat::Rgb24, shown.width)) - used;
    for (int32_t y = 0; padding > 0 && y < shown.height; ++y)
        std::memset(top + static_cast<ptrdiff_t>(y) * row_step + used, 0, padding);
}

}  // namespace tilomat
