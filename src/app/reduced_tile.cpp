#include "app/reduced_tile.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace tilomat {

namespace {

// Whole repeats of extent / gcd(extent, factor) pixels, at least kMinExtent of them in all.
int32_t reduced_extent(int32_t extent, int32_t factor) {
    const int32_t repeat = extent / std::gcd(extent, factor);
    const int32_t repeats = (ReducedTile::kMinExtent + repeat - 1) / repeat;
    return repeat * repeats;
}

// Rows are stored bottom-up: the row y counted from the top.
uint8_t* row_from_top(uint8_t* bits, int32_t y, int32_t height, int32_t row_bytes) {
    return bits + static_cast<ptrdiff_t>(height - 1 - y) * row_bytes;
}

}  // namespace

void reduce_tile(MemorySurface& tile, int32_t factor, MemorySurface& out) {
    const Size size = tile.get_size();
    const int32_t width = reduced_extent(size.width, factor);
    const int32_t height = reduced_extent(size.height, factor);
    out.reshape(PixelFormat::Rgb24, width, height);
    const int32_t in_bytes = stride(PixelFormat::Rgb24, size.width);
    const int32_t out_bytes = stride(PixelFormat::Rgb24, width);
    const uint32_t area = static_cast<uint32_t>(factor * factor);
    // The sums of factor rows, one column after another, then of factor columns of them.
    std::vector<uint16_t> columns(static_cast<size_t>(size.width) * 3);
    uint8_t* in = tile.lock();
    uint8_t* reduced = out.lock();
    for (int32_t j = 0; j < height; ++j) {
        std::fill(columns.begin(), columns.end(), uint16_t{0});
        const int64_t first_row = static_cast<int64_t>(j) * factor;
        for (int32_t r = 0; r < factor; ++r) {
            const auto y = static_cast<int32_t>((first_row + r) % size.height);
            const uint8_t* row = row_from_top(in, y, size.height, in_bytes);
            for (size_t k = 0; k < columns.size(); ++k)
                columns[k] = static_cast<uint16_t>(columns[k] + row[k]);
        }
        uint8_t* target = row_from_top(reduced, j, height, out_bytes);
        int32_t first_column = 0;  // (i * factor) mod the tile's width
        for (int32_t i = 0; i < width; ++i) {
            uint32_t sum[3] = {0, 0, 0};
            for (int32_t c = 0, x = first_column; c < factor; ++c, ++x) {
                if (x == size.width) x = 0;
                const uint16_t* column = &columns[static_cast<size_t>(x) * 3];
                sum[0] += column[0];
                sum[1] += column[1];
                sum[2] += column[2];
            }
            for (int32_t b = 0; b < 3; ++b)
                target[3 * i + b] = static_cast<uint8_t>((sum[b] + area / 2) / area);
            for (first_column += factor; first_column >= size.width;)
                first_column -= size.width;
        }
    }
    out.unlock();
    tile.unlock();
}

MemorySurface& ReducedTile::reduced(MemorySurface& tile, int32_t factor) {
    const size_t index = factor == 2 ? 0 : factor == 4 ? 1 : 2;
    if (!made_[index]) {
        reduce_tile(tile, factor, surfaces_[index]);
        made_[index] = true;
    }
    return surfaces_[index];
}

}  // namespace tilomat
