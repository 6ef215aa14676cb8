/*
 * Tests the stretching calls of Surface. Most tests stretch a single row of numbered pixels, so
 * each destination value tells which source column it came from. They cover the choice of columns,
 * clipping on either side, the plain copy when the extents are equal, and the refusal of formats.
 * The raw_ calls are given rectangles that fit; stretch is also given ones that stick out or use
 * -1 for an extent.
 */
#include <gtest/gtest.h>

#include "support/test_support.h"
#include "test_surface.h"

namespace tilomat {
namespace {

using enum PixelFormat;
using testing::error;
using testing::TestSurface;
using testing::thrown_by;

// A one-row source whose pixel values are their column numbers.
TestSurface numbered_row(PixelFormat format, int32_t width) {
    TestSurface s(format, width, 1);
    // Numbering starts at 1, so that 0 is left to mean a destination pixel that was not written.
    for (int32_t x = 0; x < width; ++x)
        s.set_pixel(x, 0, static_cast<uint32_t>(x + 1));
    return s;
}

std::vector<uint32_t> row_of(const TestSurface& s, int32_t y = 0) {
    std::vector<uint32_t> values;
    for (int32_t x = 0; x < s.get_size().width; ++x)
        values.push_back(s.pixel(x, y));
    return values;
}

TEST(SurfaceStretch, NearestNeighbourColumns) {
    struct Case {
        int32_t sw, dw;
        std::vector<uint32_t> columns;  // source column + 1 per destination column
    };
    // The source column is i * sw / dw rounded down: for 2 into 5 that is 0, 0, 0, 1, 1, stored as
    // 1, 1, 1, 2, 2.
    const Case cases[] = {{3, 2, {1, 2}}, {2, 5, {1, 1, 1, 2, 2}}, {4, 4, {1, 2, 3, 4}}};
    for (const Case& c : cases) {
        TestSurface src = numbered_row(Rgb24, c.sw);
        TestSurface dst(Rgb24, c.dw, 1);
        dst.raw_stretch(0, 0, c.dw, 1, src, 0, 0, c.sw, 1);
        EXPECT_EQ(row_of(dst), c.columns) << c.sw << " -> " << c.dw;
    }
}

TEST(SurfaceStretch, NearestNeighbourTakesTheFloorOrOneLess) {
    for (int32_t sw : {1, 7, 64, 100}) {
        for (int32_t dw : {1, 3, 50, 99, 640}) {
            TestSurface src = numbered_row(Rgb565, sw);
            TestSurface dst(Rgb565, dw, 1);
            dst.raw_stretch(0, 0, dw, 1, src, 0, 0, sw, 1);
            for (int32_t i = 0; i < dw; ++i) {
                const auto column = static_cast<int64_t>(dst.pixel(i, 0)) - 1;
                // One column less than the floor is accepted too, as a step that was rounded down
                // can fall just short of a whole column. For 100 into 50, destination 25 may show
                // column 50 or 49.
                const int64_t floor = int64_t{i} * sw / dw;
                EXPECT_TRUE(column == floor || column == floor - 1) << sw << "->" << dw << " " << i;
            }
            EXPECT_TRUE(dst.guard_intact());
        }
    }
}

TEST(SurfaceStretch, ClippedDestinationShowsTheMatchingPartOfTheSource) {
    // A 100-wide source scaled to 50 wide, placed 25 columns left of a 50-wide surface:
    // source columns 50 to 99 land in destination columns 0 to 24.
    TestSurface src = numbered_row(Rgb24, 100);
    TestSurface dst(Rgb24, 50, 1);
    dst.stretch(-25, 0, 50, 1, src, 0, 0, -1, -1, false);
    // Destination column i is column i + 25 of the scaled picture and so source column 50 + 2i,
    // which holds 51 + 2i. Column 24 thus shows the value 99.
    for (int32_t i = 0; i < 25; ++i)
        EXPECT_EQ(dst.pixel(i, 0), static_cast<uint32_t>(51 + 2 * i));
    for (int32_t i = 25; i < 50; ++i)
        EXPECT_EQ(dst.pixel(i, 0), 0u);
}

TEST(SurfaceStretch, RectanglesCutOnBothSidesStayInStep) {
    // The source rectangle starts 5 columns left of a 10-wide source and the scaled result runs
    // past the destination: 10 destination columns per source column, columns 50-59 visible.
    TestSurface src = numbered_row(Rgb24, 10);
    TestSurface dst(Rgb24, 60, 1);
    dst.stretch(0, 0, 100, 1, src, -5, 0, 10, 1, false);
    // Scaled columns 0 to 49 belong to source columns -5 to -1, which do not exist, so they stay
    // unwritten. Unlike blit, stretch does not move the rest to the destination origin, as that
    // would break the scale.
    for (int32_t i = 0; i < 50; ++i)
        EXPECT_EQ(dst.pixel(i, 0), 0u) << i;
    for (int32_t i = 50; i < 60; ++i)
        EXPECT_EQ(dst.pixel(i, 0), 1u) << i;
    EXPECT_TRUE(dst.guard_intact());

    TestSurface wide(Rgb24, 60, 1);
    // The smooth variant must cut the rectangles the same way; only source column 0 is visible in
    // columns 50 to 59.
    wide.stretch(0, 0, 100, 1, src, -5, 0, 10, 1, true);
    for (int32_t i = 50; i < 60; ++i)
        EXPECT_EQ(wide.pixel(i, 0), 1u) << i;
}

TEST(SurfaceStretch, EqualClippedExtentsCopyAndConvert) {
    TestSurface src(Rgb555, 4, 3);
    src.fill_with_coordinates();
    TestSurface dst(Rgb24, 4, 3);
    // Different formats are accepted here because the extents are equal; the 4x4 into 2x2 calls in
    // FormatsAreCheckedBeforeLocking are refused.
    dst.stretch(0, 0, -1, -1, src, 0, 0, -1, -1, false);
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(convert_pixel(dst.pixel(x, y), Rgb555, Rgb24), src.pixel(x, y));
        }
    }
}

