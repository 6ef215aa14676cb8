/*
 * Checks the built-in pictures at two levels. First, four IMAGES resources are opened as
 * containers, and their header fields and chunk sequences are compared with a table. Then pictures
 * are loaded through a resolver, decoded and compared pixel by pixel with freshly drawn frames or
 * with each other. The last test leaves the resources out and puts an encoded frame straight
 * through the codec bridge. The pixel tests share one layout, bottom-up rows with Rgb24 bytes in
 * blue, green, red order, and loaded pictures are read only between lock and unlock.
 */
#include "artwork/about_pictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "container/image_container.h"
#include "images/metafile_image.h"
#include "raster/codec_bridge.h"
#include "raster/loaded_image.h"
#include "streams/metafile_reader.h"
#include "streams/resource_memory.h"
#include "streams/url_resolver.h"
#include "support/avi_bytes.h"

namespace tilomat {
namespace {

using enum PixelFormat;
namespace art = tools;

// One expected picture. The chunk list is derived by frame_chunks from transparency and the frame
// number, so a new row needs no list of its own.
struct PictureCase {
    const char* name;
    PixelFormat format;
    int32_t width;
    int32_t height;
    int32_t frames;
    uint8_t compression;
    uint32_t codec;
    uint8_t mask_coding;
    uint8_t transparency;
};

// The chunks one frame of a picture is stored in.
std::vector<std::string> frame_chunks(const PictureCase& c, int32_t frame) {
    // VI is expected from the second frame on, so the masked picture of 45 frames has 3 + 44 * 4 =
    // 179 chunks after IMAGE.
    if (c.transparency == Image::kMasked) {
        if (frame == 0) return {"VC", "VM", "V"};
        return {"VC", "VM", "VI", "V"};
    }
    if (c.transparency == Image::kKeyColor) return {"VC", "V"};
    return {"V"};
}

TEST(AboutPictures, RecordsAndChunksAreThoseTheBoxReads) {
    const PictureCase cases[] = {
        {"INST", Rgb565, 320, 240, 1, Image::kOwnCoding, 0, 0, Image::kOpaque},
        {"TLMAT", Rgb565, 86, 16, 1, Image::kOwnCoding, 0, 0, Image::kOpaque},
        {"COPYR", Rgb565, 320, 15, 1, Image::kOwnCoding, 0, 0, Image::kKeyColor},
        {"MON", Rgb24, 110, 82, 45, Image::kSystemCodec, tools::fourcc("cvid"), Image::kCodedMask,
         Image::kMasked},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResourceMemory memory(c.name, "IMAGES");
        {
            // The image lives in a scope of its own, so it is gone before the reader below
            // attaches to the same memory.
            MetafileImage image(memory);
            EXPECT_EQ(image.get_format(), c.format);
            EXPECT_EQ(image.get_size().width, c.width);
            EXPECT_EQ(image.get_size().height, c.height);
            EXPECT_EQ(image.frame_count(), c.frames);
            EXPECT_EQ(image.compression(), c.compression);
            EXPECT_EQ(image.codec(), c.codec);
            EXPECT_EQ(image.mask_coding(), c.mask_coding);
            EXPECT_EQ(image.transparency(), c.transparency);
            EXPECT_EQ(image.frame_rate(), Image::kDefaultFrameRate);
        }
        std::vector<std::string> expected{"IMAGE"};
        for (int32_t f = 0; f < c.frames; ++f) {
            for (const std::string& chunk : frame_chunks(c, f))
                expected.push_back(chunk);
        }
        std::vector<std::string> names;
        MetafileReader reader;
        reader.attach(memory);
        for (bool more = reader.first(); more; more = reader.next()) {
            // A chunk with none of these names adds nothing to the list, so the comparison covers
            // the order and number of these five kinds.
            for (const char* name : {"IMAGE", "VC", "VM", "VI", "V"}) {
                if (reader.is_named(name)) names.push_back(name);
            }
            const std::vector<uint8_t> data(reader.data(), reader.data() + reader.data_size());
            if (reader.is_named("VI")) {
                EXPECT_EQ(data, std::vector<uint8_t>{1});
            }
            if (reader.is_named("VC")) {
                // The key colour is stored as one pixel in the picture's own format: three bytes
                // for Rgb24, two for Rgb565. The bytes 2, 1, 0 are the 0x000102 that the decoding
                // test looks for.
                const std::vector<uint8_t> key = c.transparency == Image::kMasked
                                                     ? std::vector<uint8_t>{2, 1, 0}
                                                     : std::vector<uint8_t>{0, 0};
                EXPECT_EQ(data, key);
            }
        }
        EXPECT_EQ(names, expected);
    }
}

// Pixel (x, y), counted from the top, of a bottom-up raster.
const uint8_t* pixel_at(const uint8_t* rows, PixelFormat format, int32_t width, int32_t height,
                        int32_t x, int32_t y) {
    // With a height of 82, y = 0 gives stored row 81 and y = 81 gives row 0. Rows are stepped by
    // stride, so any padding at their ends is allowed for.
    return rows + static_cast<ptrdiff_t>(height - 1 - y) * stride(format, width) +
           x * bytes_per_pixel(format);
}

TEST(AboutPictures, EveryAnimationFrameDecodesToTheDrawnFrameInItsShape) {
    UrlResolver resolver;
    resolver.init(true);
    LoadedImage animation;
    animation.load(resolver, "::IMAGES#MON", Rgb24);
    // Stops here on a wrong count, since the loop below selects every frame up to this number.
    ASSERT_EQ(animation.frame_count(), art::kAnimationFrames);
    const int32_t w = art::kAnimationWidth, h = art::kAnimationHeight;
    const uint32_t key = 0x000102;
    for (int32_t f = 0; f < art::kAnimationFrames; ++f) {
        SCOPED_TRACE(f);
        animation.SETNUM(f);
        ASSERT_EQ(animation.get_size().width, w);
        ASSERT_EQ(animation.get_size().height, h);
        const QImage drawn = art::animation_frame(f);
        const uint8_t* rows = animation.lock();
        int64_t visible = 0, error = 0;
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                const uint8_t* p = pixel_at(rows, Rgb24, w, h, x, y);
                const bool keyed = (p[0] | p[1] << 8 | p[2] << 16) == static_cast<int>(key);
                const QRgb want = drawn.pixel(x, y);
                // A drawn pixel of zero alpha must come back as the exact key although the codec
                // is lossy, and no other pixel may: a visible one that decoded to the key would be
                // a hole in the shape.
                ASSERT_EQ(keyed, qAlpha(want) == 0) << x << "," << y;
                // Keyed pixels carry no picture colour and would distort the mean error.
                if (keyed) continue;
                ++visible;
                error += std::abs(p[0] - qBlue(want)) + std::abs(p[1] - qGreen(want)) +
                         std::abs(p[2] - qRed(want));
            }
        }
        animation.unlock();
        // Each frame must have both visible and keyed pixels. With none visible the mean below
        // would be 0/0, which fails its comparison too.
        EXPECT_GT(visible, 0);
        EXPECT_LT(visible, int64_t{w} * h);
        // Cinepak is lossy: these frames err by 8 to 12 per channel on average, the same frames
        // shifted by one pixel by 23 to 34.
        EXPECT_LT(static_cast<double>(error) / static_cast<double>(3 * visible), 15.0);
    }
    animation.unload();
    resolver.reset();
}

