#pragma once

// 24-bit pictures for the blend tests, made by code: bottom-up rows, blue-green-red, each row
// padded to whole 32-bit words.

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace tilomat {

inline int32_t row_stride(int32_t w) {
    return (3 * w + 3) & ~3;
}

// A picture with pixel(t, c, at) writing the three bytes at row t, column c.
template <typename Pixel>
std::vector<uint8_t> make_picture(int32_t w, int32_t h, Pixel pixel) {
    const int32_t ss = row_stride(w);
    std::vector<uint8_t> picture(static_cast<size_t>(ss) * static_cast<size_t>(h));
    for (int32_t t = 0; t < h; ++t) {
        for (int32_t c = 0; c < w; ++c)
            pixel(t, c, picture.data() + static_cast<ptrdiff_t>(t) * ss + 3 * c);
    }
    return picture;
}

// A picture with value(t, c, k) at each row, column and channel.
template <typename Value>
std::vector<uint8_t> make_source(int32_t w, int32_t h, Value value) {
    return make_picture(w, h, [&](int32_t t, int32_t c, uint8_t* at) {
        for (int32_t k = 0; k < 3; ++k)
            at[k] = value(t, c, k);
    });
}

// Fine detail over a tone that changes across the picture.
inline std::vector<uint8_t> texture(int32_t w, int32_t h, uint32_t seed) {
    std::mt19937 random(seed);
    return make_source(w, h, [&](int32_t t, int32_t c, int32_t k) {
        const double tone = 60 + 50 * std::sin(c * 0.02 + k) + 30 * std::cos(t * 0.03);
        return static_cast<uint8_t>(tone + static_cast<double>(random() % 90));
    });
}

}  // namespace tilomat
