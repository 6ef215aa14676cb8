#include "images/png_filters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tilomat {

namespace {

uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Row filters of PNG over 3-byte pixels: 0 none, 1 left, 2 up, 3 average, 4 Paeth. One loop per
// filter, free of branches, so that the compiler can vectorise the simple ones.
void filter_row(int type, const uint8_t* row, const uint8_t* up, size_t n, uint8_t* out) {
    const size_t first = std::min<size_t>(3, n);
    switch (type) {
        case 1:
            std::memcpy(out, row, first);
            for (size_t i = 3; i < n; ++i)
                out[i] = static_cast<uint8_t>(row[i] - row[i - 3]);
            return;
        case 2:
            for (size_t i = 0; i < n; ++i)
                out[i] = static_cast<uint8_t>(row[i] - up[i]);
            return;
        case 3:
            for (size_t i = 0; i < first; ++i)
                out[i] = static_cast<uint8_t>(row[i] - up[i] / 2);
            for (size_t i = 3; i < n; ++i)
                out[i] = static_cast<uint8_t>(row[i] - (row[i - 3] + up[i]) / 2);
            return;
        case 4:
            for (size_t i = 0; i < first; ++i)
                out[i] = static_cast<uint8_t>(row[i] - up[i]);  // Paeth of (0, b, 0) is b
            for (size_t i = 3; i < n; ++i)
                out[i] = static_cast<uint8_t>(row[i] - paeth(row[i - 3], up[i], up[i - 3]));
            return;
        default:
            std::memcpy(out, row, n);
    }
}

// The usual choice of filter: the one whose bytes, read as signed, have the smallest sum of
// magnitudes, which deflate tends to compress best.
uint64_t cost(const uint8_t* bytes, size_t n) {
    uint64_t sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += static_cast<uint64_t>(std::abs(static_cast<int8_t>(bytes[i])));
    return sum;
}

}  // namespace

void filter_row_best(const uint8_t* row, const uint8_t* up, size_t n, uint8_t* trial,
                     uint8_t* out) {
    uint64_t best = UINT64_MAX;
    for (int type = 0; type <= 4; ++type) {
        filter_row(type, row, up, n, trial);
        const uint64_t c = cost(trial, n);
        if (c < best) {
            best = c;
            out[0] = static_cast<uint8_t>(type);
            std::memcpy(out + 1, trial, n);
        }
    }
}

}  // namespace tilomat
