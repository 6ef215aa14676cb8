/*
 * Tests Surface::blit on small in-memory surfaces: clipping, format conversion, keyed copies and
 * errors. For clipping, expected_blit works out each destination pixel on its own with 64-bit
 * arithmetic, and expect_same_pixels compares that picture with the real one. The error tests
 * compare the thrown error, the lock counts and the message boxes shown.
 */
#include <gtest/gtest.h>

#include "foundation/error_collector.h"
#include "support/test_support.h"
#include "test_surface.h"

namespace tilomat {
namespace {

using enum PixelFormat;
using testing::Box;
using testing::error;
using testing::ShownBoxes;
using testing::TestSurface;
using testing::thrown_by;

struct BlitCase {
    const char* name;
    Size dst, src;
    int32_t dx, dy, sx, sy, w, h;
};

// What blit must leave in a zeroed destination: a negative source origin is cut off and the
// rest starts at the destination origin; everything else is the plain intersection.
TestSurface expected_blit(const BlitCase& c, TestSurface& src) {
    TestSurface out(Rgb24, c.dst.width, c.dst.height);
    // An extent of -1 stands for the whole source extent, even when the origin is not 0; the test
    // against the source size below cuts off what runs past it.
    int64_t w = c.w == -1 ? c.src.width : c.w, h = c.h == -1 ? c.src.height : c.h;
    int64_t sx = c.sx, sy = c.sy;
    // In the case with source origin -2,-1, destination 1,1 and size 6x4, the size shrinks to 4x3
    // and source pixel 0,0 lands at 1,1, not at 3,2.
    if (sx < 0) w += sx, sx = 0;
    if (sy < 0) h += sy, sy = 0;
    for (int32_t ty = 0; ty < c.dst.height; ++ty) {
        for (int32_t tx = 0; tx < c.dst.width; ++tx) {
            // 64 bits are needed here: with dx = INT32_MIN, tx - dx is 2^31 or more.
            const int64_t i = tx - int64_t{c.dx}, j = ty - int64_t{c.dy};
            if (i >= 0 && j >= 0 && i < w && j < h && sx + i < c.src.width &&
                sy + j < c.src.height) {
                out.set_pixel(
                    tx, ty, src.pixel(static_cast<int32_t>(sx + i), static_cast<int32_t>(sy + j)));
            }
        }
    }
    return out;
}

// ASSERT_EQ leaves only this helper, so a mismatch ends the comparison of one case and the caller
// goes on to the next.
void expect_same_pixels(const TestSurface& actual, const TestSurface& expected, const char* name) {
    const Size size = actual.get_size();
    for (int32_t y = 0; y < size.height; ++y) {
        for (int32_t x = 0; x < size.width; ++x) {
            ASSERT_EQ(actual.pixel(x, y), expected.pixel(x, y)) << name << " at " << x << "," << y;
        }
    }
}

TEST(SurfaceBlit, ClipsToBothSurfaces) {
    const BlitCase cases[] = {
        {"whole source into a smaller surface", {5, 4}, {8, 6}, 0, 0, 0, 0, -1, -1},
        {"negative destination x drops the first columns", {8, 6}, {8, 6}, -3, 0, 0, 0, -1, -1},
        {"negative destination y drops the top rows", {8, 6}, {8, 6}, 2, -4, 1, 0, 5, 5},
        {"negative source origin", {8, 6}, {8, 6}, 1, 1, -2, -1, 6, 4},
        {"past the right and bottom", {8, 6}, {8, 6}, 6, 4, 0, 0, 5, 5},
        {"source x beyond the source", {8, 6}, {8, 6}, 0, 0, 8, 0, -1, -1},
        {"destination x beyond the destination", {8, 6}, {8, 6}, 9, 0, 0, 0, -1, -1},
        {"destination x at the edge", {8, 6}, {8, 6}, 8, 0, 0, 0, -1, -1},
        {"zero width", {8, 6}, {8, 6}, 0, 0, 0, 0, 0, 3},
        {"huge extents", {8, 6}, {8, 6}, 2, 2, 1, 1, INT32_MAX, INT32_MAX},
        {"far negative origin", {8, 6}, {8, 6}, INT32_MIN, 0, 0, 0, -1, -1},
    };
    for (const BlitCase& c : cases) {
        TestSurface src(Rgb24, c.src.width, c.src.height);
        // In this format and at these sizes the values are distinct and nonzero, so a shifted
        // pixel and one never written both show up against the zeroed destination.
        src.fill_with_coordinates();
        TestSurface dst(Rgb24, c.dst.width, c.dst.height);
        dst.blit(c.dx, c.dy, src, c.sx, c.sy, c.w, c.h, false);
        expect_same_pixels(dst, expected_blit(c, src), c.name);
        EXPECT_TRUE(dst.guard_intact()) << c.name;
        EXPECT_EQ(dst.locks(), 0) << c.name;
        EXPECT_EQ(src.locks(), 0) << c.name;
    }
}

TEST(SurfaceBlit, ConvertsBetweenFormats) {
    TestSurface src(Rgb555, 3, 2);
    src.fill_with_coordinates();
    TestSurface dst(Rgb24, 3, 2);
    dst.blit(0, 0, src, 0, 0, -1, -1, true);  // no key colour: keyed copies like a plain one
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 3; ++x) {
            // The result is converted back to Rgb555 and compared there, so the test does not
            // depend on how the low bits are filled when 5-bit channels are widened to 8.
            EXPECT_EQ(convert_pixel(dst.pixel(x, y), Rgb555, Rgb24), src.pixel(x, y));
        }
    }
}

