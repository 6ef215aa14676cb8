/*
 * Checks the arithmetic that pixel rows rest on: strides and image sizes, bitmap headers written
 * and read back as formats, single pixels converted between formats, and the cached screen format.
 * Most of the checks run from tables of inputs and expected values. An unknown format gives the
 * same error throughout, and sizes beyond 32 bits are reported as ENOMEM.
 */
#include "raster/pixel_format.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include "support/test_support.h"

namespace tilomat {
namespace {

using enum PixelFormat;
using testing::error;
using testing::system_code;
using testing::thrown_by;

const auto kBadFormat = error("Неверный формат", "BMP");
const auto kInvalid = static_cast<PixelFormat>(3);

TEST(PixelFormat, StridesAndSizes) {
    struct Case {
        PixelFormat format;
        int32_t width, height, stride, size;
    };
    // A stride is the row's bytes rounded up to a multiple of four: five 24-bit pixels take 15
    // bytes, so 16, and three rows take 48. A width of 0 is allowed and gives 0.
    const Case cases[] = {
        {Rgb24, 1, 1, 4, 4},  {Rgb24, 4, 2, 12, 24}, {Rgb24, 5, 3, 16, 48}, {Rgb565, 1, 1, 4, 4},
        {Rgb565, 2, 1, 4, 4}, {Rgb555, 3, 5, 8, 40}, {Rgb24, 0, 9, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stride(c.format, c.width), c.stride) << c.width;
        EXPECT_EQ(image_size(c.format, c.width, c.height), c.size) << c.width;
    }
    EXPECT_EQ(bytes_per_pixel(Rgb24), 3);
    EXPECT_EQ(bytes_per_pixel(Rgb555), 2);
    EXPECT_EQ(thrown_by([] { bytes_per_pixel(kInvalid); }), kBadFormat);
    EXPECT_EQ(thrown_by([] { stride(kInvalid, 1); }), kBadFormat);
}

TEST(PixelFormat, SizesThatDoNotFit32BitsAreRefusedAsFailedAllocations) {
    // The widest 24-bit row that fits; one pixel more does not.
    EXPECT_EQ(stride(Rgb24, 715827881), 2147483644);
    // 715827883 * 3 is 2147483649, over the 32-bit signed limit of 2147483647 even before
    // rounding.
    EXPECT_EQ(thrown_by([] { stride(Rgb24, 715827883); }), system_code(ENOMEM));
    // The product is 4800000000, which cut to 32 bits would be 505032704, a believable size. The
    // check therefore has to come before the value is narrowed.
    EXPECT_EQ(thrown_by([] { image_size(Rgb24, 40000, 40000); }), system_code(ENOMEM));
    // 131072 bytes a row times 16384 rows is 2147483648, one more than fits.
    EXPECT_EQ(thrown_by([] { image_size(Rgb565, 65536, 16384); }), system_code(ENOMEM));
    // Negative sizes are refused with the same error as sizes that are too large.
    EXPECT_EQ(thrown_by([] { image_size(Rgb24, -1, 1); }), system_code(ENOMEM));
    EXPECT_EQ(thrown_by([] { image_size(Rgb24, 1, -1); }), system_code(ENOMEM));
}

TEST(DibHeader, FilledForEachFormat) {
    DibHeader h{};
    // A marker that shows whether the masks get written: for Rgb24 they must be left as they were.
    h.red_mask = h.green_mask = h.blue_mask = 0xDEADBEEF;
    EXPECT_FALSE(fill_dib_header(h, Rgb24, 7, 100));
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 7);
    EXPECT_EQ(h.biHeight, 100);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biCompression, 0u);
    EXPECT_EQ(h.green_mask, 0xDEADBEEF);

    // The result is true for Rgb565, the format that needs its channel masks written after the
    // header and compression 3 to announce them.
    EXPECT_TRUE(fill_dib_header(h, Rgb565, 7, 100));
    EXPECT_EQ(h.biBitCount, 16);
    EXPECT_EQ(h.biCompression, 3u);
    EXPECT_EQ(h.red_mask, 0xF800u);
    EXPECT_EQ(h.green_mask, 0x07E0u);
    EXPECT_EQ(h.blue_mask, 0x001Fu);

    // The same header is filled again, so compression has to go back from 3 to 0.
    EXPECT_FALSE(fill_dib_header(h, Rgb555, 7, 100));
    EXPECT_EQ(h.biBitCount, 16);
    EXPECT_EQ(h.biCompression, 0u);

