// Damaged and oversized picture files: a file cut short or corrupted is refused, never shown
// with a made-up part, and one whose header claims too many pixels is refused as too large.

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <gtest/gtest.h>

#include <functional>

#include "images/still_image.h"
#include "support/picture_files.h"
#include "support/test_support.h"

namespace tilomat {
namespace {

using testing::error;
using testing::picture_file;
using testing::PictureSpec;
using testing::thrown_by;

testing::Thrown decoding(const std::string& file) {
    return thrown_by([&] {
        GlobalMemory memory;
        testing::fill_memory(memory, file);
        StillImage image(memory);
    });
}

const testing::Thrown kBadFormat = error("Неверный формат", "IMG");

// width x 32 pixels of noise, so that every format's coded pixels are most of its file; or of
// one grey, which run-length coders make into long runs.
PictureSpec picture_of(AVPixelFormat format, int32_t width = 48, bool flat = false) {
    const bool bits = format == AV_PIX_FMT_MONOBLACK;
    PictureSpec p{bits ? AV_PIX_FMT_GRAY8 : format, width, 32, {}, {}};
    const int channels = format == AV_PIX_FMT_RGB24 ? 3 : 1;
    uint32_t state = 12345;
    for (int i = 0; i < width * 32 * channels; ++i) {
        state = state * 1103515245 + 12345;
        p.rows.push_back(static_cast<uint8_t>(flat ? 0x80 : state >> 16));
    }
    if (format == AV_PIX_FMT_PAL8) {
        for (uint32_t i = 0; i < 256; ++i)
            p.palette.push_back(0xFF000000 | i * 0x010101);
    }
    if (bits) p.format = format;  // the encoder converts the grey to bits
    return p;
}

size_t load_be16(const std::string& s, size_t at) {
    return static_cast<uint8_t>(s[at]) << 8 | static_cast<uint8_t>(s[at + 1]);
}

size_t load_le32(const std::string& s, size_t at) {
    size_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= size_t{static_cast<uint8_t>(s[at + i])} << (8 * i);
    return value;
}

// Where a format's coded pixels lie in its file: [start, end).
using Span = std::function<std::pair<size_t, size_t>(const std::string&)>;

struct CutCase {
    const char* what;
    const char* encoder;
    const char* options;
    PictureSpec picture;
    Span pixels;
};

// Raw rows at the end of the file, behind a header.
Span last_bytes(size_t count) {
    return [count](const std::string& f) { return std::pair{f.size() - count, f.size()}; };
}

// A JPEG's entropy-coded data: behind the start-of-scan segment, before the end marker.
std::pair<size_t, size_t> jpeg_scan(const std::string& f) {
    const size_t scan = f.find("\xFF\xDA");
    return {scan + 2 + load_be16(f, scan + 2), f.size() - 2};
}

// A GIF's coded data: behind the picture's descriptor and code size, before the terminator of
// its last sub-block and the trailer.
std::pair<size_t, size_t> gif_data(const std::string& f) {
    return {f.find(',', 13 + 768) + 11, f.size() - (f.back() == ';' ? 2 : 1)};
}

// Every format cut three ways: right after its header, to a third, and one byte short of its
// pixels.
TEST(DamagedPicture, FilesCutShortAreRefused) {
    const CutCase cases[] = {
        {"PNG", "png", "", picture_of(AV_PIX_FMT_RGB24),
         [](const std::string& f) {
             return std::pair{size_t{33}, f.size() - 16};
         }},
        {"JPEG", "mjpeg", "", picture_of(AV_PIX_FMT_RGB24), jpeg_scan},
        {"lossy WebP", "libwebp", "", picture_of(AV_PIX_FMT_RGB24),
         [](const std::string& f) {
             return std::pair{size_t{30}, f.size()};
         }},
        {"lossless WebP", "libwebp", "lossless=1", picture_of(AV_PIX_FMT_RGB24),
         [](const std::string& f) {
             return std::pair{size_t{25}, f.size()};
         }},
        {"TIFF", "tiff", "",
         picture_of(AV_PIX_FMT_RGB24),  // strips first, the directory behind them
         [](const std::string& f) {
             return std::pair{size_t{8}, load_le32(f, 4)};
         }},
        {"GIF", "gif", "", picture_of(AV_PIX_FMT_PAL8), gif_data},
        {"TGA", "targa", "rle=0", picture_of(AV_PIX_FMT_RGB24),
         [](const std::string& f) {
             return std::pair{size_t{18} + f[0], size_t{18} + f[0] + 48 * 32 * 3};
         }},
        {"run-length TGA", "targa", "rle=1",
         picture_of(AV_PIX_FMT_RGB24),  // a footer of 26 bytes follows
         [](const std::string& f) {
             return std::pair{size_t{18} + f[0], f.size() - 26};
         }},
        {"PPM", "ppm", "", picture_of(AV_PIX_FMT_RGB24), last_bytes(48 * 32 * 3)},
        {"PGM", "pgm", "", picture_of(AV_PIX_FMT_GRAY8), last_bytes(48 * 32)},
        {"PBM", "pbm", "", picture_of(AV_PIX_FMT_MONOBLACK), last_bytes(6 * 32)},
        {"PAM", "pam", "", picture_of(AV_PIX_FMT_RGB24), last_bytes(48 * 32 * 3)},
        {"run-length TGA of runs", "targa", "rle=1", picture_of(AV_PIX_FMT_RGB24, 48, true),
         [](const std::string& f) {
             return std::pair{size_t{18} + f[0], f.size() - 26};
         }},
        {"GIF of one grey", "gif", "", picture_of(AV_PIX_FMT_PAL8, 48, true), gif_data},
        // Rows of 141 bytes and a byte of padding, which a file cut short must not be read
        // without.
        {"BMP", "bmp", "", picture_of(AV_PIX_FMT_RGB24, 47), last_bytes(144 * 32)},
    };
    for (const CutCase& c : cases) {
        const std::string file = picture_file(c.encoder, c.picture, c.options);
        ASSERT_EQ(decoding(file), testing::Thrown{}) << c.what;
        const auto [start, end] = c.pixels(file);
        ASSERT_LT(start, end) << c.what;
        ASSERT_LE(end, file.size()) << c.what;
        const std::pair<const char*, size_t> cuts[] = {{"after the header", start},
                                                       {"to a third", file.size() / 3},
                                                       {"one byte short", end - 1}};
        for (const auto& [how, length] : cuts)
            EXPECT_EQ(decoding(file.substr(0, length)), kBadFormat) << c.what << " cut " << how;
    }
}

// Damage that libjpeg only warns about, and goes on past by making pixels up, is damage all the
// same. A header claiming 11585 x 11585 pixels (just under the limit) over a small picture's
// data would otherwise give 400 MB of grey.
TEST(DamagedPicture, JpegFilesLibjpegOnlyWarnsAboutAreRefused) {
    const std::string jpeg = picture_file("mjpeg", picture_of(AV_PIX_FMT_RGB24));
    const size_t frame = jpeg.find("\xFF\xC0"), scan = jpeg_scan(jpeg).first;
    std::string marker_in_data = jpeg;
    marker_in_data.replace(scan + 40, 2, "\xFF\x99");
    const std::pair<const char*, std::string> cases[] = {
        {"a header claiming a larger picture", testing::with_jpeg_size(jpeg, 11585, 11585)},
        {"a marker amid the coded data", marker_in_data},
        {"stray bytes between two segments", jpeg.substr(0, frame) + "junk" + jpeg.substr(frame)},
        {"no end marker", jpeg.substr(0, jpeg.size() - 2)},
    };
    for (const auto& [what, file] : cases)
        EXPECT_EQ(decoding(file), kBadFormat) << what;
}

// Warnings about header fields that change no pixel are no damage: here a JFIF segment of a
// version libjpeg does not know.
TEST(DamagedPicture, JpegFilesOfAnUnknownJfifVersionAreShown) {
    const std::string jpeg = picture_file("mjpeg", picture_of(AV_PIX_FMT_RGB24));
    const std::string jfif("\xFF\xE0\x00\x10JFIF\x00\x03\x00\x00\x00\x01\x00\x01\x00\x00", 18);
    EXPECT_EQ(decoding(jpeg.substr(0, 2) + jfif + jpeg.substr(2)), testing::Thrown{});
}

}  // namespace
}  // namespace tilomat
