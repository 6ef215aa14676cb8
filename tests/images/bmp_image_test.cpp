/*
 * Exercises BmpImage, which works on a BMP file in place inside a GlobalMemory block instead of on
 * a copy. A test either has create write the headers into an empty block, or fills the block with
 * a built file and attaches the image to it, by constructor or by attach. An attached image keeps
 * one lock on its memory until it is detached or destroyed, and a refused file must leave none.
 * The lock counts checked throughout hold it to that.
 */
#include "images/bmp_image.h"

#include <gtest/gtest.h>

#include <cstring>

#include "streams/global_memory.h"
#include "support/bmp_bytes.h"
#include "support/test_support.h"

namespace tilomat {
namespace {

using enum PixelFormat;
using testing::bmp_bytes;
using testing::BmpSpec;
using testing::error;
using testing::pattern_byte;
using testing::thrown_by;

uint32_t u32_at(const uint8_t* p) {
    // Bytes promote to int, so the top one is widened to uint32_t first: 0x80 << 24 would not fit
    // a signed int.
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24;
}

TEST(BmpImage, CreateLaysOutHeadersForTheRowsToFollow) {
    GlobalMemory file;
    file.alloc(0);
    {
        // The inner scope ends the image's life, so the lock count of 0 checked behind it shows
        // that the destructor released the memory.
        BmpImage bmp;
        bmp.create(file, Rgb24, 2, 2);
        EXPECT_EQ(file.size(), 70);  // 54 bytes of headers, two rows of 8 bytes
        EXPECT_EQ(bmp.size(), 16);
        // The image's rows start right behind the headers in the same block. The extra lock taken
        // here to get the address needs its own unlock.
        EXPECT_EQ(bmp.lock(), file.lock() + 54);
        file.unlock();
    }
    EXPECT_EQ(file.lock_count(), 0);
    const uint8_t* p = file.lock();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 2), "BM");
    EXPECT_EQ(u32_at(p + 2), 70u);
    EXPECT_EQ(u32_at(p + 10), 54u);
    EXPECT_EQ(u32_at(p + 14), 40u);
    EXPECT_EQ(u32_at(p + 22), 2u);  // positive height: rows bottom-up
    EXPECT_EQ(p[28], 24);
    file.unlock();

    GlobalMemory words;
    words.alloc(0);
    BmpImage bmp565;
    // Bit fields add three 4-byte masks behind the 14 + 40 header bytes, so pixels start at 66.
    // One row of 3 x 2 = 6 bytes is padded to 8, giving 74.
    bmp565.create(words, Rgb565, 3, 1);
    const uint8_t* q = words.lock();
    EXPECT_EQ(words.size(), 74);
    EXPECT_EQ(u32_at(q + 10), 66u);
    // Compression 3 marks bit fields; without it a reader would take 16-bit pixels as 5-5-5.
    EXPECT_EQ(u32_at(q + 30), 3u);
    EXPECT_EQ(u32_at(q + 54), 0xF800u);
    EXPECT_EQ(u32_at(q + 58), 0x07E0u);
    EXPECT_EQ(u32_at(q + 62), 0x001Fu);
    words.unlock();
}

TEST(BmpImage, ReadsTheFilesCommonToolsWrite) {
    struct Case {
        const char* name;
        BmpSpec spec;
        PixelFormat format;
    };
    const Case cases[] = {
        {"24-bit", {.width = 5, .height = 3}, Rgb24},
        {"24-bit, version 5 header", {.width = 3, .height = 4, .info_size = 124}, Rgb24},
        {"24-bit, compression field ignored", {.width = 3, .height = 3, .compression = 3}, Rgb24},
        {"16-bit without masks", {.width = 3, .height = 2, .bits = 16}, Rgb555},
        {"16-bit 5-5-5 with masks",
         {.width = 3,
          .height = 2,
          .bits = 16,
          .compression = 3,
          .masks = true,
          .red_mask = 0x7C00,
          .green_mask = 0x03E0,
          .blue_mask = 0x1F},
         Rgb555},
        {"16-bit 5-6-5 with masks",
         {.width = 7,
          .height = 2,
          .bits = 16,
          .compression = 3,
          .masks = true,
          .red_mask = 0xF800,
          .green_mask = 0x07E0,
          .blue_mask = 0x1F},
         Rgb565},
        {"16-bit 5-6-5, version 4 header",
         {.width = 4,
          .height = 4,
          .bits = 16,
          .compression = 3,
          .info_size = 108,
          .red_mask = 0xF800,
          .green_mask = 0x07E0,
          .blue_mask = 0x1F},
         Rgb565},
        {"pixels behind a gap", {.width = 2, .height = 2, .data_offset = 200}, Rgb24},
    };
    for (const Case& c : cases) {
        GlobalMemory file;
        testing::fill_memory(file, bmp_bytes(c.spec));
        BmpImage bmp(file);
        EXPECT_EQ(bmp.get_format(), c.format) << c.name;
        EXPECT_EQ(bmp.get_size(), (Size{c.spec.width, c.spec.height})) << c.name;
        // Counts the rows alone, so longer headers or a gap before the pixels must not change it.
        EXPECT_EQ(bmp.size(), image_size(c.format, c.spec.width, c.spec.height)) << c.name;
        // The top-left pixel is the last row's first byte: read through the Surface side.
        int32_t step = 0;
        // A null point means the top-left pixel.
        const uint8_t* top_left = bmp.lock_pixels(nullptr, step);
        EXPECT_EQ(top_left[0], pattern_byte(0, 0, 0)) << c.name;
        // For the 5 x 3 case this is (4, 2), a pixel of the row stored first. Checking both
        // corners catches a flipped row order or a wrong row step.
        const Point corner{c.spec.width - 1, c.spec.height - 1};
        const uint8_t* bottom_right = bmp.lock_pixels(&corner, step);
        EXPECT_EQ(bottom_right[1], pattern_byte(corner.x, corner.y, 1)) << c.name;
        // Two pixel locks without an unlock still leave just the image's own lock on the memory.
        EXPECT_EQ(file.lock_count(), 1) << c.name;
    }
}

