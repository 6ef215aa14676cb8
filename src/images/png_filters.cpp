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

// Row filters of PNG over Bpp-byte pixels: 0 none, 1 left, 2 up, 3 average, 4 Paeth. One loop
// per filter, free of branches, so that the compiler can vectorise the simple ones.
template <size_t Bpp>
void filter_row(int type, const uint8_t* row, const uint8_t* up, size_t n, uint8_t* out) {
    const size_t first = std::min<size_t>(Bpp, n);
    switch (type) {
        case 1:
            std::memcpy(out, row, first);
            for (size_t i = Bpp; i < n; ++i)
                out[i] = static_cast<uint8_t>(row[i] - row[i - Bpp]);
            return;
        case 2:
            for (size_t i = 0; i < n; ++i)
                out[i] = static_cast<uint8_t>(row[i] - up[i]);
            return;
        case 3:
            for (size_t i = 0; i < first; ++i)
                out[i] = static_cast<uint8_t>(row[i] - up[i] / 2);
            for (size_t i = Bpp; i < n; ++i)
                out[i] = static_cast<uint8_t>(row[i] - (row[i - Bpp] + up[i]) / 2);
            return;
        case 4:
            for (size_t i = 0; i < first; ++i)
                out[i] = static_cast<uint8_t>(row[i] - up[i]);  // Paeth of (0, b, 0) is b
            for (size_t i = Bpp; i < n; ++i)
                out[i] = static_cast<uint8_t>(row[i] - paeth(row[i - Bpp], up[i], up[i - Bpp]));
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

template <size_t Bpp>
void filter_row_best_by(const uint8_t* row, const uint8_t* up, size_t n, uint8_t* trial,
                        uint8_t* out) {
    uint64_t best = UINT64_MAX;
    for (int type = 0; type <= 4; ++type) {
        filter_row<Bpp>(type, row, up, n, trial);
        const uint64_t c = cost(trial, n);
        if (c < best) {
            best = c;
            out[0] = static_cast<uint8_t>(type);
            std::memcpy(out + 1, trial, n);
        }
    }
}

}  // namespace

void filter_row_best(const uint8_t* row, const uint8_t* up, size_t n, uint8_t* trial, uint8_t* out,
                     size_t pixel_bytes) {
    switch (pixel_bytes) {
        case 1:
            return filter_row_best_by<1>(row, up, n, trial, out);
        case 2:
            return filter_row_best_by<2>(row, up, n, trial, out);
        case 4:
            return filter_row_best_by<4>(row, up, n, trial, out);
        case 6:
            return filter_row_best_by<6>(row, up, n, trial, out);
        case 8:
            return filter_row_best_by<8>(row, up, n, trial, out);
        default:
            return filter_row_best_by<3>(row, up, n, trial, out);
    }
}

}  // namespace tilomat