// A surface of a format outside the three, which must be refused before it is locked.
struct OddFormatSurface : Surface {
    Size get_size() const override { return {1, 1}; }
    PixelFormat get_format() const override { return static_cast<PixelFormat>(7); }
    uint8_t* lock_pixels(const Point*, int32_t&) override {
        // Records the failure before throwing, so a lock is reported even if the caller handles
        // the error. throw_error does not come back, so no pointer has to be returned.
        ADD_FAILURE() << "locked";
        throw_error("locked", "TEST");
    }
    void unlock_pixels(const Rect&) override {}
};

TEST(SurfaceStretch, FormatsAreCheckedBeforeLocking) {
    TestSurface src(Rgb565, 4, 4);
    TestSurface dst(Rgb24, 2, 2);
    const auto differ = error("COPY: приёмник и получатель имеют разный тип", "SURF");
    EXPECT_EQ(thrown_by([&] { dst.stretch(0, 0, -1, -1, src, 0, 0, -1, -1, false); }), differ);
    EXPECT_EQ(thrown_by([&] { dst.stretch(0, 0, -1, -1, src, 0, 0, -1, -1, true); }), differ);
    // Both sides have the odd format, so the check for differing formats passes and the one for
    // unsupported formats is reached.
    OddFormatSurface odd, odd_dst;
    EXPECT_EQ(thrown_by([&] { odd_dst.raw_stretch(0, 0, 1, 1, odd, 0, 0, 1, 1); }),
              error("COPY: неподдерживаемый тип изображения", "SURF"));
    EXPECT_EQ(thrown_by([&] { odd_dst.raw_stretch_smooth(0, 0, 1, 1, odd, 0, 0, 1, 1); }),
              error("COPY: неподдерживаемый тип изображения", "SURF"));
    EXPECT_EQ(src.locks() + dst.locks(), 0);
}

}  // namespace
}  // namespace tilomat
