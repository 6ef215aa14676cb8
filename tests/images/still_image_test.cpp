#include "images/still_image.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <gtest/gtest.h>

#include <cstdlib>

#include "foundation/deflate_library.h"
#include "support/picture_files.h"
#include "support/test_support.h"

namespace tilomat {
namespace {

using testing::error;
using testing::picture_file;
using testing::PictureSpec;
using testing::pixels_of;
using testing::thrown_by;

std::unique_ptr<StillImage> decoded(const std::string& file) {
    GlobalMemory memory;
    testing::fill_memory(memory, file);
    return std::make_unique<StillImage>(memory);
}

std::vector<uint32_t> decoded_pixels(const std::string& file) {
    return pixels_of(*decoded(file));
}

// A 3 x 2 picture of six colours, top row first.
const std::vector<uint32_t> kSixColours = {0xFF0000, 0x00FF00, 0x0000FF,
                                           0x102030, 0xF0E0D0, 0x7F8081};

PictureSpec rgb_picture(const std::vector<uint32_t>& colours, int32_t width) {
    PictureSpec p{AV_PIX_FMT_RGB24, width, static_cast<int32_t>(colours.size()) / width, {}, {}};
    for (uint32_t c : colours) {
        p.rows.insert(p.rows.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                     static_cast<uint8_t>(c)});
    }
    return p;
}

TEST(StillImage, LosslessFormatsDecodeExactlyAsOneRgb24Frame) {
    const std::pair<const char*, const char*> encoders[] = {
        {"png", ""},
        {"tiff", ""},
        {"targa", ""},
        {"ppm", ""},
        {"pam", ""},
        {"gif", ""},
        {"libwebp", "lossless=1"},
    };
    for (const auto& [encoder, options] : encoders) {
        PictureSpec picture = rgb_picture(kSixColours, 3);
        if (std::string(encoder) == "gif") {  // a palette picture: GIF has no other kind
            picture.format = AV_PIX_FMT_PAL8;
            picture.rows = {0, 1, 2, 3, 4, 5};
            for (uint32_t c : kSixColours)
                picture.palette.push_back(0xFF000000 | c);
            picture.palette.resize(256);
        }
        const auto image = decoded(picture_file(encoder, picture, options));
        EXPECT_EQ(image->get_size(), (Size{3, 2})) << encoder;
        EXPECT_EQ(image->get_format(), PixelFormat::Rgb24) << encoder;
        EXPECT_EQ(image->frame_count(), 1) << encoder;
        EXPECT_EQ(pixels_of(*image), kSixColours) << encoder;
    }
}

// Each case is a 4-pixel PNG row in some format, and what other viewers show of it: grey and
// palettes as colour, 16-bit channels rounded to the nearest 8-bit value (0x00FF is 1, not 0,
// and 0x8100 is 128, not 129), transparency over white.
struct ConversionCase {
    const char* what;
    AVPixelFormat format;
    std::vector<uint8_t> row;
    std::vector<uint32_t> palette;
    std::vector<uint32_t> shown;
};

TEST(StillImage, ConvertsGreyPaletteDeepAndTransparentPicturesLikeOtherViewers) {
    const ConversionCase cases[] = {
        {"grey", AV_PIX_FMT_GRAY8, {0, 1, 200, 255}, {}, {0x000000, 0x010101, 0xC8C8C8, 0xFFFFFF}},
        {"1-bit", AV_PIX_FMT_MONOBLACK, {0xA0}, {}, {0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000}},
        {"palette",
         AV_PIX_FMT_PAL8,
         {2, 0, 1, 2},
         {0xFF102030, 0xFFA0B0C0, 0xFFFF0000},
         {0xFF0000, 0x102030, 0xA0B0C0, 0xFF0000}},
        {"16-bit grey",
         AV_PIX_FMT_GRAY16BE,
         {0x00, 0xFF, 0x81, 0x00, 0x00, 0x80, 0xFF, 0xFF},
         {},
         {0x010101, 0x808080, 0x000000, 0xFFFFFF}},
        {"16-bit colour",
         AV_PIX_FMT_RGB48BE,
         {0x00, 0xFF, 0x81, 0x00, 0x7F, 0x7F, 0xFF, 0xFF, 0x00, 0x80, 0x12, 0x34,
          0,    0,    0,    0,    0,    0,    0x7F, 0xFF, 0xFF, 0x80, 0xFF, 0x81},
         {},
         {0x01807F, 0xFF0012, 0x000000, 0x7FFFFF}},
        {"alpha",
         AV_PIX_FMT_RGBA,
         {255, 0, 0, 0, 0, 0, 0, 128, 10, 20, 30, 255, 200, 100, 0, 51},
         {},
         {0xFFFFFF, 0x7F7F7F, 0x0A141E, 0xF4E0CC}},
        {"grey and alpha",
         AV_PIX_FMT_YA8,
         {0, 0, 100, 255, 0, 255, 50, 128},
         {},
         {0xFFFFFF, 0x646464, 0x000000, 0x989898}},
        {"16-bit alpha",
         AV_PIX_FMT_RGBA64BE,
         {0,    0,    0,    0,    0,    0,    0x80, 0x00, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0,
          0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0xFF, 0,    0,    0, 0, 0, 0, 0, 0},
         {},
         {0x7F7F7F, 0xFFFFFF, 0x12569A, 0xFFFFFF}},
        {"transparent palette entry",
         AV_PIX_FMT_PAL8,
         {0, 1, 0, 1},
         {0x00123456, 0xFF654321},
         {0xFFFFFF, 0x654321, 0xFFFFFF, 0x654321}},
    };
    for (const ConversionCase& c : cases) {
        const PictureSpec picture{c.format, 4, 1, c.row, c.palette};
        EXPECT_EQ(decoded_pixels(picture_file("png", picture)), c.shown) << c.what;
    }
}

// The scaler's vector code works in blocks of pixels; odd sizes must not make it write outside
// the picture.
TEST(StillImage, JpegPhotosOfAnySizeDecode) {
    const Size sizes[] = {{1, 1}, {17, 3}, {40, 30}, {41, 31}, {3, 40}};
    for (const Size size : sizes) {
        const std::vector<uint32_t> grey(static_cast<size_t>(size.width * size.height), 0x808080);
        const auto image = decoded(picture_file("mjpeg", rgb_picture(grey, size.width)));
        EXPECT_EQ(image->get_size(), size);
        for (uint32_t pixel : pixels_of(*image))
            ASSERT_NEAR(pixel >> 8 & 0xFF, 0x80, 2) << size.width << "x" << size.height;
    }
}

// A 48 x 32 JPEG of six 16 x 16 blocks A B C over D E F (one block per coded unit, so that no
// colour bleeds into the next block), with each EXIF orientation: the picture comes out upright,
// 32 x 48 for the orientations that turn it.
TEST(StillImage, HonoursTheExifOrientationOfJpegFiles) {
    std::vector<uint32_t> big;
    for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 0; x < 48; ++x)
            big.push_back(kSixColours[static_cast<size_t>(y / 16 * 3 + x / 16)]);
    }
    const std::string jpeg = picture_file("mjpeg", rgb_picture(big, 48), "qmin=1:qmax=1");
    const char* const blocks[9] = {"",         "ABC DEF",  "CBA FED",  "FED CBA", "DEF ABC",
                                   "AD BE CF", "DA EB FC", "FC EB DA", "CF BE AD"};
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const auto image = decoded(testing::with_exif_orientation(jpeg, orientation));
        const std::string expected = blocks[orientation];
        const int32_t columns = static_cast<int32_t>(expected.find(' '));
        ASSERT_EQ(image->get_size(), (Size{16 * columns, 96 / columns})) << orientation;
        const std::vector<uint32_t> shown = pixels_of(*image);
        for (int32_t i = 0; i < 6; ++i) {
            const int32_t x = i % columns * 16 + 8, y = i / columns * 16 + 8;
            const uint32_t want = kSixColours[static_cast<size_t>(
                expected[static_cast<size_t>(i + i / columns)] - 'A')];
            const uint32_t got = shown[static_cast<size_t>(y * 16 * columns + x)];
            for (int shift = 0; shift < 24; shift += 8) {
                EXPECT_NEAR(got >> shift & 0xFF, want >> shift & 0xFF, 12)
                    << "orientation " << orientation << " block " << i;
            }
        }
    }
}

