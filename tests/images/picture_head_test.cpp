#include "images/picture_head.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "images/still_image.h"
#include "streams/global_memory.h"
#include "support/bmp_bytes.h"
#include "support/picture_files.h"
#include "support/test_support.h"

namespace tilomat {
namespace {

using testing::picture_file;
using testing::PictureSpec;

std::optional<PictureHead> head_of(const std::string& file) {
    return read_picture_head(reinterpret_cast<const uint8_t*>(file.data()), file.size());
}

// A picture of 37 x 23 in the pixel format, of any content.
PictureSpec picture(AVPixelFormat format, int bytes_per_pixel) {
    PictureSpec p{format, 37, 23, {}, {}};
    p.rows.resize(37 * 23 * static_cast<size_t>(bytes_per_pixel));
    for (size_t i = 0; i < p.rows.size(); ++i)
        p.rows[i] = static_cast<uint8_t>(i * 7);
    return p;
}

struct HeadCase {
    const char* encoder;
    const char* options;
    AVPixelFormat format;
    int bytes_per_pixel;
    int32_t decoding_bytes;
};

// Every file kind the picture decoders read, as its encoder writes it: the header's size, and the
// decoding's bytes: none for JPEG and plain PNG, decoded into the rows themselves, twice the
// usual for 16-bit channels (and TIFF, whose depth the first directory need not hold).
const HeadCase kCases[] = {
    {"png", "", AV_PIX_FMT_RGB24, 3, 0},     {"png", "", AV_PIX_FMT_RGB48BE, 6, 0},
    {"png", "", AV_PIX_FMT_GRAY8, 1, 0},     {"mjpeg", "", AV_PIX_FMT_RGB24, 3, 0},
    {"libwebp", "", AV_PIX_FMT_RGB24, 3, 8}, {"libwebp", "lossless=1", AV_PIX_FMT_RGB24, 3, 8},
    {"tiff", "", AV_PIX_FMT_RGB24, 3, 16},   {"tiff", "", AV_PIX_FMT_RGB48LE, 6, 16},
    {"gif", "", AV_PIX_FMT_RGB24, 3, 8},     {"targa", "", AV_PIX_FMT_RGB24, 3, 8},
    {"ppm", "", AV_PIX_FMT_RGB24, 3, 8},     {"ppm", "", AV_PIX_FMT_RGB48BE, 6, 16},
    {"pgm", "", AV_PIX_FMT_GRAY8, 1, 8},     {"pbm", "", AV_PIX_FMT_MONOWHITE, 1, 8},
    {"pam", "", AV_PIX_FMT_RGB24, 3, 8},     {"bmp", "", AV_PIX_FMT_BGR24, 3, 0},
    {"bmp", "", AV_PIX_FMT_BGRA, 4, 8},
};

TEST(PictureHead, EveryKindGivesItsSizeFromItsHeader) {
    for (const HeadCase& c : kCases) {
        PictureSpec p = picture(c.format, c.bytes_per_pixel);
        if (c.format == AV_PIX_FMT_MONOWHITE) p.rows.resize((37 + 7) / 8 * 23);
        const std::string file = picture_file(c.encoder, p, c.options);
        const auto head = head_of(file);
        ASSERT_TRUE(head) << c.encoder << " " << c.format;
        EXPECT_EQ(head->size, (Size{37, 23})) << c.encoder << " " << c.format;
        EXPECT_EQ(head->decoding_bytes, c.decoding_bytes) << c.encoder << " " << c.format;
        EXPECT_EQ(head->stored_bytes, static_cast<int64_t>(file.size())) << c.encoder;
    }
}

// The bytes a pixel of a picture that a tile may keep at its own depth: told by the header,
// before anything is decoded, and those of the samples the decoder then keeps; none for a
// picture that can only be opaque 8-bit colour. A PNG palette's transparency lies in a chunk of
// its own; a TIFF palette may hold alpha, which the decoder finds not to be there.
TEST(PictureHead, TellsTheBytesAPixelOfAPictureKeptAtItsDepth) {
    struct Case {
        const char* encoder;
        const char* options;
        AVPixelFormat format;
        int bytes_per_pixel;
        int32_t own;
        bool kept;
    };
    const Case cases[] = {
        {"png", "", AV_PIX_FMT_RGB24, 3, 0, false},
        {"png", "", AV_PIX_FMT_RGB48BE, 6, 6, true},
        {"png", "", AV_PIX_FMT_GRAY16BE, 2, 2, true},
        {"png", "", AV_PIX_FMT_YA8, 2, 2, true},
        {"png", "", AV_PIX_FMT_PAL8, 1, 0, false},
        {"png", "", AV_PIX_FMT_PAL8, 1, 4, true},
        {"tiff", "", AV_PIX_FMT_RGB24, 3, 0, false},
        {"tiff", "", AV_PIX_FMT_RGB48LE, 6, 6, true},
        {"tiff", "", AV_PIX_FMT_GRAY16LE, 2, 2, true},
        {"tiff", "", AV_PIX_FMT_RGBA, 4, 4, true},
        {"tiff", "", AV_PIX_FMT_PAL8, 1, 4, false},
        {"targa", "", AV_PIX_FMT_RGB24, 3, 0, false},
        {"targa", "", AV_PIX_FMT_BGRA, 4, 4, true},
        {"libwebp", "", AV_PIX_FMT_RGB24, 3, 0, false},
        {"libwebp", "lossless=1", AV_PIX_FMT_RGBA, 4, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.encoder << " " << c.format);
        PictureSpec p = picture(c.format, c.bytes_per_pixel);
        // A palette with an entry that sees through, or an opaque one.
        if (c.format == AV_PIX_FMT_PAL8) p.palette.assign(256, c.kept ? 0x80102030 : 0xFF102030);
        // Some pixels see through, so that alpha is kept.
        if (c.format == AV_PIX_FMT_RGBA || c.format == AV_PIX_FMT_BGRA) p.rows[3] = 0x40;
        if (c.format == AV_PIX_FMT_YA8) p.rows[1] = 0x40;
        const std::string file = picture_file(c.encoder, p, c.options);
        const auto head = head_of(file);
        ASSERT_TRUE(head);
        EXPECT_EQ(head->own_pixel_bytes, c.own);
        GlobalMemory memory;
        testing::fill_memory(memory, file);
        const StillPicture read = read_still_picture(memory, DeepSamples::Instead);
        ASSERT_EQ(read.samples.has_value(), c.kept);
        if (c.kept) {
            EXPECT_EQ(read.samples->format().pixel_bytes(), c.own);
        }
    }
}

// The frame's header lies behind the segments before it, an EXIF one among them; the size is the
// stored one, turned or not.
TEST(PictureHead, AJpegFrameIsFoundBehindItsOtherSegments) {
    const std::string jpeg = picture_file("mjpeg", picture(AV_PIX_FMT_RGB24, 3));
    for (int orientation : {1, 6}) {
        const auto head = head_of(testing::with_exif_orientation(jpeg, orientation));
        ASSERT_TRUE(head) << orientation;
        EXPECT_EQ(head->size, (Size{37, 23})) << orientation;
    }
}

// Cut anywhere, a file gives its true size or none: never a size read from beyond its end.
TEST(PictureHead, AFileCutShortGivesItsSizeOrNone) {
    for (const HeadCase& c : kCases) {
        PictureSpec p = picture(c.format, c.bytes_per_pixel);
        if (c.format == AV_PIX_FMT_MONOWHITE) p.rows.resize((37 + 7) / 8 * 23);
        const std::string file = picture_file(c.encoder, p, c.options);
        for (size_t length = 0; length < std::min<size_t>(file.size(), 700); ++length) {
            // A copy of its own, so that a read past its end is one the sanitizers see.
            const std::vector<uint8_t> cut(file.begin(),
                                           file.begin() + static_cast<ptrdiff_t>(length));
            const auto head = read_picture_head(cut.data(), cut.size());
            if (head) {
                EXPECT_EQ(head->size, (Size{37, 23})) << c.encoder << " cut to " << length;
            }
        }
    }
}

TEST(PictureHead, HeadersThatMakeNoSenseGiveNone) {
    const auto with = [](std::string file, size_t at, std::string bytes) {
        return file.replace(at, bytes.size(), bytes);
    };
    const std::string png = picture_file("png", picture(AV_PIX_FMT_RGB24, 3));
    const std::string bmp = testing::bmp_bytes({.width = 3, .height = 2});
    const std::vector<std::string> files = {
        with(png, 16, std::string(4, '\0')),                // no width
        with(png, 12, "IDAT"),                              // no header chunk first
        with(png, 16, std::string("\x7F\xFF\xFF\xFF", 4)),  // a side beyond any decoder
        "\xFF\xD8\xFF\xD9",                                 // a JPEG that ends before its frame
        "\xFF\xD8\xFF\xE0\xFF\xFF",                         // a segment longer than the file
        "P6\n37 x\n255\n",                                  // a PNM size that is no number
        "P6\n# only a comment",
        with(bmp, 18, std::string(4, '\0')),
        "not a picture at all",
    };
    for (const std::string& file : files)
        EXPECT_EQ(head_of(file), std::nullopt) << ::testing::PrintToString(file);
}

// The BMP kinds the decoders take: a top-down one stores its height negative, and OS/2's short
// header has 16-bit sides at other places.
TEST(PictureHead, BmpKindsGiveTheirSize) {
    using testing::BmpSpec;
    const std::pair<BmpSpec, int32_t> kinds[] = {
        {{.width = 3, .height = -2}, 0},
        {{.width = 3, .height = 2, .info_size = 124}, 0},
        {{.width = 3, .height = 2, .bits = 16}, 8},
    };
    for (const auto& [spec, decoding] : kinds) {
        const auto head = head_of(testing::bmp_bytes(spec));
        ASSERT_TRUE(head) << spec.info_size << " " << spec.height;
        EXPECT_EQ(head->size, (Size{3, 2})) << spec.info_size << " " << spec.height;
        EXPECT_EQ(head->decoding_bytes, decoding) << spec.bits;
    }
    // OS/2's: file header, then 12 bytes of length, 16-bit width and height, planes and depth.
    std::string os2("BM\x3E\0\0\0\0\0\0\0\x1A\0\0\0\x0C\0\0\0\x03\0\x02\0\x01\0\x18\0", 26);
    os2.resize(26 + 2 * 12);
    const auto head = head_of(os2);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->size, (Size{3, 2}));
    EXPECT_EQ(head->decoding_bytes, 0);
}

}  // namespace
}  // namespace tilomat
