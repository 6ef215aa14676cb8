/*
 * Shrinks 24-bit surfaces with reduce_tile, or through the ReducedTile cache, and compares single
 * bytes of the result with means worked out here. The tests fill their tiles through paint and
 * read them through byte_at, which both count y from the top and lock the surface only for the
 * length of the call. Sizes are also asked of reduced_size alone, which needs no surface and so
 * can be tried with very large tiles.
 */
#include <gtest/gtest.h>

#include <functional>

#include "app/reduced_tile.h"
#include "support/test_support.h"

namespace tilomat::testing {
namespace {

// Makes byte b of the 24-bit surface's pixel (x, y), y counted from the top, value(x, y, b).
void paint(MemorySurface& surface, const std::function<uint8_t(int, int, int)>& value) {
    const Size size = surface.get_size();
    uint8_t* bits = surface.lock();
    // The row length comes from stride and not from 3 * width, so bytes that pad the end of a row
    // are stepped over.
    const int32_t row_bytes = stride(PixelFormat::Rgb24, size.width);
    // Rows lie in memory bottom first: with a height of 30, y = 0 is written to row 29.
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            for (int b = 0; b < 3; ++b)
                bits[(size.height - 1 - y) * row_bytes + 3 * x + b] = value(x, y, b);
        }
    }
    surface.unlock();
}

uint8_t byte_at(MemorySurface& surface, int x, int y, int b) {
    const Size size = surface.get_size();
    const uint8_t* bits = surface.lock();
    // The byte is copied out before unlock, so nothing points into the bits afterwards.
    const uint8_t value =
        bits[(size.height - 1 - y) * stride(PixelFormat::Rgb24, size.width) + 3 * x + b];
    surface.unlock();
    return value;
}

TEST(ReducedTile, AveragesACheckerboardToGreyNotToOneOfItsColours) {
    MemorySurface board(PixelFormat::Rgb24, 40, 30);
    // Each block holds as many 0s as 255s. For factor 2 the sum is 510, and (510 + 2) / 4 = 128;
    // factors 4 and 8 round to 128 too. The even sides let the pattern go on unbroken across the
    // edges.
    paint(board, [](int x, int y, int) { return (x + y) % 2 == 0 ? 0 : 255; });
    for (int32_t factor : {2, 4, 8}) {
        MemorySurface reduced;
        reduce_tile(board, factor, reduced);
        const Size size = reduced.get_size();
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                ASSERT_EQ(byte_at(reduced, x, y, 1), 128) << factor << ": " << x << ", " << y;
            }
        }
    }
}

// The size reduced is that of the whole copy with its repeats, not of one reduced tile.
struct ReduceCase {
    Size tile;
    int32_t factor;
    Size reduced;
};

class Reduce : public ::testing::TestWithParam<ReduceCase> {};

// Every pixel is the rounded mean of its block, counted round the tile's edges, and the copy
// holds whole repeats of at least 1024 pixels.
TEST_P(Reduce, EachPixelIsTheMeanOfItsBlockWrappingRoundTheTile) {
    const auto [tile_size, factor, reduced_size] = GetParam();
    MemorySurface tile(PixelFormat::Rgb24, tile_size.width, tile_size.height);
    // The factors differ for x, y and b, and x * y bends the pattern, so mixed up rows, columns or
    // colour bytes give other means.
    paint(tile, [](int x, int y, int b) {
        return static_cast<uint8_t>((x * 37 + y * 101 + b * 53 + x * y) % 256);
    });
    MemorySurface reduced;
    reduce_tile(tile, factor, reduced);
    ASSERT_EQ(reduced.get_size(), reduced_size);

    // Only every third row and fifth column is compared, as each byte costs factor * factor reads
    // of the tile.
    for (int j = 0; j < reduced_size.height; j += 3) {
        for (int i = 0; i < reduced_size.width; i += 5) {
            for (int b = 0; b < 3; ++b) {
                int sum = 0;
                for (int dy = 0; dy < factor; ++dy) {
                    for (int dx = 0; dx < factor; ++dx) {
                        // In the tile 45 wide with factor 4, column i = 11 takes x = 44, 0, 1 and
                        // 2.
                        sum += byte_at(tile, (i * factor + dx) % tile_size.width,
                                       (j * factor + dy) % tile_size.height, b);
                    }
                }
                const int area = factor * factor;
                // Half the area is added before dividing, so a mean ending in one half goes up.
                ASSERT_EQ(byte_at(reduced, i, j, b), (sum + area / 2) / area) << i << ", " << j;
            }
        }
    }
}

// One repeat is the side divided by its greatest common divisor with the factor: 64 by 2 gives 32,
// and 32 repeats make 1024; 45 by 4 stays 45, and 23 repeats make 1035. The tiles 699999 long get
// just 5 repeats of their side of 1.
INSTANTIATE_TEST_SUITE_P(Sizes, Reduce,
                         ::testing::Values(ReduceCase{{64, 48}, 2, {1024, 1032}},
                                           ReduceCase{{45, 27}, 4, {1035, 1026}},
                                           ReduceCase{{3, 5}, 8, {1026, 1025}},
                                           ReduceCase{{600, 400}, 8, {1050, 1050}},
                                           ReduceCase{{699999, 1}, 8, {699999, 5}},
                                           ReduceCase{{1, 699999}, 8, {5, 699999}}));

// A copy whose one repeat would be too large is refused before anything is made: an odd tile
// repeats only after its whole width and height.
TEST(ReducedTile, ACopyTooLargeIsRefusedBeforeItIsMade) {
    EXPECT_EQ(reduced_size({12001, 8193}, 4), (Size{12001, 8193}));
    // Both sides are even, so factor 2 halves them exactly and one repeat is half as wide and
    // high.
    EXPECT_EQ(reduced_size({16386, 8194}, 2), (Size{8193, 4097}));
    const std::string message =
        "Плитка слишком велика для такого уменьшения: выберите масштаб крупнее";
    for (const Size tile : {Size{16385, 8193}, Size{30001, 30001}, Size{1, 134217729}}) {
        EXPECT_EQ(thrown_by([&] { reduced_size(tile, 8); }), error(message, "PREVIEW"))
            << tile.width << " x " << tile.height;
    }
}

TEST(ReducedTile, IsMadeOncePerFactorUntilTheTileChanges) {
    MemorySurface tile(PixelFormat::Rgb24, 16, 16);
    paint(tile, [](int, int, int) { return 10; });
    ReducedTile cache;
    EXPECT_EQ(byte_at(cache.reduced(tile, 2), 0, 0, 0), 10);

    uint8_t* bits = tile.lock();
    // The pixels change behind the cache's back: it still answers 10 for factor 2, while factor 8,
    // not asked for before, is made from the new pixels. Only drop makes factor 2 read the tile
    // again.
    std::fill_n(bits, tile.size(), uint8_t{200});
    tile.unlock();
    EXPECT_EQ(byte_at(cache.reduced(tile, 2), 0, 0, 0), 10);
    EXPECT_EQ(byte_at(cache.reduced(tile, 8), 0, 0, 0), 200);
    cache.drop();
    EXPECT_EQ(byte_at(cache.reduced(tile, 2), 0, 0, 0), 200);
    EXPECT_EQ(cache.reduced(tile, 4).get_size(), (Size{1024, 1024}));
}

}  // namespace
}  // namespace tilomat::testing