    // The size and the compression code given here land in the header as they are, in place of the
    // plain format's own values.
    fill_dib_header_ex(h, Rgb24, 100, 100, 1000000, 0x64697663);
    EXPECT_EQ(h.biSizeImage, 1000000u);
    EXPECT_EQ(h.biCompression, 0x64697663u);
    EXPECT_EQ(thrown_by([&] { fill_dib_header(h, kInvalid, 1, 1); }), kBadFormat);
}

TEST(DibHeader, FormatOfHeader) {
    struct Case {
        uint16_t bits;
        uint32_t compression, green_mask;
        PixelFormat expected;
    };
    // A depth of 24 decides by itself, whatever the other fields hold. At 16 bits the green mask
    // counts only with compression 3; without it the format is Rgb555 even if the mask says
    // 0x07E0.
    const Case cases[] = {
        {24, 0, 0, Rgb24},       {24, 3, 0x07E0, Rgb24},  {16, 0, 0, Rgb555},
        {16, 3, 0x03E0, Rgb555}, {16, 3, 0x07E0, Rgb565}, {16, 0, 0x07E0, Rgb555},
    };
    for (const Case& c : cases) {
        DibHeader h{};
        h.biBitCount = c.bits;
        h.biCompression = c.compression;
        h.green_mask = c.green_mask;
        EXPECT_EQ(format_of_dib_header(h), c.expected) << c.bits << " " << c.compression;
    }
    for (uint16_t bits : std::initializer_list<uint16_t>{1, 4, 8, 32}) {
        DibHeader h{};
        h.biBitCount = bits;
        EXPECT_EQ(thrown_by([&] { format_of_dib_header(h); }), kBadFormat) << bits;
    }
}

TEST(ConvertPixel, Table) {
    struct Case {
        uint32_t value;
        PixelFormat to, from;
        uint32_t expected;
    };
    // The target format comes before the source. Narrowing drops low bits and widening fills them
    // with zeros, so 0xFF8040 becomes 0xFC08 and returns as 0xF88040. From 555 to 565 full green
    // 0x1F becomes 0x3E, hence 0xFFDF. With equal formats the value comes back unchanged and the
    // format is not checked, as the case with 77 shows.
    const Case cases[] = {
        {0x00FF8040, Rgb565, Rgb24, 0xFC08}, {0xFC08, Rgb24, Rgb565, 0x00F88040},
        {0xFFFF, Rgb24, Rgb565, 0x00F8FCF8}, {0x7FFF, Rgb24, Rgb555, 0x00F8F8F8},
        {0x00FF8040, Rgb555, Rgb24, 0x7E08}, {0x7FFF, Rgb565, Rgb555, 0xFFDF},
        {0xFFFF, Rgb555, Rgb565, 0x7FFF},    {0x123456, Rgb24, Rgb24, 0x123456},
        {77, kInvalid, kInvalid, 77},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(convert_pixel(c.value, c.to, c.from), c.expected) << std::hex << c.value;
    }
    // Once the formats differ, an unknown one is refused on either side.
    EXPECT_EQ(thrown_by([] { convert_pixel(1, kInvalid, Rgb24); }), kBadFormat);
    EXPECT_EQ(thrown_by([] { convert_pixel(1, Rgb24, kInvalid); }), kBadFormat);
}

// The display format is cached for the process, so each case runs in a child process.
PixelFormat probe_565() {
    return Rgb565;
}
PixelFormat probe_555() {
    return Rgb555;
}
PixelFormat probe_failing() {
    throw_error("Неверный формат", "BMP");
}

// The child's exit code carries the result: 0 if the format was as expected. A second probe set
// after the first call must not change the answer.
TEST(ScreenFormatDeathTest, ProbedOnceAndCached) {
    EXPECT_EXIT(
        {
            set_screen_format_probe(probe_565);
            const bool first = screen_format() == Rgb565;
            set_screen_format_probe(probe_555);
            std::exit(first && screen_format() == Rgb565 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // A probe that throws does not let its exception out; the format falls back to Rgb24.
    EXPECT_EXIT(
        {
            set_screen_format_probe(probe_failing);
            std::exit(screen_format() == Rgb24 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // With no probe set the answer is Rgb24 too. This relies on the earlier probes having been set
    // in child processes, not in this one.
    EXPECT_EXIT(std::exit(screen_format() == Rgb24 ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tilomat
