/*
 * Builds a small animation file with the encoders, loads it through a resolver and checks that
 * masked frames come out with the key colour in the hidden pixels. The function that decides
 * visibility serves both to encode the masks and to check the decoded frames, so the two sides
 * cannot drift apart. A second test loads a missing file and checks that the image stays invalid
 * after the exception.
 */
#include "raster/loaded_image.h"

#include <gtest/gtest.h>

#include "codings/frame_encoders.h"
#include "container/image_container.h"
#include "support/avi_bytes.h"
#include "support/test_support.h"

namespace tilomat {
namespace {

using enum PixelFormat;
using testing::error;
using testing::TempDir;
using testing::thrown_by;
using tools::Bytes;

constexpr int32_t kWidth = 32, kHeight = 24, kFrames = 8;

// The channels stay within a byte: red reaches at most 0x60 + 31 * 4 + 7 = 227 and green 0x80 + 23
// * 3 = 197. They also stay far from the near-black key colour, so the losses of Cinepak coding
// should not turn a visible pixel into a key pixel.
uint32_t sky(int32_t frame, int32_t x, int32_t y) {
    return static_cast<uint32_t>(0x60 + x * 4 + frame) << 16 |
           static_cast<uint32_t>(0x80 + y * 3) << 8 | 0xC0u;
}

// Pixels inside a circle that grows by a pixel from frame to frame are visible.
bool visible(int32_t frame, int32_t x, int32_t y) {
    // The radius runs from 6 in frame 0 to 13 in frame 7. In the frames checked below it is 11, 12
    // and 8, which leaves pixels both inside and outside.
    const int32_t dx = x - kWidth / 2, dy = y - kHeight / 2, r = 6 + frame;
    return dx * dx + dy * dy <= r * r;
}

// An animation as the tool stores them: Cinepak frames, key frame 0 only, each frame with a key
// colour, a run-length mask and, after the first, the flag of a frame that is not a key frame.
Bytes animation() {
    const auto encoded = testing::cinepak_frames(kWidth, kHeight, kFrames, 0, sky);
    std::vector<tools::Frame> frames;
    for (int32_t f = 0; f < kFrames; ++f) {
        tools::Frame frame;
        // Blue comes first, so these bytes are the colour 0x000102 that the test converts for
        // comparison.
        frame.key_color = Bytes{2, 1, 0};
        std::vector<bool> bits;
        for (int32_t row = kHeight - 1; row >= 0; --row) {  // bottom row first
            for (int32_t x = 0; x < kWidth; ++x)
                bits.push_back(visible(f, x, row));
        }
        frame.mask = tools::encode_mask(bits);
        if (f > 0) frame.info = 1;
        const std::string& bytes = encoded[static_cast<size_t>(f)].bytes;
        frame.data = Bytes(bytes.begin(), bytes.end());
        frames.push_back(frame);
    }
    const tools::ImageRecord record{0,
                                    kWidth,
                                    kHeight,
                                    kFrames,
                                    Image::kSystemCodec,
                                    tools::fourcc("cvid"),
                                    Image::kCodedMask,
                                    Image::kMasked,
                                    0xF0000};
    return tools::image_container(record, frames);
}

TEST(LoadedImage, PlaysAStoredAnimationAsKeyColourFrames) {
    TempDir dir;
    const std::string name = dir.file("anim.img");
    testing::write_file(name, animation());
    UrlResolver resolver;
    resolver.init(true);
    LoadedImage image;
    image.load(resolver, name, Rgb565);
    EXPECT_EQ(image.frame_count(), kFrames);
    EXPECT_EQ(image.get_format(), Rgb565);
    // The record was stored as kMasked, yet the loaded image reports kKeyColor: its users get the
    // mask as key-coloured pixels, while mask_coding still tells that the file had a coded mask.
    EXPECT_EQ(image.transparency(), Image::kKeyColor);
    EXPECT_EQ(image.mask_coding(), 1);

    // Converting to 565 drops the low bits of each channel, so 0x000102 becomes 0.
    const uint32_t key = convert_pixel(0x000102, Rgb565, Rgb24);
    // A jump ahead, a single step and a step back. Frame 0 is the only key frame and later ones
    // build on their predecessors, so the order of these visits matters to the decoding.
    for (int32_t f : {5, 6, 2}) {
        image.SETNUM(f);
        EXPECT_EQ(image.get_key_color(), key);
        const uint8_t* rows = image.lock();
        int32_t keyed_outside = 0, outside = 0, keyed_inside = 0;
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                // Rows lie bottom up in memory, so y = 0 is the last one.
                const uint8_t* p = rows + (kHeight - 1 - y) * stride(Rgb565, kWidth) + 2 * x;
                const bool is_key = (p[0] | p[1] << 8) == static_cast<int>(key);
                if (visible(f, x, y)) {
                    keyed_inside += is_key;
                } else {
                    ++outside;
                    keyed_outside += is_key;
                }
            }
        }
        // Every hidden pixel must be the key colour and no visible one may be. Either count alone
        // would let a frame filled with one colour, or one left unmasked, pass.
        EXPECT_EQ(keyed_outside, outside) << f;
        EXPECT_EQ(keyed_inside, 0) << f;
    }

    image.unload();
    EXPECT_FALSE(image.valid());
    EXPECT_EQ(thrown_by([&] { image.lock(); }), error("Использование без инициализации", "DEIMG"));
    resolver.reset();  // nothing may still refer to the resolver's files
}

TEST(LoadedImage, AFailedLoadLeavesNoSource) {
    UrlResolver resolver;
    resolver.init(false);
    LoadedImage image;
    const std::string missing = "/nonexistent/anim.img";
    EXPECT_EQ(thrown_by([&] { image.load(resolver, missing, Rgb24); }),
              error("Не удалось создать/открыть файл:\n\n" + missing, "FMEM"));
    EXPECT_FALSE(image.valid());
}

}  // namespace
}  // namespace tilomat
