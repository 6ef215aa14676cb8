/*
 * Checks how read_still_picture keeps what a 24-bit picture cannot hold: 16-bit channels and
 * alpha. Pictures are generated from a formula, encoded to PNG, TIFF, TGA, WebP or JPEG bytes, put
 * into a GlobalMemory and decoded, and the result is compared with the source samples. The
 * DeepSamples argument decides what comes back: Instead gives the samples in place of the 24-bit
 * picture, Beside gives both, and Dropped gives the 24-bit picture alone. Opaque 8-bit pictures
 * yield no samples and take the ordinary path. Cut and damaged files show that a failed read ends
 * in an exception and not in an invented picture.
 */
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "images/png_writer.h"
#include "images/still_image.h"
#include "support/deep_pictures.h"
#include "support/picture_files.h"
#include "support/test_support.h"

namespace tilomat {
namespace {

using testing::deep_picture;
using testing::png_file_of;
using testing::sample_at;

// Samples that differ in every channel, row and column, and use the high byte of 16-bit ones.
uint32_t varied(DeepFormat f, int32_t x, int32_t y, int32_t c) {
    // For x = 2, y = 1, c = 1 this is 74 + 101 + 59 + 6 = 240; the x * y term keeps one row from
    // being a plain shift of another.
    const uint32_t v = static_cast<uint32_t>(x * 37 + y * 101 + c * 59 + x * y * 3);
    // The factor spreads small values over both bytes: x = 1, y = 0, c = 0 gives 37 * 2749 =
    // 101713, which wraps to 36177 (0x8D51). A reader that drops or swaps the low byte then shows
    // up in the comparison.
    return f.bits == 16 ? (v * 2749u) % 65536u : v % 256u;
}

DeepPicture varied_picture(DeepFormat f, Size size) {
    return deep_picture(f, size,
                        [f](int32_t x, int32_t y, int32_t c) { return varied(f, x, y, c); });
}

std::string to_string(const std::vector<uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// Empty when the reader leaves the file to the 24-bit path; a file that cannot be read throws out
// of here, so callers expecting a refusal wrap the call in thrown_by.
std::optional<DeepPicture> read_samples(const std::string& file) {
    GlobalMemory memory;
    testing::fill_memory(memory, file);
    return read_still_picture(memory, DeepSamples::Instead).samples;
}

// The ASSERT macros return from this helper only, so a caller's loop goes on to its next case
// after a mismatch.
void expect_same(const DeepPicture& a, const DeepPicture& b) {
    // Format and size have to agree first, because the loop below uses the height and row length
    // of a for both pictures.
    ASSERT_EQ(a.format(), b.format());
    ASSERT_EQ(a.size(), b.size());
    for (int32_t y = 0; y < a.size().height; ++y) {
        // Rows are compared one at a time through row(), so nothing is assumed about how they lie
        // relative to each other in memory.
        ASSERT_EQ(std::memcmp(a.row(y), b.row(y), a.row_bytes()), 0) << "row " << y;
    }
}

// Pairs of channels and bits. With 16 bits each channel count is deep, with 8 bits only the two
// that include alpha; {1, 8} and {3, 8} are the opaque ones tested separately.
const DeepFormat kDeepFormats[] = {{1, 16}, {2, 16}, {3, 16}, {4, 16}, {2, 8}, {4, 8}};

TEST(DeepPicture, PngKeepsItsDepthAndChannelsThroughTheDecoderAndTheWriter) {
    for (const DeepFormat f : kDeepFormats) {
        SCOPED_TRACE(::testing::Message() << f.channels << " channels of " << f.bits);
        // An odd width and height that differ, so swapped dimensions or rows assumed to be a
        // multiple of four pixels would not go unnoticed.
        const DeepPicture picture = varied_picture(f, {13, 7});
        const auto decoded = read_samples(png_file_of(picture));
        ASSERT_TRUE(decoded.has_value());
        expect_same(*decoded, picture);
        // The writer's file, read back, holds the same samples in the same format.
        GlobalMemory written;
        written.alloc(0);
        write_png(written, picture);
        const auto back = read_samples(to_string(testing::bytes_of(written)));
        ASSERT_TRUE(back.has_value());
        expect_same(*back, picture);
    }
}

TEST(DeepPicture, AnOpaqueEightBitPictureIsLeftToTheTwentyFourBitPath) {
    EXPECT_FALSE(read_samples(png_file_of(varied_picture({3, 8}, {5, 4}))).has_value());
    EXPECT_FALSE(read_samples(png_file_of(varied_picture({1, 8}, {5, 4}))).has_value());
    // 192 bytes are 8 * 8 pixels of 3 channels.
    testing::PictureSpec jpeg{AV_PIX_FMT_RGB24, 8, 8, std::vector<uint8_t>(192, 90), {}};
    EXPECT_FALSE(read_samples(testing::picture_file("mjpeg", jpeg)).has_value());
    // FFmpeg marks every palette as one with alpha: an opaque one has none.
    testing::PictureSpec palette{AV_PIX_FMT_PAL8, 4, 2, {0, 1, 2, 3, 3, 2, 1, 0}, {}};
    // All 256 entries get the alpha byte 0xFF, not just the four in use, so no unused entry can
    // make the palette look transparent.
    palette.palette.assign(256, 0xFF000000);
    palette.palette[1] = 0xFF123456;
    for (const char* encoder : {"targa", "tiff"})
        EXPECT_FALSE(read_samples(testing::picture_file(encoder, palette)).has_value()) << encoder;
    const testing::PictureSpec rgb{AV_PIX_FMT_RGB24, 8, 8, std::vector<uint8_t>(192, 90), {}};
    for (const auto& [encoder, options] :
         {std::pair{"targa", ""}, {"libwebp", ""}, {"libwebp", "lossless=1"}, {"tiff", ""}}) {
        EXPECT_FALSE(read_samples(testing::picture_file(encoder, rgb, options)).has_value())
            << encoder << " " << options;
    }
}

// Headers read before anything is decoded are read within the file, however short it is.
TEST(DeepPicture, FilesCutShortAnywhereAreReadWithinTheirBytes) {
    // 288 bytes are 8 * 6 pixels of three 2-byte channels; the RGBA picture below takes 8 * 6 * 4
    // = 192.
    const testing::PictureSpec deep{AV_PIX_FMT_RGB48LE, 8, 6, std::vector<uint8_t>(288, 7), {}};
    const testing::PictureSpec rgba{AV_PIX_FMT_RGBA, 8, 6, std::vector<uint8_t>(192, 7), {}};
    for (const std::string& file :
         {testing::picture_file("tiff", deep), testing::picture_file("targa", rgba),
          testing::picture_file("libwebp", rgba, "lossless=1"),
          png_file_of(varied_picture({4, 16}, {8, 6}))}) {
        // Stops one byte before the whole file at the latest, so each string tried really is cut;
        // the limit of 400 bounds the time for longer files.
        for (size_t length = 1; length < std::min<size_t>(file.size(), 400); ++length) {
            const std::string cut = file.substr(0, length);
            std::optional<DeepPicture> kept;
            // What is thrown is ignored on purpose: a refusal is a proper answer to a cut file,
            // and it leaves kept empty.
            testing::thrown_by([&] { kept = read_samples(cut); });
            if (!kept) continue;
            // Kept only where the 24-bit path reads it whole too (a TGA file's footer, say, is
            // no part of its picture): nothing is made up for a missing part.
            GlobalMemory memory;
            testing::fill_memory(memory, cut);
            // A default Thrown stands for nothing thrown, so the same bytes must also load as a
            // StillImage.
            EXPECT_EQ(testing::thrown_by([&] { StillImage{memory}; }), testing::Thrown{})
                << length << " of " << file.size();
        }
    }
}

TEST(DeepPicture, ADamagedDeepPngIsRefused) {
    std::string file = png_file_of(varied_picture({3, 16}, {6, 6}));
    // A PNG ends with the 4-byte checksum of its last IDAT and the 12-byte IEND chunk, so 20 from
    // the end is the fourth-last byte of the compressed data.
    file[file.size() - 20] ^= 0x55;  // inside the IDAT chunk: its checksum no longer holds
    EXPECT_EQ(testing::thrown_by([&] { read_samples(file); }),
              testing::error("Неверный формат", "IMG"));
}

// Other kinds go through FFmpeg: 16-bit TIFF, and alpha from TIFF, TGA and lossless WebP.
TEST(DeepPicture, OtherKindsKeepSixteenBitsAndAlpha) {
    // Here format is the pixel layout handed to the encoder, and kept is the format the reader has
    // to report for the encoded file.
    struct Case {
        const char* encoder;
        int format;
        DeepFormat kept;
        const char* options;
    };
    const Case cases[] = {
        {"tiff", AV_PIX_FMT_RGB48LE, {3, 16}, ""},
        {"tiff", AV_PIX_FMT_GRAY16LE, {1, 16}, ""},
        {"tiff", AV_PIX_FMT_RGBA, {4, 8}, ""},
        {"targa", AV_PIX_FMT_BGRA, {4, 8}, ""},
        {"libwebp", AV_PIX_FMT_RGBA, {4, 8}, "lossless=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.encoder << " " << c.kept.channels);
        const DeepPicture picture = varied_picture(c.kept, {8, 6});
        // The picture's samples in the encoder's layout: RGBA orders differ only for TGA's BGRA.
        testing::PictureSpec spec{c.format, 8, 6, {}, {}};
        for (int32_t y = 0; y < 6; ++y) {
            for (int32_t x = 0; x < 8; ++x) {
                for (int32_t k = 0; k < c.kept.channels; ++k) {
                    // For BGRA, k = 0, 1, 2 takes channels 2, 1, 0 of the picture, while alpha at
                    // k = 3 stays in place.
                    const int32_t from = c.format == AV_PIX_FMT_BGRA && k < 3 ? 2 - k : k;
                    const uint32_t v = sample_at(picture, x, y, from);
                    // Low byte first, as the LE pixel formats require: 0x8D51 is stored as 51 8D.
                    // For 8-bit formats this is the whole sample.
                    spec.rows.push_back(static_cast<uint8_t>(v));
                    if (c.kept.bits == 16) spec.rows.push_back(static_cast<uint8_t>(v >> 8));
                }
            }
        }
        const auto decoded = read_samples(testing::picture_file(c.encoder, spec, c.options));
        ASSERT_TRUE(decoded.has_value());
        ASSERT_EQ(decoded->format(), c.kept);
        if (std::string(c.encoder) == "libwebp") {
            // Lossless WebP keeps alpha exactly, but may change the colour it hides.
            for (int32_t y = 0; y < 6; ++y)
                for (int32_t x = 0; x < 8; ++x)
                    EXPECT_EQ(sample_at(*decoded, x, y, 3), sample_at(picture, x, y, 3));
            // Skips the full comparison below, which would fail on colours changed under zero
            // alpha.
            continue;
        }
        expect_same(*decoded, picture);
    }
}

// One decoding serves a reader that keeps a deep picture's samples: beside them, the 24-bit
// picture is the very one StillImage shows of the file; instead of them, there is none.
TEST(DeepPicture, OneDecodingGivesTheSamplesAndTheTwentyFourBitPictureAlike) {
    // The flag deep tells whether samples are expected from the file; the 24-bit picture is
    // checked either way.
    struct Case {
        std::string what, file;
        bool deep;
    };
    std::vector<Case> cases;
    for (const DeepFormat f : kDeepFormats) {
        cases.push_back({std::to_string(f.channels) + " channels of " + std::to_string(f.bits),
                         png_file_of(varied_picture(f, {13, 7})), true});
    }
    const DeepPicture rgb16 = varied_picture({3, 16}, {9, 5});
    // PNG takes 16-bit samples big-endian, TIFF little-endian.
    testing::PictureSpec wide{AV_PIX_FMT_RGB48BE, 9, 5, {}, {}}, wide_le = wide;
    // Both specs were copied while still without rows; the loop fills them from the same samples,
    // differing only in byte order: 0x8D51 goes in as 8D 51 and as 51 8D.
    wide_le.format = AV_PIX_FMT_RGB48LE;
    for (int32_t y = 0; y < 5; ++y) {
        for (int32_t x = 0; x < 9; ++x) {
            for (int32_t c = 0; c < 3; ++c) {
                const uint32_t v = sample_at(rgb16, x, y, c);
                wide.rows.insert(wide.rows.end(), {uint8_t(v >> 8), uint8_t(v)});
                wide_le.rows.insert(wide_le.rows.end(), {uint8_t(v), uint8_t(v >> 8)});
            }
        }
    }
    testing::PictureSpec palette{AV_PIX_FMT_PAL8, 4, 2, {0, 1, 2, 3, 3, 2, 1, 0}, {}};
    // The top byte is alpha, so the four entries are fully transparent, half transparent and twice
    // opaque, and the indexes above use each of them twice.
    palette.palette = {0x00123456, 0x80FF0000, 0xFF00FF00, 0xFF0000FF};
    testing::PictureSpec rgba{AV_PIX_FMT_RGBA, 4, 2, {}, {}};
    // 32 bytes are 4 * 2 pixels of 4 channels. Each fourth byte is alpha and gets 100 more: i = 3
    // gives 111 + 100 = 211, i = 7 gives 359, stored as 103.
    for (int i = 0; i < 32; ++i)
        rgba.rows.push_back(static_cast<uint8_t>(i * 37 + (i % 4 == 3 ? 100 : 0)));
    // The same bytes under another layout: red and blue trade places, which is harmless as only
    // readings of the same file are compared.
    testing::PictureSpec bgra = rgba;
    bgra.format = AV_PIX_FMT_BGRA;
    const testing::PictureSpec rgb{AV_PIX_FMT_RGB24, 8, 8, std::vector<uint8_t>(192, 90), {}};
    const std::string interlaced = testing::picture_file("png", wide, "flags=+ildct");
    // Offset 28 is the 8-byte signature, 8 bytes of chunk length and type, then 12 bytes of IHDR
    // before its last one. Without this check an encoder ignoring the flag would leave interlacing
    // untested.
    ASSERT_EQ(interlaced.at(28), 1);  // IHDR's interlace method: Adam7
    cases.push_back({"interlaced 16-bit PNG", interlaced, true});
    cases.push_back({"PNG palette with alpha", testing::picture_file("png", palette), true});
    cases.push_back({"16-bit TIFF", testing::picture_file("tiff", wide_le), true});
    cases.push_back({"TIFF with alpha", testing::picture_file("tiff", rgba), true});
    cases.push_back({"TGA with alpha", testing::picture_file("targa", bgra), true});
    cases.push_back(
        {"WebP with alpha", testing::picture_file("libwebp", rgba, "lossless=1"), true});
    cases.push_back({"opaque PNG", testing::picture_file("png", rgb), false});
    cases.push_back({"opaque TIFF", testing::picture_file("tiff", rgb), false});
    cases.push_back({"JPEG", testing::picture_file("mjpeg", rgb), false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GlobalMemory memory;
        testing::fill_memory(memory, c.file);
        // Serves as the reference: the file's picture as the ordinary 24-bit path decodes it.
        StillImage plain(memory);
        StillPicture beside = read_still_picture(memory, DeepSamples::Beside);
        ASSERT_EQ(beside.samples.has_value(), c.deep);
        ASSERT_NE(beside.shown, nullptr);
        EXPECT_EQ(beside.shown->get_size(), plain.get_size());
        EXPECT_EQ(beside.shown->stored_format(), plain.stored_format());
        EXPECT_EQ(testing::pixels_of(*beside.shown), testing::pixels_of(plain));
        StillPicture instead = read_still_picture(memory, DeepSamples::Instead);
        ASSERT_EQ(instead.samples.has_value(), c.deep);
        // The two results exclude each other here: the picture is null exactly when samples were
        // kept.
        EXPECT_EQ(instead.shown == nullptr, c.deep);
        if (c.deep) {
            expect_same(*instead.samples, *beside.samples);
        } else {
            EXPECT_EQ(testing::pixels_of(*instead.shown), testing::pixels_of(*beside.shown));
        }
        // With Dropped, even a deep file gives only its 24-bit picture, and it equals the one
        // returned beside the samples.
        const StillPicture dropped = read_still_picture(memory, DeepSamples::Dropped);
        EXPECT_FALSE(dropped.samples.has_value());
        EXPECT_EQ(testing::pixels_of(*dropped.shown), testing::pixels_of(*beside.shown));
    }
}

}  // namespace
}  // namespace tilomat