TEST(BmpImage, RefusesMalformedFilesAndLetsGoOfThem) {
    const auto bad_file = error("Неверный формат", "IMG");
    // An unsupported bit depth reports a different source from every other refusal.
    const auto bad_bits = error("Неверный формат", "BMP");
    std::string one_pixel = bmp_bytes({.width = 1, .height = 1});
    // Rows of 120 bytes, 40 of them: dropping one byte leaves the headers intact and only the last
    // row short.
    std::string truncated_rows = bmp_bytes({.width = 40, .height = 40});
    truncated_rows.resize(truncated_rows.size() - 1);
    struct Case {
        const char* name;
        std::string bytes;
        testing::Thrown expected;
    };
    // Where the size or depth is odd, pixel_bytes sets the amount of pixel data directly. With 16
    // bytes the file has 54 + 16 = 70, past the 66-byte minimum, so the field under test causes
    // the refusal. The huge values probe overflow: 0xFFFFFFF0 + 16 wraps to 0 in 32 bits, and
    // INT32_MAX x 3 bytes does not fit them either.
    const Case cases[] = {
        {"valid 1x1 but shorter than 66 bytes", one_pixel, bad_file},
        {"truncated headers", bmp_bytes({}).substr(0, 30), bad_file},
        {"wrong signature", "BX" + bmp_bytes({}).substr(2), bad_file},
        {"two planes", bmp_bytes({.planes = 2}), bad_file},
        {"zero width", bmp_bytes({.width = 0, .pixel_bytes = 16}), bad_file},
        {"zero height", bmp_bytes({.height = 0, .pixel_bytes = 16}), bad_file},
        {"negative height (top-down rows)", bmp_bytes({.height = -2}), bad_file},
        {"negative width", bmp_bytes({.width = -2, .pixel_bytes = 16}), bad_file},
        {"8 bits", bmp_bytes({.bits = 8, .pixel_bytes = 16}), bad_bits},
        {"32 bits", bmp_bytes({.bits = 32}), bad_bits},
        {"1 bit", bmp_bytes({.width = 32, .height = 4, .bits = 1, .pixel_bytes = 16}), bad_bits},
        {"rows past the end of the file", truncated_rows, bad_file},
        {"huge size, few bytes", bmp_bytes({.width = 60000, .height = 60000, .pixel_bytes = 64}),
         bad_file},
        {"width whose row cannot exist",
         bmp_bytes({.width = INT32_MAX, .height = 1, .pixel_bytes = 64}), bad_file},
        {"data offset past the end", bmp_bytes({.data_offset = 0xFFFFFFF0, .pixel_bytes = 16}),
         bad_file},
        {"data offset inside the headers", bmp_bytes({.data_offset = 0}), bad_file},
    };
    for (const Case& c : cases) {
        GlobalMemory file;
        testing::fill_memory(file, c.bytes);
        // Built empty and attached afterwards, so the object outlives the exception and its state
        // can be checked.
        BmpImage bmp;
        EXPECT_EQ(thrown_by([&] { bmp.attach(file); }), c.expected) << c.name;
        EXPECT_FALSE(bmp.valid()) << c.name;
        EXPECT_EQ(file.lock_count(), 0) << c.name;
    }
}

TEST(BmpImage, IsAStillPictureAndNeedsASource) {
    BmpImage detached;
    EXPECT_EQ(thrown_by([&] { detached.lock(); }),
              error("Использование без инициализации", "BMPIMG"));
    GlobalMemory file;
    testing::fill_memory(file, bmp_bytes({.width = 3, .height = 3}));
    BmpImage bmp(file);
    // Choosing another frame is accepted but has no effect: the current one stays 0.
    bmp.SETNUM(3);
    EXPECT_EQ(bmp.current_frame(), 0);
    EXPECT_EQ(bmp.frame_count(), 1);
    EXPECT_EQ(bmp.frame_rate(), 0xF0000);
    EXPECT_EQ(thrown_by([&] { bmp.LOCK_MS(); }), error("LOCK_MS не поддерживается", "IMG"));
    // The attached image holds the memory locked, and locked memory cannot be resized, so this
    // must run before detach.
    EXPECT_EQ(thrown_by([&] { bmp.resize(1); }),
              error("Попытка изменить заблокированный объект", "MEM"));
    bmp.detach();
    EXPECT_EQ(file.lock_count(), 0);
}

}  // namespace
}  // namespace tilomat
