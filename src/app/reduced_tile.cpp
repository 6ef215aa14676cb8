#include "app/reduced_tile.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include "foundation/errors.h"
#include "foundation/translation.h"
#include "raster/row_bands.h"

namespace tilomat {

namespace {

// After how many reduced pixels the copy repeats.
int32_t repeat_of(int32_t extent, int32_t factor) {
    return extent / std::gcd(extent, factor);
}

// Rows are stored bottom-up: the row y counted from the top.
uint8_t* row_from_top(uint8_t* bits, int32_t y, int32_t height, int32_t row_bytes) {
    return bits + static_cast<ptrdiff_t>(height - 1 - y) * row_bytes;
}

// Makes the rows of the first repeat band by band: for each row, the sums of its factor tile
// rows column by column (columns, one buffer per band), then of factor of those sums for each
// pixel of the first repeat, which the rest of the row copies.
struct Reduction {
    uint8_t* in;
    Size size;
    int32_t in_bytes;
    uint8_t* out;
    Size out_size;
    int32_t out_bytes;
    int32_t factor;
    int32_t repeat_width;

    // The rows from first to last, counted from the top.
    void rows(int32_t first, int32_t last, std::vector<uint16_t>& columns) const {
        for (int32_t j = first; j < last; ++j) {
            sum_rows(j, columns);
            uint8_t* target = row_from_top(out, j, out_size.height, out_bytes);
            average_columns(columns, target);
            const size_t repeat_bytes = static_cast<size_t>(repeat_width) * 3;
            for (int32_t i = repeat_width; i < out_size.width; i += repeat_width)
                std::memcpy(target + static_cast<size_t>(i) * 3, target, repeat_bytes);
        }
    }

    void sum_rows(int32_t j, std::vector<uint16_t>& columns) const {
        std::fill(columns.begin(), columns.end(), uint16_t{0});
        const int64_t first_row = static_cast<int64_t>(j) * factor;
        for (int32_t r = 0; r < factor; ++r) {
            const auto y = static_cast<int32_t>((first_row + r) % size.height);
            const uint8_t* row = row_from_top(in, y, size.height, in_bytes);
            for (size_t k = 0; k < columns.size(); ++k)
                columns[k] = static_cast<uint16_t>(columns[k] + row[k]);
        }
    }

    void average_columns(const std::vector<uint16_t>& columns, uint8_t* target) const {
        const uint32_t area = static_cast<uint32_t>(factor * factor);
        int32_t first_column = 0;  // (i * factor) mod the tile's width
        for (int32_t i = 0; i < repeat_width; ++i) {
            uint32_t sum[3] = {area / 2, area / 2, area / 2};
            for (int32_t c = 0, x = first_column; c < factor; ++c, ++x) {
                if (x == size.width) x = 0;
                const uint16_t* column = &columns[static_cast<size_t>(x) * 3];
                sum[0] += column[0];
                sum[1] += column[1];
                sum[2] += column[2];
            }
            for (int32_t b = 0; b < 3; ++b)
                target[3 * i + b] = static_cast<uint8_t>(sum[b] / area);
            for (first_column += factor; first_column >= size.width;)
                first_column -= size.width;
        }
    }
};

}  // namespace

Size reduced_size(Size tile, int32_t factor) {
    const int64_t width = repeat_of(tile.width, factor);
    const int64_t height = repeat_of(tile.height, factor);
    if (width * height > ReducedTile::kMaxPixels) {
        throw_error(
            Text::ru("Плитка слишком велика для такого уменьшения: выберите масштаб крупнее"),
            "PREVIEW");
    }
    // Repeats are added only while the copy stays small: a thin tile's one long repeat would
    // otherwise be copied a thousand times over.
    constexpr int64_t kGrowth = int64_t{4} * ReducedTile::kMinExtent * ReducedTile::kMinExtent;
    const int64_t across = std::min((ReducedTile::kMinExtent + width - 1) / width,
                                    std::max(int64_t{1}, kGrowth / (width * height)));
    const int64_t down = std::min((ReducedTile::kMinExtent + height - 1) / height,
                                  std::max(int64_t{1}, kGrowth / (width * across * height)));
    return {static_cast<int32_t>(width * across), static_cast<int32_t>(height * down)};
}

void reduce_tile(MemorySurface& tile, int32_t factor, MemorySurface& out) {
    const Size size = tile.get_size();
    const Size out_size = reduced_size(size, factor);
    const int32_t repeat_height = repeat_of(size.height, factor);
    out.reshape(PixelFormat::Rgb24, out_size.width, out_size.height);
    // Everything is allocated before the pixels are locked, so that nothing throws while they are.
    const int32_t count = band_count(size.width, repeat_height);
    std::vector<std::vector<uint16_t>> columns(
        static_cast<size_t>(count), std::vector<uint16_t>(static_cast<size_t>(size.width) * 3));
    uint8_t* in = tile.lock();
    uint8_t* reduced = out.lock();
    const int32_t out_bytes = stride(PixelFormat::Rgb24, out_size.width);
    const Reduction reduction{
        in,        size,   stride(PixelFormat::Rgb24, size.width), reduced, out_size,
        out_bytes, factor, repeat_of(size.width, factor)};
    run_bands(count, [&](int32_t b) {
        reduction.rows(band_start(repeat_height, b, count), band_start(repeat_height, b + 1, count),
                       columns[static_cast<size_t>(b)]);
    });
    for (int32_t j = repeat_height; j < out_size.height; ++j) {
        std::memcpy(row_from_top(reduced, j, out_size.height, out_bytes),
                    row_from_top(reduced, j - repeat_height, out_size.height, out_bytes),
                    static_cast<size_t>(out_bytes));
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
