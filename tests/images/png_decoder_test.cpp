#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "images/still_image.h"
#include "support/deep_pictures.h"
#include "support/test_support.h"

namespace tilomat {
namespace {

using testing::be32;
using testing::error;
using testing::pixels_of;
using testing::png_chunk;
using testing::thrown_by;
using testing::zlib_of;

// Pixels as 0xAARRGGBB, top row first.
struct Picture {
    int32_t width;
    std::vector<uint32_t> pixels;
    int32_t height() const { return static_cast<int32_t>(pixels.size()) / width; }
};

// The unfiltered bytes of the picture's rows x0, x0 + dx, ... of rows y0, y0 + dy, ..., with 3
// or 4 channels.
std::string rows_of(const Picture& p, int channels, int x0, int y0, int dx, int dy) {
    std::string raw;
    if (x0 >= p.width || y0 >= p.height()) return raw;  // a pass with no pixels is left out
    for (int32_t y = y0; y < p.height(); y += dy) {
        raw += '\0';
        for (int32_t x = x0; x < p.width; x += dx) {
            const uint32_t c = p.pixels[static_cast<size_t>(y * p.width + x)];
            raw += {static_cast<char>(c >> 16), static_cast<char>(c >> 8), static_cast<char>(c)};
            if (channels == 4) raw += static_cast<char>(c >> 24);
        }
    }
    return raw;
}

// An 8-bit RGB (3 channels) or RGBA (4) PNG file of the picture, plain or interlaced by
// Adam7's seven passes.
std::string png_file(const Picture& p, int channels, bool interlaced) {
    std::string raw;
    if (interlaced) {
        const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& pass : passes)
            raw += rows_of(p, channels, pass[0], pass[1], pass[2], pass[3]);
    } else {
        raw = rows_of(p, channels, 0, 0, 1, 1);
    }
    const char rest[] = {8, static_cast<char>(channels == 4 ? 6 : 2), 0, 0,
                         static_cast<char>(interlaced ? 1 : 0)};
    return std::string("\x89PNG\r\n\x1A\n", 8) +
           png_chunk("IHDR", be32(static_cast<uint32_t>(p.width)) +
                                 be32(static_cast<uint32_t>(p.height())) + std::string(rest, 5)) +
           png_chunk("IDAT", zlib_of(raw)) + png_chunk("IEND", "");
}

std::vector<uint32_t> decoded_pixels(const std::string& file) {
    GlobalMemory memory;
    testing::fill_memory(memory, file);
    StillImage image(memory);
    return pixels_of(image);
}

// A picture of 11 x 9 pixels, so that every pass of Adam7 has pixels and some rows end early.
Picture test_picture() {
    Picture p{11, {}};
    for (uint32_t i = 0; i < 99; ++i)
        p.pixels.push_back((i * 0x01030507u) | 0xFF000000u);
    return p;
}

std::vector<uint32_t> opaque(std::vector<uint32_t> pixels) {
    for (uint32_t& c : pixels)
        c &= 0xFFFFFF;
    return pixels;
}

TEST(PngDecoder, InterlacedPicturesDecodeAsPlainOnes) {
    const Picture p = test_picture();
    for (int channels : {3, 4}) {
        for (bool interlaced : {false, true}) {
            EXPECT_EQ(decoded_pixels(png_file(p, channels, interlaced)), opaque(p.pixels))
                << channels << " channels, interlaced " << interlaced;
        }
    }
}

TEST(PngDecoder, InterlacedTransparentPicturesAreLaidOverWhite) {
    Picture p = test_picture();
    p.pixels[0] = 0x00123456;   // clear: white
    p.pixels[12] = 0x80000000;  // half-clear black: grey
    std::vector<uint32_t> shown = opaque(p.pixels);
    shown[0] = 0xFFFFFF;
    shown[12] = 0x7F7F7F;
    EXPECT_EQ(decoded_pixels(png_file(p, 4, true)), shown);
}

// A PNG cut anywhere, even just before its end chunk's checksum, is refused rather than shown as
// far as it goes.
TEST(PngDecoder, RefusesFilesCutShortAnywhere) {
    for (bool interlaced : {false, true}) {
        const std::string png = png_file(test_picture(), 3, interlaced);
        for (size_t length = 8; length < png.size(); ++length) {
            EXPECT_EQ(thrown_by([&] { decoded_pixels(png.substr(0, length)); }),
                      error("Неверный формат", "IMG"))
                << length << " of " << png.size() << " bytes, interlaced " << interlaced;
        }
    }
}

// Damage inside the compressed rows, with the chunk's checksum made to match it, so that only
// the compressed stream can tell.
TEST(PngDecoder, RefusesDamagedCompressedStreams) {
    const Picture p = test_picture();
    const std::string raw = rows_of(p, 3, 0, 0, 1, 1);
    const std::string good = zlib_of(raw);
    std::string bad_check = good, bad_header = good, short_stream = good;
    bad_check.back() = static_cast<char>(bad_check.back() ^ 1);      // the Adler-32 sum
    bad_header[0] = static_cast<char>(bad_header[0] ^ 0x20);         // the method and window
    short_stream = short_stream.substr(0, short_stream.size() - 8);  // rows missing
    const std::string head =
        std::string("\x89PNG\r\n\x1A\n", 8) +
        png_chunk("IHDR", be32(11) + be32(9) + std::string("\x08\x02\0\0\0", 5));
    EXPECT_EQ(decoded_pixels(head + png_chunk("IDAT", good) + png_chunk("IEND", "")),
              opaque(p.pixels));
    for (const std::string& stream : {bad_check, bad_header, short_stream}) {
        EXPECT_EQ(thrown_by([&] {
                      decoded_pixels(head + png_chunk("IDAT", stream) + png_chunk("IEND", ""));
                  }),
                  error("Неверный формат", "IMG"));
    }
}

// One wrong bit in an ancillary chunk's checksum also makes the file damaged.
TEST(PngDecoder, RefusesDamagedAncillaryChunks) {
    const std::string png = png_file(test_picture(), 3, false);
    std::string text = png_chunk("tEXt", std::string("Comment\0made by a test", 22));
    EXPECT_EQ(decoded_pixels(png.substr(0, 33) + text + png.substr(33)),
              opaque(test_picture().pixels));
    text.back() = static_cast<char>(text.back() ^ 1);
    EXPECT_EQ(thrown_by([&] { decoded_pixels(png.substr(0, 33) + text + png.substr(33)); }),
              error("Неверный формат", "IMG"));
}

}  // namespace
}  // namespace tilomat
