/*
 * Checks the surface that keeps its pixels in its own memory: the layout of its rows, its
 * behaviour as a picture of a single frame, and its state after being freed or reshaped. A
 * recurring rule is that size and pixels are separate, so a surface can report a size while
 * valid() is false and locking or blitting from it throws.
 */
#include "raster/memory_surface.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "support/test_support.h"

namespace tilomat {
namespace {

using enum PixelFormat;
using testing::error;
using testing::system_code;
using testing::thrown_by;

// Rows are padded to four bytes: three 24-bit pixels take 9 bytes, stored as 12, and three 16-bit
// ones take 6, stored as 8.
TEST(MemorySurface, HoldsImageSizeBytesInBottomUpRows) {
    MemorySurface rgb(Rgb24, 3, 2);
    EXPECT_EQ(rgb.size(), 24);
    EXPECT_EQ(rgb.get_size(), (Size{3, 2}));
    MemorySurface words(Rgb565, 3, 2);
    EXPECT_EQ(words.size(), 16);

    // The top row is the last one in memory; row steps go towards the start.
    uint8_t* base = rgb.lock();
    int32_t step = 0;
    EXPECT_EQ(rgb.lock_pixels(nullptr, step), base + 12);
    EXPECT_EQ(step, -12);
    // The bottom row starts at the base, so x = 2 is 2 * 3 = 6 bytes in.
    const Point bottom_right{2, 1};
    EXPECT_EQ(rgb.lock_pixels(&bottom_right, step), base + 6);
}

TEST(MemorySurface, IsAStillPicture) {
    MemorySurface s(Rgb24, 2, 2);
    s.SETNUM(5);
    EXPECT_EQ(s.current_frame(), 0);
    EXPECT_EQ(s.frame_count(), 1);
    EXPECT_TRUE(s.is_key_frame());
    EXPECT_EQ(s.frame_rate(), 0xF0000);
    EXPECT_EQ(s.transparency(), 0);
    EXPECT_FALSE(s.has_key_color());
    EXPECT_EQ(thrown_by([&] { s.LOCK_MS(); }), error("LOCK_MS не поддерживается", "IMG"));
    EXPECT_EQ(thrown_by([&] { s.resize(4); }),
              error("Попытка изменить заблокированный объект", "MEM"));
}

TEST(MemorySurface, FreedOrEmptyKeepsItsSizeButHasNoPixels) {
    const auto no_memory = error("Некорректная работа с объектом памяти", "MEM");
    MemorySurface empty;
    EXPECT_FALSE(empty.valid());
    EXPECT_EQ(thrown_by([&] { empty.lock(); }), no_memory);

    MemorySurface s(Rgb24, 4, 4);
    s.free();
    EXPECT_EQ(s.get_size(), (Size{4, 4}));
    EXPECT_FALSE(s.valid());
    MemorySurface other(Rgb24, 4, 4);
    // The target has pixels; the freed source is what makes the blit throw.
    EXPECT_EQ(thrown_by([&] { other.blit(0, 0, s, 0, 0, -1, -1, false); }), no_memory);
}

TEST(MemorySurface, ReshapeReplacesThePixelsAndRefusesBadShapes) {
    MemorySurface s(Rgb24, 2, 2);
    s.reshape(Rgb555, 5, 3);
    EXPECT_EQ(s.get_format(), Rgb555);
    EXPECT_EQ(s.size(), 36);
    // A refused format still costs the old pixels: the surface is invalid afterwards.
    EXPECT_EQ(thrown_by([&] { s.reshape(static_cast<PixelFormat>(3), 1, 1); }),
              error("Неверный формат", "BMP"));
    EXPECT_FALSE(s.valid());
    // 300000 bytes a row times 100000 rows do not fit 32 bits. The new size is kept all the same.
    EXPECT_EQ(thrown_by([&] { s.reshape(Rgb24, 100000, 100000); }), system_code(ENOMEM));
    EXPECT_FALSE(s.valid());
    EXPECT_EQ(s.get_size(), (Size{100000, 100000}));
}

TEST(MemorySurface, KeyedBlitFromAMemorySurfaceCopiesEverything) {
    MemorySurface src(Rgb24, 2, 1);
    uint8_t* p = src.lock();
    for (int i = 0; i < 8; ++i)
        p[i] = 0;  // black, the usual key colour
    MemorySurface dst(Rgb24, 2, 1);
    uint8_t* q = dst.lock();
    for (int i = 0; i < 8; ++i)
        q[i] = 0x55;
    // The last argument asks for a keyed blit, but a MemorySurface has no key colour, so black
    // pixels overwrite the 0x55 too.
    dst.blit(0, 0, src, 0, 0, -1, -1, true);
    // Two pixels take six bytes; the other two of the row are padding and are not compared.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(q[i], 0);
}

}  // namespace
}  // namespace tilomat