// The title is copied opaque, so its edges must be the background's own pixels there.
TEST(AboutPictures, TitleEdgesMatchTheBackgroundUnderThem) {
    UrlResolver resolver;
    resolver.init(true);
    LoadedImage background, title;
    background.load(resolver, "::IMAGES#INST", Rgb565);
    title.load(resolver, "::IMAGES#TLMAT", Rgb565);
    background.SETNUM(0);
    title.SETNUM(0);
    const uint8_t* back = background.lock();
    const uint8_t* front = title.lock();
    const auto word = [](const uint8_t* p) { return p[0] | p[1] << 8; };
    for (int32_t y = 0; y < art::kTitleHeight; ++y) {
        // Only the first and last columns are compared, in every row; further in, the title may
        // differ from the background.
        for (int32_t x : {0, art::kTitleWidth - 1}) {
            EXPECT_EQ(word(pixel_at(front, Rgb565, art::kTitleWidth, art::kTitleHeight, x, y)),
                      word(pixel_at(back, Rgb565, art::kAboutWidth, art::kAboutHeight,
                                    art::kTitleX + x, art::kTitleY + y)))
                << x << "," << y;
        }
    }
    background.unlock();
    title.unlock();
    background.unload();
    title.unload();
    resolver.reset();
}

// The encoder codes sizes that are no multiple of 4 padded; the decoder, told the true size,
// crops the padding instead of scaling it in: a two-pixel stripe on the last columns and rows
// stays exactly there.
TEST(CinepakEncoder, PaddedFramesDecodeCroppedToTheirTrueSize) {
    // Both sizes leave 2 over a multiple of 4, so the coded frame is 112 by 84. The stripe starts
    // at column 108 and row 80, on block borders, so no 4 by 4 block holds real pixels of both
    // colours.
    constexpr int32_t kWidth = 110, kHeight = 82;
    const auto frames = testing::cinepak_frames(
        kWidth, kHeight, 1, 0, [](int32_t, int32_t x, int32_t y) -> uint32_t {
            return x >= kWidth - 2 || y >= kHeight - 2 ? 0x20E040 : 0x2040E0;
        });
    CodecBridge bridge;
    bridge.locate(Rgb24, tools::fourcc("cvid"));
    bridge.begin_decompress(Rgb24, kWidth, kHeight);
    std::vector<uint8_t> rows(static_cast<size_t>(stride(Rgb24, kWidth) * kHeight));
    const std::string& data = frames[0].bytes;
    bridge.decompress(Rgb24, rows.data(), kWidth, kHeight,
                      reinterpret_cast<const uint8_t*>(data.data()),
                      static_cast<int32_t>(data.size()), true);
    // Green is 0xE0 in the stripe and 0x40 elsewhere, so a margin of 80 tells them apart in spite
    // of coding losses.
    const auto greenish = [&](int32_t x, int32_t y) {
        const uint8_t* p = pixel_at(rows.data(), Rgb24, kWidth, kHeight, x, y);
        return p[1] > p[0] + 80;  // green well above blue
    };
    for (int32_t y = 0; y < kHeight; y += 9) {
        // Were 112 columns squeezed into 110, column 107 would come from about column 109 and look
        // green. The last step, y = 81, lies inside the stripe, so row 0 is checked there instead.
        EXPECT_FALSE(greenish(kWidth - 3, y < kHeight - 2 ? y : 0)) << y;
        EXPECT_TRUE(greenish(kWidth - 2, y)) << y;
        EXPECT_TRUE(greenish(kWidth - 1, y)) << y;
    }
    // Stops before the stripe's columns, where row 79 is green as well.
    for (int32_t x = 0; x < kWidth - 2; x += 9) {
        EXPECT_FALSE(greenish(x, kHeight - 3)) << x;
        EXPECT_TRUE(greenish(x, kHeight - 2)) << x;
        EXPECT_TRUE(greenish(x, kHeight - 1)) << x;
    }
}

}  // namespace
}  // namespace tilomat
