#include "support/bmp_bytes.h"

#include <algorithm>

#include "support/le_bytes.h"

namespace tilomat::testing {

uint8_t pattern_byte(int32_t x, int32_t y, int32_t byte) {
    return static_cast<uint8_t>(x * 7 + y * 31 + byte * 101 + 1);
}

std::string bmp_bytes(const BmpSpec& spec) {
    // Rows of a nonsense width still get some bytes to fill.
    const int64_t row = std::max<int64_t>(((int64_t{spec.bits} * spec.width + 31) / 32) * 4, 4);
    const int64_t rows_bytes = row * (spec.height < 0 ? -int64_t{spec.height} : spec.height);
    const int64_t pixel_bytes = spec.pixel_bytes.value_or(rows_bytes);
    const uint32_t headers = 14 + spec.info_size + (spec.masks ? 12 : 0);
    const uint32_t offset = spec.data_offset.value_or(headers);

    std::string s = "BM";
    put32(s, static_cast<uint32_t>(offset + pixel_bytes));
    put32(s, 0);
    put32(s, offset);
    put32(s, spec.info_size);
    put32(s, static_cast<uint32_t>(spec.width));
    put32(s, static_cast<uint32_t>(spec.height));
    put16(s, spec.planes);
    put16(s, spec.bits);
    put32(s, spec.compression);
    for (int i = 0; i < 5; ++i)
        put32(s, 0);  // image size, resolution, colours
    if (spec.info_size > 40 || spec.masks) {
        put32(s, spec.red_mask);
        put32(s, spec.green_mask);
        put32(s, spec.blue_mask);
    }
    s.resize(headers, '\0');  // the rest of a longer info header
    // A small gap is filled so the rows start where the header says; a far offset stays a lie.
    if (s.size() < offset && offset - s.size() <= 4096) s.resize(offset, '\0');
    const int32_t bytes_per_pixel = spec.bits / 8;
    for (int64_t i = 0; i < pixel_bytes; ++i) {
        const auto x_byte = static_cast<int32_t>(i % row);
        const auto y = static_cast<int32_t>(spec.height - 1 - i / row);  // bottom row first
        const bool padding =
            bytes_per_pixel == 0 || x_byte >= int64_t{spec.width} * bytes_per_pixel;
        s += padding ? '\0'
                     : static_cast<char>(
                           pattern_byte(x_byte / bytes_per_pixel, y, x_byte % bytes_per_pixel));
    }
    return s;
}

}  // namespace tilomat::testing