// A JPEG asked to cover a smaller size is decoded at the smallest of 1/2, 1/4 and 1/8 that
// still covers it (libjpeg rounds each side up), measured upright; none covers it, full size.
TEST(StillImage, DecodesJpegFilesAtTheSmallestScaleThatCoversTheSizeAskedFor) {
    const std::vector<uint32_t> grey(65 * 49, 0x808080);
    const std::string jpeg = picture_file("mjpeg", rgb_picture(grey, 65));
    const struct {
        Size at_least;
        int orientation;
        Size decoded;
    } cases[] = {
        {{}, 1, {65, 49}},       {{9, 7}, 1, {9, 7}},    {{10, 7}, 1, {17, 13}},
        {{17, 13}, 1, {17, 13}}, {{18, 1}, 1, {33, 25}}, {{1, 26}, 1, {65, 49}},
        {{66, 1}, 1, {65, 49}},  {{7, 9}, 6, {7, 9}},    {{9, 7}, 6, {13, 17}},
    };
    for (const auto& c : cases) {
        GlobalMemory memory;
        testing::fill_memory(memory, testing::with_exif_orientation(jpeg, c.orientation));
        const StillImage image(memory, StillImage::kMostPixels, c.at_least);
        EXPECT_EQ(image.get_size(), c.decoded)
            << c.at_least.width << " x " << c.at_least.height << ", orientation " << c.orientation;
        for (uint32_t pixel : pixels_of(const_cast<StillImage&>(image)))
            ASSERT_NEAR(pixel >> 8 & 0xFF, 0x80, 2);
    }
}

