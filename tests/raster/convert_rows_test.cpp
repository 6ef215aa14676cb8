/*
 * Checks convert_rows between 24-bit, 5-6-5 and 5-5-5 pixels against bytes worked out by hand. The
 * format tests build 16-bit input with words() and pass it through convert(), which handles a
 * single row; the last test calls convert_rows directly to cover row steps and padding.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "raster/surface.h"

namespace tilomat {
namespace {

using enum PixelFormat;

std::vector<uint8_t> convert(PixelFormat to, PixelFormat from, const std::vector<uint8_t>& src,
                             int32_t count) {
    // The 0xEE fill makes a byte the conversion leaves unwritten show up in the comparison.
    std::vector<uint8_t> out(static_cast<size_t>(bytes_per_pixel(to) * count), 0xEE);
    // With one row the steps are never needed, so both are 0; src must hold count whole pixels.
    convert_rows(to, out.data(), 0, from, src.data(), 0, count, 1);
    return out;
}

std::vector<uint8_t> words(std::initializer_list<uint16_t> values) {
    std::vector<uint8_t> bytes;
    for (uint16_t w : values) {
        // Low byte first, so 0xF800 is stored as 00 F8.
        bytes.push_back(static_cast<uint8_t>(w));
        bytes.push_back(static_cast<uint8_t>(w >> 8));
    }
    return bytes;
}

TEST(ConvertRows, Widening) {
    // 24-bit pixels are stored blue, green, red, so the red word 0xF800 gives 0, 0, 0xFF.
    EXPECT_EQ(convert(Rgb24, Rgb565, words({0xFFFF, 0x0000, 0xF800, 0x0020}), 4),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0xFF, 0, 0x04, 0}));
    // Green 0b001000: (g << 2) | (g >> 3) = 0x21, not (g << 2) | (g >> 4).
    EXPECT_EQ(convert(Rgb24, Rgb565, words({0x0100}), 1), (std::vector<uint8_t>{0, 0x21, 0}));
    // Green 0b100000: its top bit lands in bit 2 as well, so 5-6-5 green 32 reads back as 33.
    EXPECT_EQ(convert(Rgb24, Rgb565, words({0x0400}), 1), (std::vector<uint8_t>{0, 0x84, 0}));
    EXPECT_EQ(convert(Rgb24, Rgb555, words({0x7FFF, 0x7C00, 0x0001}), 3),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 0x08, 0, 0}));
}

TEST(ConvertRows, NarrowingAndBetween16BitFormats) {
    // Blue 0x40 >> 3 = 8, green 0x80 >> 2 = 32, red 0xFF >> 3 = 31: 31 << 11 | 32 << 5 | 8 =
    // 0xFC08.
    EXPECT_EQ(convert(Rgb565, Rgb24, {0x40, 0x80, 0xFF}, 1), words({0xFC08}));
    EXPECT_EQ(convert(Rgb555, Rgb24, {0x40, 0x80, 0xFF}, 1), words({0x7E08}));
    // Green gains a low bit copied from its top bit: 16 becomes 33 (0x0420), but 15 becomes 30
    // (0x03C0).
    EXPECT_EQ(convert(Rgb565, Rgb555, words({0x7FFF, 0x0200, 0x01E0}), 3),
              words({0xFFFF, 0x0420, 0x03C0}));
    EXPECT_EQ(convert(Rgb555, Rgb565, words({0xFFFF, 0x0420}), 2), words({0x7FFF, 0x0200}));
}

// 5-5-5 words survive widening to 24 bits or to 5-6-5 and narrowing back.
TEST(ConvertRows, Every555WordSurvivesARoundTrip) {
    std::vector<uint8_t> all;
    // Bit 15 stays clear: 5-5-5 has no channel there, so it could not survive the trip.
    for (uint32_t w = 0; w < 32768; ++w) {
        all.push_back(static_cast<uint8_t>(w));
        all.push_back(static_cast<uint8_t>(w >> 8));
    }
    EXPECT_EQ(convert(Rgb555, Rgb24, convert(Rgb24, Rgb555, all, 32768), 32768), all);
    EXPECT_EQ(convert(Rgb555, Rgb565, convert(Rgb565, Rgb555, all, 32768), 32768), all);
}

TEST(ConvertRows, RowStepsAndNoWritePastTheRow) {
    // Two rows of two pixels with 8-byte strides, walked bottom-up with negative steps.
    std::array<uint8_t, 24> dst{};
    dst.fill(0xEE);
    const std::vector<uint8_t> src = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    // Both sides start at their second row, offset 8, and step back to offset 0, so the rows keep
    // their places. Bytes 6 and 7 of each row and the last eight must stay 0xEE.
    convert_rows(Rgb24, dst.data() + 8, -8, Rgb24, src.data() + 8, -8, 2, 2);
    const std::array<uint8_t, 24> expected = {1,    2,    3,    4,    5,    6,    0xEE, 0xEE,
                                              7,    8,    9,    10,   11,   12,   0xEE, 0xEE,
                                              0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(dst, expected);
}

}  // namespace
}  // namespace tilomat