TEST(SurfaceBlit, KeyedCopyLeavesKeyPixelsOut) {
    for (PixelFormat format : {Rgb24, Rgb565}) {
        TestSurface src(format, 3, 1);
        const uint32_t key = format == Rgb24 ? 0x000102 : 0x0102;
        src.set_pixel(0, 0, key);
        src.set_pixel(1, 0, 0x000103);  // differs from the key in one byte only
        // In Rgb24 this is 0x010102, which differs from the key in the third byte only, so
        // comparing just 16 bits would wrongly leave it out. In Rgb565 the added term is 0 and the
        // pixel is the key itself.
        src.set_pixel(2, 0, key | 0x10000 * (format == Rgb24));
        src.set_key(key);
        TestSurface dst(format, 3, 1);
        // The fill differs from all source pixels, so a pixel that was left out can be told from
        // one that was copied.
        for (int32_t x = 0; x < 3; ++x)
            dst.set_pixel(x, 0, 0x7777);
        dst.blit(0, 0, src, 0, 0, -1, -1, true);
        EXPECT_EQ(dst.pixel(0, 0), 0x7777u);
        EXPECT_EQ(dst.pixel(1, 0), 0x000103u);
        EXPECT_EQ(dst.pixel(2, 0), format == Rgb24 ? 0x010102u : 0x7777u);
    }
}

TEST(SurfaceBlit, KeyedCopyNeedsEqualFormats) {
    TestSurface src(Rgb565, 2, 2);
    // Setting a key is what makes the formats matter: without one, the same keyed call between
    // different formats converts.
    src.set_key(0);
    TestSurface dst(Rgb24, 2, 2);
    EXPECT_EQ(thrown_by([&] { dst.blit(0, 0, src, 0, 0, -1, -1, true); }),
              error("COPY: приёмник и получатель имеют разный тип", "SURF"));
    EXPECT_EQ(dst.locks(), 0);
}

TEST(SurfaceBlit, AnErrorWhileLockedUnlocksAndPassesOn) {
    ShownBoxes boxes;
    TestSurface src(Rgb24, 2, 2);
    src.refuse_locks();
    TestSurface dst(Rgb24, 2, 2);
    EXPECT_EQ(thrown_by([&] { dst.blit(0, 0, src, 0, 0, -1, -1, false); }),
              error("Некорректная работа с объектом памяти", "MEM"));
    // The error comes from locking the source. Whichever surface is locked first, the destination
    // must not stay locked.
    EXPECT_EQ(dst.locks(), 0);
    EXPECT_EQ(boxes.report(), std::vector<Box>{});
    // An error that another operation left in the collector does not fail a clean copy.
    error_collector().collect("Не удалось прочитать данные", "MEM");
    TestSurface good(Rgb24, 2, 2);
    EXPECT_EQ(thrown_by([&] { dst.blit(0, 0, good, 0, 0, -1, -1, false); }), testing::Thrown{});
    // The earlier error is not lost either: it is still reported, as the only box.
    EXPECT_EQ(boxes.report(), (std::vector<Box>{{"Ошибка (MEM)", "Не удалось прочитать данные"}}));
}

}  // namespace
}  // namespace tilomat