void store_be32(std::string& bytes, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

// The width and height fields of a PNG's header chunk, with the chunk's checksum to match.
std::string with_png_size(std::string png, uint32_t width, uint32_t height) {
    store_be32(png, 16, width);
    store_be32(png, 20, height);
    store_be32(png, 29, ld::libdeflate_crc32(0, png.data() + 12, 17));
    return png;
}

// One wrong bit in a chunk's checksum, or in its data, makes the file damaged.
TEST(StillImage, RefusesPngFilesWhoseChecksumsDoNotMatch) {
    const std::string png = picture_file("png", rgb_picture(kSixColours, 3));
    const size_t idat = png.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    const size_t idat_end = idat + 4 + (uint8_t(png[idat - 2]) << 8 | uint8_t(png[idat - 1]));
    const std::pair<const char*, size_t> flips[] = {
        {"header checksum", 29}, {"header data", 19}, {"data checksum", idat_end + 3}};
    for (const auto& [what, at] : flips) {
        std::string damaged = png;
        damaged[at] = static_cast<char>(damaged[at] ^ 1);
        EXPECT_EQ(thrown_by([&] { decoded(damaged); }), error("Неверный формат", "IMG")) << what;
    }
    EXPECT_EQ(decoded_pixels(with_png_size(png, 3, 2)), kSixColours);
}

TEST(StillImage, RefusesBrokenFilesAsBadFormat) {
    const std::string png = picture_file("png", rgb_picture(kSixColours, 3));
    const std::string files[] = {
        png.substr(0, 40),
        "\xFF\xD8\xFF" + std::string(100, '\0'),
        "P6\n-3 2\n255\n",
    };
    for (const std::string& file : files) {
        ASSERT_TRUE(is_still_picture(reinterpret_cast<const uint8_t*>(file.data()),
                                     static_cast<int32_t>(file.size())));
        EXPECT_EQ(thrown_by([&] { decoded(file); }), error("Неверный формат", "IMG"));
    }
}

// A little-endian TIFF of a directory holding only the width (of the type given, SHORT 3 or
// LONG 4) and the height (LONG).
std::string tiff_of_size(uint32_t width, uint16_t width_type, uint32_t height) {
    std::string tiff("II*\0\x08\0\0\0\x02\0", 10);
    const auto put = [&](uint32_t value, size_t bytes) {
        for (size_t i = 0; i < bytes; ++i)
            tiff += static_cast<char>(value >> (8 * i));
    };
    for (const auto& [tag, type, value] :
         {std::tuple{256u, uint32_t{width_type}, width}, std::tuple{257u, 4u, height}}) {
        put(tag, 2);
        put(type, 2);
        put(1, 4);
        put(value, 4);
    }
    put(0, 4);  // no next directory
    return tiff;
}

// The number of pixels a header claims is checked before any decoder takes buffers for them; a
// picture beyond the limit is too large, not damaged, and says so as the tile's limits do: beyond
// what 24-bit rows in memory can address, or beyond the memory the limit keeps for a picture.
TEST(StillImage, RefusesPicturesOfTooManyPixelsAsTooLarge) {
    const testing::Thrown over_2_gb =
        error("Слишком большая плитка: изображение больше 2 ГБ", "TILE");
    const testing::Thrown no_memory =
        error("Недостаточно памяти для плитки такого размера", "TILE");
    const std::string png = picture_file("png", rgb_picture(kSixColours, 3));
    const std::string jpeg = picture_file("mjpeg", rgb_picture(kSixColours, 3));
    const auto with_le16 = [](std::string file, size_t at, std::initializer_list<uint16_t> values) {
        for (uint16_t value : values) {
            file[at++] = static_cast<char>(value);
            file[at++] = static_cast<char>(value >> 8);
        }
        return file;
    };
    const std::string gif = picture_file("gif", rgb_picture(kSixColours, 3));
    const std::string tga = picture_file("targa", rgb_picture(kSixColours, 3));
    const std::string bmp = picture_file("bmp", rgb_picture(kSixColours, 3));
    std::string webp = picture_file("libwebp", rgb_picture(kSixColours, 3), "lossless=1");
    webp.replace(21, 4, "\xFF\xFF\xFF\x0F");  // 16384 x 16384
    const std::tuple<const char*, std::string, testing::Thrown> cases[] = {
        {"PNG of four billion pixels", with_png_size(png, 0x10000, 0x10000), over_2_gb},
        {"PNG of 30000 x 30000", with_png_size(png, 30000, 30000), over_2_gb},
        {"PNG just over the limit", with_png_size(png, 12000, 12000), no_memory},
        {"JPEG of 65000 x 65000", testing::with_jpeg_size(jpeg, 65000, 65000), over_2_gb},
        {"JPEG just over the limit", testing::with_jpeg_size(jpeg, 12000, 12000), no_memory},
        {"GIF of 65535 x 65535", with_le16(gif, 6, {0xFFFF, 0xFFFF}), over_2_gb},
        {"TGA of 65535 x 65535", with_le16(tga, 12, {0xFFFF, 0xFFFF}), over_2_gb},
        {"TGA of 12000 x 12000", with_le16(tga, 12, {12000, 12000}), no_memory},
        {"BMP of 30000 x 30000", with_le16(bmp, 18, {30000, 0, 30000, 0}), over_2_gb},
        {"BMP of 12000 x -12000", with_le16(bmp, 18, {12000, 0, 53536, 0xFFFF}), no_memory},
        {"lossless WebP of 16384 x 16384", webp, no_memory},
        {"TIFF of 30000 x 30000", tiff_of_size(30000, 3, 30000), over_2_gb},
        {"TIFF of 12000 x 12000", tiff_of_size(12000, 4, 12000), no_memory},
        {"PPM of 30000 x 30000", "P6\n30000 # wide\n30000\n255\n" + std::string(64, 'x'),
         over_2_gb},
    };
    for (const auto& [what, file, refusal] : cases)
        EXPECT_EQ(thrown_by([&] { decoded(file); }), refusal) << what;
}

TEST(IsStillPicture, KnowsTheFilesByTheirFirstBytes) {
    const std::pair<std::string, bool> cases[] = {
        {"\x89PNG\r\n\x1A\n", true},
        {std::string("\xFF\xD8\xFF\xE0", 4), true},
        {std::string("RIFF\x10\0\0\0WEBPVP8L", 16), true},
        {std::string("RIFF\x10\0\0\0AVI LIST", 16), false},
        {std::string("II*\0", 4), true},
        {std::string("MM\0*", 4), true},
        {"GIF89a", true},
        {"GIF90a", false},
        {"P6\n3 2\n", true},
        {"P1 ", true},
        {"P8\n", false},
        {"Plain text", false},
        {"BM", false},
        {std::string("BM\0\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 18), true},  // Windows
        {std::string("BM\0\0\0\0\0\0\0\0\x1A\0\0\0\x0C\0\0\0", 18), true},  // OS/2
        {std::string("BM\0\0\0\0\0\0\0\0\x7A\0\0\0\x6C\0\0\0", 18), true},  // V4
        {std::string("BM\0\0\0\0\0\0\0\0\x36\0\0\0\x80\0\0\0", 18), false},
        {"MFL.", false},
        {std::string("\0\0\x02\0\0\0\0\0\0\0\0\0\x03\0\x02\0\x18\0", 18), true},     // a TGA
        {std::string("\0\0\x02\0\0\0\0\0\0\0\0\0\0\0\x02\0\x18\0", 18), false},      // no width
        {std::string("\0\0\x07\0\0\0\0\0\0\0\0\0\x03\0\x02\0\x18\0", 18), false},    // type 7
        {std::string("\0\x01\x02\0\0\0\0\0\0\0\0\0\x03\0\x02\0\x18\0", 18), false},  // a map
    };
    for (const auto& [bytes, expected] : cases) {
        EXPECT_EQ(is_still_picture(reinterpret_cast<const uint8_t*>(bytes.data()),
                                   static_cast<int32_t>(bytes.size())),
                  expected)
            << bytes;
    }
}

}  // namespace
}  // namespace tilomat
