/*
 * Recognises 32-bit BMP files laid out by masks and converts their pixels to 24-bit rows. The
 * decoder relies on the check having passed: it reads header fields within the first 70 bytes
 * without testing the size for them again. A Field for each mask turns pixel bits into 8-bit
 * values, which go straight to the target as blue, green, red, or through an RGBA row that
 * flatten_row combines into the target's row.
 */
#include "images/bit_field_bmp.h"

#include <bit>
#include <cstdlib>
#include <vector>

#include "foundation/errors.h"
#include "images/over_white.h"
#include "images/upright_rows.h"
#include "streams/little_endian.h"

namespace tilomat {

namespace {

// The file header (14 bytes), then the info header: its size, width, height, planes, bits per
// pixel and compression; the masks follow its first 40 bytes, within it or behind it.
constexpr int32_t kInfoAt = 14;
constexpr int32_t kMasksAt = kInfoAt + 40;
constexpr uint32_t kBitFields = 3, kAlphaBitFields = 6;

[[noreturn]] void bad_picture() {
    throw_error(Text::ru("Неверный формат"), "IMG");
}

// One channel's field: its bits, and the largest value they hold once shifted down.
struct Field {
    uint32_t mask = 0;
    int shift = 0;
    uint64_t most = 0;

    explicit Field(uint32_t m) : mask(m) {
        if (mask == 0) return;
        shift = std::countr_zero(mask);
        // The field spans its lowest to its highest set bit: 0xF800 has shift 11 and 32 - 16 - 11
        // = 5 bits, so most is 31. The 64-bit one keeps the shift defined for a field of all 32
        // bits.
        most = (uint64_t{1} << (32 - std::countl_zero(mask) - shift)) - 1;
    }

    // The channel as 8 bits, rounded to nearest; empty is 0.
    uint8_t of(uint32_t pixel) const {
        if (most == 0) return 0;
        const uint64_t value = (pixel & mask) >> shift;
        // Adding half the divisor rounds to nearest: with most 31, a value of 16 gives (4080 + 15)
        // / 31 = 132.
        return static_cast<uint8_t>((value * 255 + most / 2) / most);
    }
};

bool has_alpha_mask(const uint8_t* b) {
    return load_le32(b + kInfoAt) >= 56 || load_le32(b + kInfoAt + 16) == kAlphaBitFields;
}

}  // namespace

bool is_bit_field_bmp32(const uint8_t* b, int32_t size) {
    if (size < kMasksAt + 16 || b[0] != 'B' || b[1] != 'M') return false;
    const uint32_t info_size = load_le32(b + kInfoAt), compression = load_le32(b + kInfoAt + 16);
    return info_size >= 40 && load_le16(b + kInfoAt + 14) == 32 &&
           (compression == kBitFields || compression == kAlphaBitFields);
}

void decode_bit_field_bmp32(const uint8_t* b, int32_t size, int64_t most_pixels,
                            MemorySurface& target) {
    const auto width = static_cast<int32_t>(load_le32(b + kInfoAt + 4));
    const auto stored_height = static_cast<int32_t>(load_le32(b + kInfoAt + 8));
    const bool top_down = stored_height < 0;
    // Widened before abs, because the lowest int32_t has no positive counterpart in 32 bits.
    const int64_t height = std::abs(int64_t{stored_height});
    const int64_t row_bytes = 4 * int64_t{width};
    const uint32_t offset = load_le32(b + 10);
    // The order matters: the pixel limit is tested before the byte count is multiplied out. The
    // last test also keeps height within int32_t, as the rows must fit in size.
    if (width < 1 || height < 1 || width * height > most_pixels ||
        load_le16(b + kInfoAt + 12) != 1 || offset < uint32_t{kMasksAt} ||
        offset + row_bytes * height > size) {
        bad_picture();
    }
    const Field red(load_le32(b + kMasksAt)), green(load_le32(b + kMasksAt + 4)),
        blue(load_le32(b + kMasksAt + 8));
    // A mask of 0, absent or stored as such, means no transparency, and the RGBA row is then left
    // empty.
    const Field alpha(has_alpha_mask(b) ? load_le32(b + kMasksAt + 12) : 0);
    const auto rows = static_cast<int32_t>(height);
    shape_upright(target, Orientation{}, width, rows);
    std::vector<uint8_t> rgba(alpha.mask != 0 ? 4 * static_cast<size_t>(width) : 0);
    int32_t row_step = 0;
    uint8_t* const top = target.lock_pixels(nullptr, row_step);
    for (int32_t v = 0; v < rows; ++v) {
        const uint8_t* stored = b + offset + row_bytes * v;
        // A positive height stores the bottom row first: of 3 rows, stored row 0 is shown as row
        // 2.
        uint8_t* shown = top + static_cast<ptrdiff_t>(top_down ? v : rows - 1 - v) * row_step;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t pixel = load_le32(stored + 4 * x);
            if (alpha.mask != 0) {
                uint8_t* p = &rgba[4 * static_cast<size_t>(x)];
                p[0] = red.of(pixel), p[1] = green.of(pixel), p[2] = blue.of(pixel);
                p[3] = alpha.of(pixel);
            } else {
                uint8_t* p = shown + 3 * x;
                p[0] = blue.of(pixel), p[1] = green.of(pixel), p[2] = red.of(pixel);
            }
        }
        if (alpha.mask != 0) flatten_row(rgba.data(), width, shown);
    }
    clear_row_padding(target, top, row_step);
    target.unlock_pixels({0, 0, -1, -1});
}

}  // namespace tilomat
